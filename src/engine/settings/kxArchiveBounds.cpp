/*
 * Fills the four archive listing bounds from the settings file, which is read afresh at each call;
 * every value falls back to its default on its own.
 */
#include "engine/settings/kxArchiveBounds.h"

#include <exception>

#include "engine/settings/kxIniFile.h"

namespace dorv {

namespace {
constexpr const char* kArchives = "Archives";
}  // namespace

kxListingBounds LoadArchiveBounds(const std::string& dataDir) {
  TkxIniFile ini;
  try {
    ini.LoadFromFile(dataDir + "/Dorv.Ini");
  } catch (const std::exception&) {
    // An unreadable file gives the defaults, exactly like a missing one.
    ini.SetText("");
  }
  auto read = [&ini](const char* key, int fallback) {
    const int value = ini.ReadInteger(kArchives, key, fallback);
    return value > 0 ? value : fallback;
  };
  kxListingBounds bounds{};
  bounds.MaxDepth = read("NestingDepth", kDefaultArchiveDepth);
  bounds.MaxSeconds = read("MaxSeconds", kDefaultArchiveSeconds);
  bounds.MaxEntries = read("MaxEntries", static_cast<int>(kDefaultArchiveEntries));
  // The value is widened to 64 bits before the shift: 4096 megabytes become 4294967296 bytes, more
  // than an int can hold.
  bounds.MaxBytes = int64_t{read("MaxMegabytes", static_cast<int>(kDefaultArchiveBytes >> 20))}
                    << 20;
  return bounds;
}

}  // namespace dorv
