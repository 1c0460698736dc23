// One listing of one archive through libarchive: opens the volumes, reads
// every header (never any entry's data), and collects the entry lines and
// totals. Shared by every archive plug-in; a plug-in only says which formats
// it reads and which files make up the archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

namespace dorv::plugin {

// Enables the formats (and filters) of one plug-in on a fresh reader. Each
// plug-in enables only its own: with every format on, an archive that holds
// another archive may be read as the inner one.
using TFormatSetup = void (*)(struct archive* reader);

// Which files make up the archive at `path`, in the order they are read.
// Empty when `path` is a later volume of a set: those are listed through the
// first volume, so listing them alone would repeat entries.
using TVolumeFinder = std::vector<std::string> (*)(const std::string& path);

class TArchiveListing {
 public:
  explicit TArchiveListing(TFormatSetup setup) : setup_(setup) {}

  // Lists the archive made of `volumes`. Stops at the end of the archive or
  // at the first header that cannot be read (damage, encrypted headers, a
  // missing volume, not an archive), keeping what was read before.
  void Run(const std::vector<std::string>& volumes);

  const std::string& Text() const { return text_; }
  int32_t Files() const { return files_; }
  int64_t Bytes() const { return bytes_; }
  int32_t Folders() const { return folders_; }

 private:
  void AddEntry(struct archive_entry* entry);

  TFormatSetup setup_;
  std::string text_;
  int32_t files_ = 0;
  int64_t bytes_ = 0;
  int32_t folders_ = 0;
};

// The body of kxGetEntries for every plug-in: finds the volumes, lists them,
// adds the totals to the caller's counters (null ones skipped) and returns the
// listing in this thread's buffer. Never throws; never returns null.
const char* GetEntriesText(const char* path, int32_t* files, int64_t* bytes, int32_t* folders,
                           TFormatSetup setup, TVolumeFinder findVolumes) noexcept;

// The single archive file itself: for formats without volume sets.
std::vector<std::string> SingleVolume(const std::string& path);

// The text in this thread's buffer for kxGetExtension / kxGetDescription.
const char* ExtensionText(const char* text) noexcept;
const char* DescriptionText(const char* text) noexcept;

}  // namespace dorv::plugin
