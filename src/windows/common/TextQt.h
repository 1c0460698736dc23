// The one place where catalog text (bytes) and window text (QString) meet.
//
// Names are stored as the file system gave them: UTF-8 on Linux. Catalogs
// written on the original platform hold 8-bit Windows-1252 text instead, so a
// text that is not valid UTF-8 is shown as Windows-1252.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace dorv {

QString FromCatalogText(std::string_view text);
std::string ToCatalogText(const QString& text);

class TkxMessages;
// A message of the chosen language (English when there is none) with its
// arguments put in, CR LF line ends made plain line feeds for the widgets.
QString MessageText(const TkxMessages* messages, std::string_view name,
                    const std::vector<std::string>& args = {});

// A catalog tree path ("Catalogs\\Music\\Rock") as the tree shows it: its
// root by the name the tree gives it in the chosen language.
QString ShownCatalogPath(const TkxMessages* messages, std::string_view pathName);

}  // namespace dorv
