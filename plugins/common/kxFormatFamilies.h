// The archive formats each plug-in enables, and which of them an archive
// found inside another archive is read with. One table shared by every
// plug-in, so a ZIP inside a tarball is listed the same way as a ZIP on disk.
#pragma once

#include <string_view>

struct archive;

namespace dorv::plugin {

// Enables the formats (and filters) of one family on a fresh reader. Each
// family enables only its own: with every format on, an archive that holds
// another archive may be read as the inner one, and a plain text inside a
// .gz may be taken for an mtree listing.
using TFormatSetup = void (*)(struct archive* reader);

void EnableZip(struct archive* reader);
void EnableRar(struct archive* reader);
void EnableSevenZip(struct archive* reader);
// tar, plain or compressed, and a single compressed file that is not a tar
// (libarchive's raw format behind a compression filter).
void EnableTarball(struct archive* reader);
// Debian (.deb: ar) and RPM (.rpm: cpio) packages.
void EnablePackage(struct archive* reader);
// ISO 9660 with its Joliet and Rock Ridge extensions.
void EnableDiscImage(struct archive* reader);
void EnableCabinet(struct archive* reader);

// The family for a file name by its last extension (any case), null when it
// names no archive kind a plug-in lists.
TFormatSetup FormatForName(std::string_view name);

}  // namespace dorv::plugin
