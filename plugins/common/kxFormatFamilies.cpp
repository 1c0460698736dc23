#include "kxFormatFamilies.h"

#include <archive.h>

#include <array>
#include <string>
#include <utility>

namespace dorv::plugin {

void EnableZip(struct archive* reader) {
  // The seeking reader wins for files and takes folder flags and sizes from
  // the central directory.
  archive_read_support_format_zip(reader);
}

// libarchive reads the older RAR layout and RAR5 with two separate readers, so both are needed to
// cover the one extension.
void EnableRar(struct archive* reader) {
  archive_read_support_format_rar(reader);
  archive_read_support_format_rar5(reader);
}

void EnableSevenZip(struct archive* reader) { archive_read_support_format_7zip(reader); }

void EnableTarball(struct archive* reader) {
  archive_read_support_format_tar(reader);
  archive_read_support_format_gnutar(reader);
  // The raw format bids lowest: it only takes what is not a tar.
  archive_read_support_format_raw(reader);
  // Filters unwrap the stream before a format sees it, so the tar and raw readers above work on
  // decompressed data. Without its filter, a compressed file would reach the raw reader still
  // packed.
  archive_read_support_filter_gzip(reader);
  archive_read_support_filter_bzip2(reader);
  archive_read_support_filter_xz(reader);
  archive_read_support_filter_lzma(reader);
  archive_read_support_filter_zstd(reader);
  archive_read_support_filter_lz4(reader);
  archive_read_support_filter_compress(reader);
}

void EnablePackage(struct archive* reader) {
  // A .deb is an ar archive of tarballs (listed as nested archives); an .rpm
  // is a compressed cpio archive behind its own header.
  archive_read_support_format_ar(reader);
  archive_read_support_format_cpio(reader);
  archive_read_support_filter_rpm(reader);
  archive_read_support_filter_gzip(reader);
  archive_read_support_filter_bzip2(reader);
  archive_read_support_filter_xz(reader);
  archive_read_support_filter_lzma(reader);
  archive_read_support_filter_zstd(reader);
}

void EnableDiscImage(struct archive* reader) { archive_read_support_format_iso9660(reader); }

void EnableCabinet(struct archive* reader) { archive_read_support_format_cab(reader); }

namespace {

constexpr std::array<std::pair<std::string_view, TFormatSetup>, 35> kFamilies{{
    {"zip", EnableZip},
    // Files that are ZIP archives under a name of their own.
    {"jar", EnableZip},
    {"war", EnableZip},
    {"ear", EnableZip},
    {"apk", EnableZip},
    {"whl", EnableZip},
    {"epub", EnableZip},
    {"cbz", EnableZip},
    {"odt", EnableZip},
    {"ods", EnableZip},
    {"odp", EnableZip},
    {"odg", EnableZip},
    {"docx", EnableZip},
    {"xlsx", EnableZip},
    {"pptx", EnableZip},
    {"deb", EnablePackage},
    {"rpm", EnablePackage},
    {"rar", EnableRar},
    {"7z", EnableSevenZip},
    {"tar", EnableTarball},
    {"tgz", EnableTarball},
    {"tbz2", EnableTarball},
    {"tbz", EnableTarball},
    {"txz", EnableTarball},
    {"tzst", EnableTarball},
    {"tlz4", EnableTarball},
    {"gz", EnableTarball},
    {"bz2", EnableTarball},
    {"xz", EnableTarball},
    {"zst", EnableTarball},
    {"lz4", EnableTarball},
    {"iso", EnableDiscImage},
    {"cab", EnableCabinet},
    {"taz", EnableTarball},
}};

}  // namespace

TFormatSetup FormatForName(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("/\\");
  // A dot before the last separator belongs to a folder, so "docs.zip/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) {
    return nullptr;
  }
  // Only the last extension counts: "backup.tar.GZ" is looked up as "gz" and gets the tarball
  // family. A trailing dot gives an empty text, which matches no key.
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [known, setup] : kFamilies) {
    if (known == ext) return setup;
  }
  return nullptr;
}

}  // namespace dorv::plugin
