/*
 * Maps file names to kinds by extension, and kinds to and from their text keys. FileKindOfName
 * cuts off the extension, lowers it and looks it up by binary search in a table fixed at compile
 * time; whatever finds no match becomes Other. FileKindKey and FileKindFromKey share a second
 * table whose positions are the enum's values.
 */
#include "engine/kinds/kxFileKinds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace dorv {
namespace {

struct KindExtension {
  std::string_view extension;  // lower case, without the dot
  TkxFileKind kind;
};

// A new entry goes in at its place in byte order, digits before letters: "mp4" stands before
// "mpeg". The check below accepts an extension listed twice, and the search then finds the first
// of the two.
constexpr KindExtension kExtensions[] = {
    {"3gp", TkxFileKind::Video},     {"7z", TkxFileKind::Archive},
    {"aac", TkxFileKind::Audio},     {"ace", TkxFileKind::Archive},
    {"aif", TkxFileKind::Audio},     {"aiff", TkxFileKind::Audio},
    {"alac", TkxFileKind::Audio},    {"ape", TkxFileKind::Audio},
    {"arj", TkxFileKind::Archive},   {"arw", TkxFileKind::Image},
    {"avi", TkxFileKind::Video},     {"avif", TkxFileKind::Image},
    {"bmp", TkxFileKind::Image},     {"bz2", TkxFileKind::Archive},
    {"cab", TkxFileKind::Archive},   {"cbr", TkxFileKind::Archive},
    {"cbz", TkxFileKind::Archive},   {"cr2", TkxFileKind::Image},
    {"csv", TkxFileKind::Document},  {"deb", TkxFileKind::Archive},
    {"djvu", TkxFileKind::Document}, {"dng", TkxFileKind::Image},
    {"doc", TkxFileKind::Document},  {"docx", TkxFileKind::Document},
    {"epub", TkxFileKind::Document}, {"flac", TkxFileKind::Audio},
    {"flv", TkxFileKind::Video},     {"gif", TkxFileKind::Image},
    {"gz", TkxFileKind::Archive},    {"heic", TkxFileKind::Image},
    {"htm", TkxFileKind::Document},  {"html", TkxFileKind::Document},
    {"ico", TkxFileKind::Image},     {"iso", TkxFileKind::Archive},
    {"jpeg", TkxFileKind::Image},    {"jpg", TkxFileKind::Image},
    {"key", TkxFileKind::Document},  {"lz4", TkxFileKind::Archive},
    {"lzh", TkxFileKind::Archive},   {"m2ts", TkxFileKind::Video},
    {"m4a", TkxFileKind::Audio},     {"m4v", TkxFileKind::Video},
    {"md", TkxFileKind::Document},   {"mid", TkxFileKind::Audio},
    {"midi", TkxFileKind::Audio},    {"mka", TkxFileKind::Audio},
    {"mkv", TkxFileKind::Video},     {"mov", TkxFileKind::Video},
    {"mp2", TkxFileKind::Audio},     {"mp3", TkxFileKind::Audio},
    {"mp4", TkxFileKind::Video},     {"mpeg", TkxFileKind::Video},
    {"mpg", TkxFileKind::Video},     {"mts", TkxFileKind::Video},
    {"nef", TkxFileKind::Image},     {"odp", TkxFileKind::Document},
    {"ods", TkxFileKind::Document},  {"odt", TkxFileKind::Document},
    {"oga", TkxFileKind::Audio},     {"ogg", TkxFileKind::Audio},
    {"ogv", TkxFileKind::Video},     {"opus", TkxFileKind::Audio},
    {"orf", TkxFileKind::Image},     {"pdf", TkxFileKind::Document},
    {"png", TkxFileKind::Image},     {"ppt", TkxFileKind::Document},
    {"pptx", TkxFileKind::Document}, {"ps", TkxFileKind::Document},
    {"psd", TkxFileKind::Image},     {"raf", TkxFileKind::Image},
    {"rar", TkxFileKind::Archive},   {"rpm", TkxFileKind::Archive},
    {"rtf", TkxFileKind::Document},  {"rw2", TkxFileKind::Image},
    {"svg", TkxFileKind::Image},     {"tar", TkxFileKind::Archive},
    {"tbz2", TkxFileKind::Archive},  {"tex", TkxFileKind::Document},
    {"tga", TkxFileKind::Image},     {"tgz", TkxFileKind::Archive},
    {"tif", TkxFileKind::Image},     {"tiff", TkxFileKind::Image},
    {"ts", TkxFileKind::Video},      {"txt", TkxFileKind::Document},
    {"txz", TkxFileKind::Archive},   {"vob", TkxFileKind::Video},
    {"wav", TkxFileKind::Audio},     {"webm", TkxFileKind::Video},
    {"webp", TkxFileKind::Image},    {"wma", TkxFileKind::Audio},
    {"wmv", TkxFileKind::Video},     {"wpd", TkxFileKind::Document},
    {"xcf", TkxFileKind::Image},     {"xls", TkxFileKind::Document},
    {"xlsx", TkxFileKind::Document}, {"xz", TkxFileKind::Archive},
    {"z01", TkxFileKind::Archive},   {"zip", TkxFileKind::Archive},
    {"zst", TkxFileKind::Archive},
};

// Position i holds the key of enum value i, so the order must follow TkxFileKind: Video is 2 and
// kKeys[2] is "video". The keys must be lower case, since FileKindFromKey lowers only the text it
// is given.
constexpr std::array<std::string_view, kFileKindCount> kKeys = {"image",    "audio",   "video",
                                                                "document", "archive", "other"};

// The lookup is a binary search, so the table must stay sorted by extension.
static_assert(std::is_sorted(std::begin(kExtensions), std::end(kExtensions),
                             [](const KindExtension& a, const KindExtension& b) {
                               return a.extension < b.extension;
                             }));

bool LessThan(const KindExtension& a, std::string_view b) { return a.extension < b; }

}  // namespace

TkxFileKind FileKindOfName(std::string_view name) {
  // Only the last dot counts: "backup.tar.gz" gives "gz", which is an Archive.
  const size_t dot = name.rfind('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
    return TkxFileKind::Other;
  }
  const std::string_view ext = name.substr(dot + 1);
  // The longest extension in the table has four characters, so long endings are dropped here
  // before the copy and the search without losing a match. An entry of more than eight characters
  // would never be found while this limit stands.
  if (ext.size() > 8) return TkxFileKind::Other;
  std::string lower(ext);
  // Without the cast, a byte above 0x7F could reach tolower as a negative value, for which it is
  // not defined.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto* end = std::end(kExtensions);
  const auto* it =
      std::lower_bound(std::begin(kExtensions), end, std::string_view(lower), LessThan);
  // The search stops at the first entry not less than the text, which may be another extension or
  // the end: "jpe" stops at "jpeg" and gives Other.
  return it != end && it->extension == lower ? it->kind : TkxFileKind::Other;
}

// The kind indexes the table unchecked, so it must be one of the enum's values.
std::string_view FileKindKey(TkxFileKind kind) { return kKeys[static_cast<size_t>(kind)]; }

std::optional<TkxFileKind> FileKindFromKey(std::string_view key) {
  for (size_t i = 0; i < kKeys.size(); ++i) {
    // The lengths must agree first, because std::equal reads as many characters of the table's key
    // as key has: otherwise "aud" would match "audio", and a longer text could read past the end.
    // An empty key matches nothing.
    if (key.size() == kKeys[i].size() &&
        std::equal(key.begin(), key.end(), kKeys[i].begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return static_cast<TkxFileKind>(i);
    }
  }
  return std::nullopt;
}

}  // namespace dorv
