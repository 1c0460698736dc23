/*
 * Converts between catalog bytes and QString, and builds on that for message texts and shown tree
 * paths. Reading accepts two encodings, but writing gives UTF-8 only, so a Windows-1252 name does
 * not come back as the same bytes.
 */
#include "windows/common/TextQt.h"

#include "engine/settings/kxMessages.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

QString FromCatalogText(std::string_view text) {
  if (IsValidUtf8(text)) return QString::fromUtf8(text.data(), qsizetype(text.size()));
  // The engine's one rule for names (kxNames.h): not UTF-8, so Windows-1252.
  const std::string utf8 = NameToUtf8(text);
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string ToCatalogText(const QString& text) { return text.toUtf8().toStdString(); }

QString MessageText(const TkxMessages* messages, std::string_view name,
                    const std::vector<std::string>& args) {
  // Made once, at the first call, and shared by all later ones.
  static const TkxMessages english;
  const TkxMessages& m = messages ? *messages : english;
  return FromCatalogText(FormatMessageText(m.Text(name), args))
      .replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QString ShownCatalogPath(const TkxMessages* messages, std::string_view pathName) {
  QString path = FromCatalogText(pathName);
  const QString root = QString::fromLatin1(kCatalogsRootName);
  // The backslash keeps the match to a whole component: with the root "Catalogs", "Catalogs\Music"
  // is changed but "Catalogs2\Music" is not.
  if (path == root || path.startsWith(root + QLatin1Char('\\')))
    path.replace(0, root.size(), MessageText(messages, msg::SCatalogs));
  return path;
}

}  // namespace dorv
