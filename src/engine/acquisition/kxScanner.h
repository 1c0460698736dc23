// The media scanner: walks one media (a mounted volume or any folder given as
// its root) once and adds it to a catalog as one media section of the
// contents file, one tree section of the tree file and one MediaRecord.
//
// The walk (ScanDrive / ScanFolder):
//  - one pass per folder with openat/getdents64 and
//    statx(AT_SYMLINK_NOFOLLOW) relative to the open folder; "." and ".."
//    are skipped by name;
//  - a symbolic link is recorded as a file of its own size and never
//    followed; FIFOs, sockets and devices are recorded and never opened; only
//    regular files are handed to archive plug-ins;
//  - the walk stays on the mount it started on: a folder that is another
//    mount's mount point (told by statx's mount id, so the subvolumes of a
//    btrfs volume, which have devices of their own, are walked) is recorded
//    with an empty listing, like an unreadable folder, and not entered, and
//    its path is reported (NotEntered); without mount ids (kernels before
//    5.8) a change of device decides;
//  - a folder that cannot be read gives an empty listing (its own line stays
//    in its parent's listing);
//  - the time field is the DOS date-time of the local st_mtime (before 1980:
//    1 January 1980 00:00:00; after 2107: 31 December 2107 23:59:58); sizes
//    are 64-bit.
// Recorded names are made safe with SafeCatalogName (';' -> ',', '\' and
// control bytes -> '_', a first byte 0xAF -> '_'), the cleaning the archive
// conversion applies too, so block paths and archive prefixes agree. The walk
// itself descends by the real on-disk names, so the contents of a folder
// named "a;b" or "a\b" are catalogued (under the block path "a,b" / "a_b").
//
// Section order: header, label, serial, the root's entry lines, then per
// folder in sorted order (CompareText of the whole line, identical lines
// once) depth first: a sub-folder's block and the blocks below it, or an
// archive's block and the blocks of its inner folders.
//
// Folders are read by several threads at once, each sharing out the
// sub-folders it has yet to walk with the idle ones (kxScannerWalk.h); every
// folder is read with getdents64 into a large buffer and each entry looked at
// with one statx relative to the folder's descriptor. The lines go, as the
// folders finish, to a spill file beside the catalog (kxSectionSpill.h), and
// only where each branch's lines lie is held, so an add of any size holds a
// few megabytes of its section; the catalog itself is not written before the
// walk has ended. See AddMediaToCatalog for the writing.
//
// The files: kxScannerWalk (the walk and its threads), kxScannerArchives (the
// archives met on the way), kxScannerTree (the tree section of a walked
// section), kxMediaRecordBuilder (the record), and this unit's source the add
// itself, from the checks to the commit.
#pragma once

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dorv/kxPluginInterface.h"
#include "engine/acquisition/kxDrives.h"
#include "engine/acquisition/kxScanProgress.h"
#include "engine/acquisition/kxSectionSpill.h"
#include "engine/facts/kxFactsReading.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxUnreadItems.h"

namespace dorv {

class TkxPlugin;
class TkxPlugins;
class TkxMediaBase;
class TkxCatCatalog;
class TkxPreviousListings;
struct TkxWalkEntry;
struct TkxWalkFrame;

// The user cancelled the walk and confirmed: nothing was written.
class ECancelAdd : public EkxError {
 public:
  ECancelAdd() : EkxError(kMessage) {}
  static constexpr const char* kMessage = "adding media canceled by user. Media Not catalogued.";
};

// The question asked when the user presses Cancel during a walk.
extern const char* const kCancelAddQuestion;

// An archive whose listing could not be converted (a damaged archive, an
// invalid timestamp): recorded as a plain file without contents.
struct TkxSkippedArchive {
  std::string Path;    // full path on the media
  std::string Reason;  // the error's message
};

// A folder or file the walk met but could not read (a folder the user may
// not open, a name that lists but cannot be looked at): a folder is
// catalogued empty, a file with what its folder's listing tells.
struct TkxUnreadItem {
  std::string Path;    // full path on the media
  std::string Reason;  // the system's words, first letter in lower case
};

// "3 items could not be read: Locked Folder: permission denied; ...": every
// unread item, then every archive that could not be listed, each by its
// path below root; "" when there is none.
std::string UnreadItemsReport(const std::string& root, const std::vector<TkxUnreadItem>& unread,
                              const std::vector<TkxSkippedArchive>& skipped);
// The same items as notes kept with the media (kxUnreadItems.h).
std::vector<TkxUnreadNote> UnreadNotes(const std::string& root,
                                       const std::vector<TkxUnreadItem>& unread,
                                       const std::vector<TkxSkippedArchive>& skipped);

// One walked media: its whole contents section and what was passed over.
struct TkxMediaSection {
  std::string Text;  // every line followed by CR LF
  std::vector<TkxSkippedArchive> Skipped;
  std::vector<TkxUnreadItem> Unread;  // in walk order
  // Folders that are another mount's mount point: recorded with an empty
  // listing, not entered. Full paths, in walk order.
  std::vector<std::string> NotEntered;
  // Archives whose listing a bound (entries, bytes read for nested archives,
  // time, nesting depth) ended early: catalogued with what was read. Full
  // paths on the media.
  std::vector<std::string> CutShort;
  // Folders whose listing was taken from the previous one (SetPreviousListings).
  int64_t FoldersNotRelisted = 0;
};

// A walked media whose lines wait on a spill file (kxSectionSpill.h), in
// order: Section.Text (the header, label and serial lines), then Body.
// Section holds the rest of the walk's notes as a TkxMediaSection does.
struct TkxWalkedMedia {
  TkxMediaSection Section;
  std::unique_ptr<TkxSectionSpill> Spill;
  TkxSpilledText Body;
  int64_t Size() const { return int64_t(Section.Text.size()) + Body.Size(); }
  // The section's bytes in order, in pieces.
  void Read(const std::function<void(std::string_view)>& sink) const;
  // The whole section in memory.
  std::string Text() const;
};

// What the add-media workflow asks for.
struct TkxAddMediaRequest {
  std::string RootPath;  // the media's root folder
  std::string Name;      // 1..32 bytes, no control bytes
  // Name the media with the next free media number (NextMediaNumber), taken
  // under the writer lock, instead of Name (which must still be valid).
  bool NumberTheName = false;
  uint8_t MediaType = 0;
  std::string MediaTypeText;
  std::string Comments;  // ';' is stored as ','
  bool DirectoriesOnly = false;
  bool UsePlugins = true;
  // The threads of the walk: 0 chooses by the volume (WalkThreadsFor).
  unsigned Threads = 0;
  // Bounds on each top-level archive's listing; zeros: the plug-ins' defaults.
  kxListingBounds ArchiveBounds{};
  TkxVolumeRoot Volumes;          // where label, serial and free bytes are read
  std::function<double()> Clock;  // DateAdded; null: the current date and time
  // Read the facts of the media's pictures, songs and films (kxFactReaders.h)
  // after the walk, on one thread per core, and write them to the catalog's
  // side store after the catalog's commit.
  bool ReadFacts = false;
  // Make the thumbnails of its pictures (kxThumbnails.h) the same way.
  bool MakeThumbnails = false;
};

struct TkxAddMediaResult {
  int32_t RecordNumber = -1;
  MediaRecord Record;
  std::vector<TkxSkippedArchive> Skipped;
  std::vector<TkxUnreadItem> Unread;    // as TkxMediaSection's
  std::vector<std::string> NotEntered;  // as TkxMediaSection's
  // The media's root relative to its file system's root (kxMediaFolders.h);
  // "" for the volume's root.
  std::string Folder;
  std::vector<std::string> CutShort;  // as in TkxMediaSection
  // With ReadFacts: the files whose facts could not be read, how many files
  // have facts, and why the side store could not take them ("" when it
  // did; the media is added all the same).
  std::vector<TkxFactsProblem> FactsProblems;
  size_t FilesWithFacts = 0;
  std::string FactsStoreError;
};

// Reads the facts of a walked media's files (section: its contents section;
// rootPath: where it was walked) on one thread per core, showing "Reading
// metadata: ..." through progress (Stage and CurrentFolder) and asking it
// about cancelling. Raises ECancelAdd when the user cancelled and confirmed.
TkxFactsReadResult ReadMediaFacts(const std::string& section, const std::string& rootPath,
                                  IkxScanProgress* progress, TkxFactsWanted wanted = {});

class TkxScanner {
 public:
  // All four must outlive the scanner. fs carries every write to the
  // contents and tree files (tests inject failures through it).
  TkxScanner(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase, const TkxPlugins& plugins,
             IkxFileSystem& fs = RealFileSystem())
      : catalogBase_(catalogBase), mediaBase_(mediaBase), plugins_(plugins), fs_(fs) {}

  // The whole sequence: points both engine objects at basePath, checks the
  // three files, walks (CatalogDrive), then appends the contents section, the
  // tree section and the record, and adds the media to node (when given; it
  // must be the catalog of basePath). The walk runs without the writer lock;
  // the lock is held from the check of the catalog (CheckCatalogBeforeWrite)
  // and of the name (a taken name is refused) to the commit. Raises
  // ECancelAdd when the user cancelled and confirmed, EkxError for a media
  // the 2 GiB contents file cannot take, a damaged catalog, a taken name and
  // for missing files, EInOutError when a write fails; in every such case the
  // three files are as they were.
  TkxAddMediaResult AddMediaToCatalog(const std::string& basePath,
                                      const TkxAddMediaRequest& request, IkxScanProgress* progress,
                                      TkxCatCatalog* node = nullptr);

  // The media section of the media at rootPath: header (0x1E, name, blanks to
  // 11 characters), label ("-" when empty), serial, then ScanDrive's lines.
  TkxMediaSection CatalogDrive(IkxScanProgress* progress, bool directoriesOnly, bool usePlugins,
                               TkxRangeTotals& counters, const std::string& name,
                               const std::string& rootPath, const TkxVolumeRoot& volumes = {},
                               unsigned threads = 1);
  // The same walk, its lines left on spill (null: one in the folder
  // SetSpillFolder gave, else in the system's temporary folder): only the
  // first three lines are held in memory (kxSectionSpill.h).
  TkxWalkedMedia WalkMedia(IkxScanProgress* progress, bool directoriesOnly, bool usePlugins,
                           TkxRangeTotals& counters, const std::string& name,
                           const std::string& rootPath, const TkxVolumeRoot& volumes = {},
                           unsigned threads = 1, std::unique_ptr<TkxSectionSpill> spill = nullptr);
  // Where the walks that follow put their lines while they run ("": the
  // system's temporary folder). AddMediaToCatalog uses the catalog's folder.
  void SetSpillFolder(const std::string& folder) { spillFolder_ = folder; }
  // The walks that follow take the listing of a folder from previous (the
  // media's section as the catalog holds it) instead of reading the folder,
  // when the folder's modification time is the one its line in the previous
  // listing records: its sub-folders and archives are still looked at (and
  // walked, each by the same rule), its other files are not, so a file
  // changed in place in such a folder keeps its old line. The root is always
  // read. Null: every folder is read. previous must outlive the walks.
  // keptUpTo (a DOS date-time) bounds the recorded times whose listings are
  // kept: a folder changed again within the same two seconds as the time
  // recorded would show the same time, so only times at least two seconds
  // before the previous walk ended (its record's DateAdded) can be trusted.
  void SetPreviousListings(const TkxPreviousListings* previous, uint32_t keptUpTo = UINT32_MAX) {
    previous_ = previous;
    keptUpTo_ = keptUpTo;
  }
  // Sets counters to 0 and walks rootPath; appends the root's entry lines and
  // all blocks to out. Raises EInOutError when the root cannot be opened.
  // With more than one thread, sub-folders are walked at once by up to
  // `threads` threads (at most 16); the lines, their order, the counters and
  // the skipped archives are exactly those of the walk on one thread. The
  // progress watcher is called by one thread at a time.
  void ScanDrive(IkxScanProgress* progress, bool directoriesOnly, bool usePlugins,
                 TkxRangeTotals& counters, const std::string& rootPath, TkxMediaSection& out,
                 unsigned threads = 1);
  // The threads for walking rootPath: limit when it is above 0, else one
  // for an optical disc or a network share (where reading at once makes the
  // medium seek or queue) and one per core for any other volume.
  static unsigned WalkThreadsFor(const std::string& rootPath, unsigned limit,
                                 const TkxVolumeRoot& volumes = {});

  // The entry line of a directory entry named name (the real name) with the
  // given status, and its share of the counters (Files, Folders, Bytes =
  // Size, ArchiveBytes). isArchive: the recorded name is an archive kind's.
  static std::string MakeEntryLine(std::string_view name, const struct stat& st, bool isArchive,
                                   TkxRangeTotals& counters);
  // The tree section of a media section that starts at catStart in the
  // contents file: the header, ";" + packed offset of the root's first entry
  // line, and per block line "path;" + packed offset of its first entry line.
  static std::string BuildTreeSection(const std::string& name, int32_t catStart,
                                      std::string_view section);
  // The real names of a folder's entries sorted by CompareText, "." and ".."
  // left out; empty when the folder cannot be read.
  static TStringList ListNamesIn(const std::string& path);

  // The bounds each top-level archive is listed under by the walks that
  // follow (AddMediaToCatalog sets them from its request); zeros: the
  // plug-ins' defaults.
  void SetArchiveBounds(const kxListingBounds& bounds) { archiveBounds_ = bounds; }

 private:
  struct Walk;
  struct WalkShared;
  friend struct TkxWalkFrame;
  // Reads one folder (its entries, their lines), then goes through its
  // children (WalkChildren).
  // oldTime: the folder's time in the previous listing of its parent (-1:
  // none); when it is the folder's time now, its previous listing is taken.
  void ScanFolder(int fd, const std::string& realPath, const std::string& blockPath, bool isRoot,
                  int depth, int64_t oldTime, Walk& walk);
  // Fills entries from the folder's previous listing (the folder open as
  // fd), looking at its sub-folders and archives only; false when one of
  // them is not what the listing says, and the folder must be read.
  bool ReuseListing(int fd, std::string_view listing, const std::string& blockPath, bool isRoot,
                    Walk& walk, std::vector<TkxWalkEntry>& entries);
  // Goes into the children of frame from frame.next up to frame.end (which
  // hand-overs may lower meanwhile), then puts the handed-over ranges'
  // output in its place.
  void WalkChildren(TkxWalkFrame& frame, Walk& walk);
  // Lists the archive the walk met at childPath (recorded: its name as
  // recorded) through its plug-in, when one takes it, into walk's output
  // under the block childBlock. bySignature: the plug-in its first bytes
  // chose (TkxPlugins::PluginBySignature); null: the one of its extension.
  void ListArchive(Walk& walk, const std::string& childPath, const std::string& childBlock,
                   const std::string& recorded, TkxPlugin* bySignature);
  // The loop of one walking thread: takes branches until all are walked.
  void WalkBranches(WalkShared& shared);
  // Hands an idle thread the later half of the children left in walk's
  // outermost folder that has any; false when none has.
  static bool SplitOff(Walk& walk);
  // The walk of rootPath into spill: out gets the notes (Text untouched),
  // the return value the lines' extents.
  std::vector<TkxSpillExtent> WalkInto(TkxSectionSpill& spill, IkxScanProgress* progress,
                                       bool directoriesOnly, bool usePlugins,
                                       TkxRangeTotals& counters, const std::string& rootPath,
                                       TkxMediaSection& out, unsigned threads);

  TkxCatalogBase& catalogBase_;
  TkxMediaBase& mediaBase_;
  const TkxPlugins& plugins_;
  IkxFileSystem& fs_;
  kxListingBounds archiveBounds_{};
  std::string spillFolder_;
  const TkxPreviousListings* previous_ = nullptr;
  uint32_t keptUpTo_ = UINT32_MAX;
};

}  // namespace dorv
