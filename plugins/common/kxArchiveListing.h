// One listing of one archive through libarchive: opens the volumes, reads
// every header, and collects the entry lines and totals. An archive found
// inside the archive is read from memory (never extracted to disk) and listed
// as a folder holding its entries, down to a depth bound. Shared by every
// archive plug-in; a plug-in only says which formats it reads and which files
// make up the archive.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dorv/kxPluginInterface.h"
#include "kxFormatFamilies.h"

struct archive;
struct archive_entry;

namespace dorv::plugin {

// Which files make up the archive at `path`, in the order they are read.
// Empty when `path` is a later volume of a set: those are listed through the
// first volume, so listing them alone would repeat entries.
using TVolumeFinder = std::vector<std::string> (*)(const std::string& path);

// The bounds with every missing or non-positive value replaced by its default.
kxListingBounds EffectiveBounds(const kxListingBounds* bounds);

class TArchiveListing {
 public:
  // cancel: when not null, the listing ends (cut short) soon after *cancel
  // becomes nonzero, also inside one big member of a single archive file.
  explicit TArchiveListing(TFormatSetup setup,
                           const kxListingBounds& bounds = EffectiveBounds(nullptr),
                           const volatile int32_t* cancel = nullptr);

  // Lists the archive made of `volumes`. Stops at the end of the archive, at
  // the first header that cannot be read (damage, encrypted headers, a
  // missing volume, not an archive) or when a bound is reached, keeping what
  // was read before.
  void Run(const std::vector<std::string>& volumes);

  const std::string& Text() const { return text_; }
  int32_t Files() const { return files_; }
  int64_t Bytes() const { return bytes_; }
  int32_t Folders() const { return folders_; }
  // A bound ended the listing, or left a nested archive unlisted.
  bool CutShort() const { return cutShort_; }
  // The file is no archive of the format, or its own headers end in damage
  // before the end (what was read before is kept).
  bool Unreadable() const { return unreadable_; }

 private:
  // Where the entries being read come from: for a single compressed file
  // the name and the ends of the stream say what it holds.
  struct TContainer {
    std::string name;         // the file's or entry's name
    std::string_view memory;  // the whole stream when read from memory
    std::string path;         // the file when read from disk
    int64_t mtime = 0;
    bool hasTime = false;
  };
  // Reads every header of an opened reader, names prefixed with `prefix`.
  // Returns the number of entries listed.
  int64_t ReadAll(struct archive* reader, const std::string& prefix, int depth,
                  const TContainer& container);
  void AddEntry(struct archive* reader, struct archive_entry* entry, const std::string& prefix,
                int depth, const TContainer& container);
  // Lists the entry's data as an archive of `setup`'s family under `name`;
  // false (nothing listed, nothing counted) when it is not one.
  bool ListNested(struct archive* reader, TFormatSetup setup, const std::string& name,
                  std::string_view when, int depth, int64_t mtime, bool hasTime);
  void AppendLine(std::string_view name, std::string_view when, bool isFolder, uint64_t size);
  // True when the listing must end now: a bound was reached.
  bool OutOfBounds();

  TFormatSetup setup_;
  kxListingBounds bounds_;
  const volatile int32_t* cancel_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  std::string text_;
  int32_t files_ = 0;
  int64_t bytes_ = 0;
  int32_t folders_ = 0;
  int64_t entries_ = 0;
  int64_t bytesRead_ = 0;
  bool cutShort_ = false;
  bool unreadable_ = false;
  bool stop_ = false;
  // The sizes of the files listed so far, by full name: what a hard link to
  // one of them is given.
  std::unordered_map<std::string, uint64_t> sizes_;
  // The data of the entry just read ended in ARCHIVE_FATAL: that reader may
  // not be asked for anything more (libarchive's cabinet reader, for one,
  // then crashes on the next header).
  bool readerDead_ = false;
};

// The body of kxGetEntries / kxGetEntriesBounded / kxGetEntriesCancellable
// for every plug-in (cancel as TArchiveListing's): finds the
// volumes, lists them under `bounds` (null: the defaults), adds the totals to
// the caller's counters (null ones skipped), sets *cutShort (when given) and
// returns the listing in this thread's buffer. Never throws; never returns null.
const char* GetEntriesText(const char* path, int32_t* files, int64_t* bytes, int32_t* folders,
                           TFormatSetup setup, TVolumeFinder findVolumes,
                           const kxListingBounds* bounds = nullptr, int32_t* cutShort = nullptr,
                           const volatile int32_t* cancel = nullptr,
                           int32_t* unreadable = nullptr) noexcept;

// The single archive file itself: for formats without volume sets.
std::vector<std::string> SingleVolume(const std::string& path);

// The text in this thread's buffer for kxGetExtension / kxGetExtensions /
// kxGetDescription.
const char* ExtensionText(const char* text) noexcept;
const char* ExtensionsText(const char* text) noexcept;
const char* DescriptionText(const char* text) noexcept;

}  // namespace dorv::plugin
