// TkxCatalogFiles: one catalog's file set on disk and the protocol that keeps
// it whole: the writer lock, the add journal, the staged replacement of all
// three files, and what a reader may read while a change is under way or after
// a crash.
//
// Files beside a catalog "<base>" (the three catalog files are matched without
// regard to case; the others are named after the media table's path <dat> or
// the other file concerned):
//
//   .<name>.lock      The writer lock (<name>: the last component of <base>,
//                     in the same folder; hidden, so that folder listings do
//                     not show it). Every writer opens it (creating it when
//                     missing, mode 0644, never removed) and holds an
//                     exclusive flock() on it from its first check to its last
//                     rename. Its contents are unused (empty). A writer that
//                     finds the lock taken waits (polling) up to a timeout.
//                     Whoever holds the lock is the only writer: any journal
//                     or staged file found by a lock holder belongs to a
//                     crashed writer, whatever process it names.
//
//   <dat>.add         The add journal, written (atomically, synced) before an
//                     add appends to the three files. ASCII lines "key=value"
//                     ending with LF:
//                         cat=<size of the contents file before the add>
//                         tre=<size of the tree file before the add>
//                         dat=<size of the media table before the add>
//                         pid=<process id of the writer, informative only>
//                     Sizes are decimal byte counts. Its removal (after all
//                     three files are synced) is the add's commit point. The
//                     next writer truncates the three files back to these
//                     sizes and removes it; a journal without all three sizes
//                     was never acted on and is just removed. Readers read
//                     each file only up to the journal's size.
//
//   <cat>.new         A staged replacement of all three files (a deletion, a
//   <tre>.new         compaction, a rename): the new contents file, tree file
//   <dat>.part        and media table, each written whole and synced. Renaming
//   <dat>.new         <dat>.part to <dat>.new (then syncing the folder) is the
//                     commit point. Then <cat>.new, <tre>.new and <dat>.new are
//                     renamed over the catalog's files in that order. Before
//                     the commit point the old files are untouched and the
//                     staged files are leftovers; after it, the next writer
//                     completes the renames still due, and readers read
//                     <cat>.new / <tre>.new / <dat>.new in place of each file
//                     whose staged name still exists.
//
//   <base>.folders    The media folders side file (kxMediaFolders.h): where
//                     inside its volume each media was taken. It belongs to
//                     the set: an add appends to it under the add journal
//                     (whose "fld=" line holds its size before the add, 0
//                     when it did not exist; a rollback truncates it back,
//                     removing it at 0), and a replacement stages it as
//   <fld>.new         <fld>.new, renamed after <tre>.new and before
//                     <dat>.new; a side file replaced by an empty one is
//                     removed. A catalog without it has every media at its
//                     volume's root.
//
//   .<name>.idx<d>    The name index's segment files (search/kxIndexSegment.h),
//                     <d> a slot's hex digit: hidden, as the lock is, since the
//                     manifest <base>.idx is the index to the folder's
//                     listings. They travel with the catalog and go with it.
//
//   <file>.tmp<pid>   A whole-file replacement (the media table alone, the add
//                     journal, the name index's files) being written by process <pid>; renamed
//                     over <file> once synced. A leftover of a crash is removed by the next writer.
//
// A catalog file that is a symbolic link stays a link: TkxCatalogFiles names
// the file it points to, so every replacement happens at the target (beside
// it, so renames stay atomic) and keeps the replaced file's mode.
//
// Nothing of the three catalog files is changed in place: an add only appends
// (under its journal), every other change is a staged replacement, and a
// change of the media table alone replaces the table whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/store/kxErrors.h"
#include "engine/store/kxFileSystem.h"

namespace dorv {

// The native paths of one catalog's three files and of the files the
// protocol above adds beside them.
struct TkxCatalogFiles {
  std::string Cat, Tre, Dat, Lock, Folders;
  // The name index (search/kxNameIndex.h): derived from the others, written
  // whole under the lock; only its crashed writer's temporary file is this
  // protocol's business.
  std::string Index;
  // The files of basePath, the three catalog files (and the side file)
  // matched without regard to case; a symbolic link is replaced by the file
  // it points to.
  static TkxCatalogFiles Of(const std::string& basePath);

  std::string Journal() const { return Dat + ".add"; }
  std::string StagedCat() const { return Cat + ".new"; }
  std::string StagedTre() const { return Tre + ".new"; }
  std::string StagedDatPart() const { return Dat + ".part"; }
  std::string StagedDat() const { return Dat + ".new"; }
  std::string StagedFolders() const { return Folders + ".new"; }
};

// Slots of the name index's segment files.
inline constexpr unsigned kIndexSegmentSlots = 16;
// The segment file of slot (0..15) of the index of the catalog at basePath.
std::string IndexSegmentFile(const std::string& basePath, unsigned slot);

// What a reader reads: the path of each file and how many of its bytes belong
// to committed changes (-1: all of them).
struct TkxCatalogView {
  std::string Cat, Tre, Dat, Folders;
  int64_t CatLimit = -1, TreLimit = -1, DatLimit = -1, FoldersLimit = -1;
};

// The files as the last committed change left them, derived without writing
// anything: the staged files of a replacement past its commit point, and the
// sizes of an add journal. Costs two stats when nothing is under way.
TkxCatalogView ReadableView(const TkxCatalogFiles& files);

// The sizes an add journal holds; false when it holds no complete set.
struct TkxJournalSizes {
  int64_t Cat = -1, Tre = -1, Dat = -1;
  int64_t Folders = -1;  // -1: a journal of a writer that knew no side file
};
bool ReadAddJournal(const std::string& journal, TkxJournalSizes& sizes);

// ---- The writer lock --------------------------------------------------------

// The text a waiting writer shows once.
extern const char* const kCatalogBusyMessage;

// How writers wait for the lock, process-wide. OnWait is called once per
// wait, before the first pause, with kCatalogBusyMessage; OnWaitEnd when
// the wait ends (taken, given up or cancelled). Cancelled, when set, is asked
// at every pause: true ends the wait with ELockWaitCancelled.
struct TkxLockWaiting {
  std::function<void(const std::string& message)> OnWait;
  std::function<void()> OnWaitEnd;
  std::function<bool()> Cancelled;
  int TimeoutMs = 60000;
};
// The user gave up waiting for another writer: nothing was changed.
class ELockWaitCancelled : public EkxError {
 public:
  ELockWaitCancelled() : EkxError("stopped while waiting for another program to finish") {}
};
void SetCatalogLockWaiting(const TkxLockWaiting& waiting);
const TkxLockWaiting& CatalogLockWaiting();
// For the engine's own background workers: the locks this thread takes wait
// (with the same timeout) without OnWait or OnWaitEnd, since the waits the
// user is told of are those of the changes the user asked for.
void WaitQuietlyForLocksInThisThread();

// Holds the writer lock of a catalog for its lifetime. Taking it the first
// time in a thread also finishes or takes back whatever a crashed writer left
// (RecoverUnderLock). A thread that already holds the lock of the catalog
// takes it again without waiting (the sequences nest); another thread or
// process waits as a second writer does.
// Raises EkxError when the catalog's folder is read-only ("... is read-only")
// or when the lock stays taken past the timeout.
class TkxCatalogLock {
 public:
  explicit TkxCatalogLock(const TkxCatalogFiles& files, IkxFileSystem& fs = RealFileSystem());
  ~TkxCatalogLock();
  TkxCatalogLock(const TkxCatalogLock&) = delete;
  TkxCatalogLock& operator=(const TkxCatalogLock&) = delete;
  // True when taking the lock finished or took back a crashed change.
  bool Recovered() const { return recovered_; }

 private:
  std::string path_;
  bool recovered_ = false;
};

// Leftovers of a crashed writer that did not fit the catalog were set aside
// (see RecoverUnderLock); the catalog is whole and unchanged otherwise.
class EkxLeftoversSetAside : public EkxError {
 public:
  explicit EkxLeftoversSetAside(const std::string& message) : EkxError(message) {}
};

// Run under the lock only: takes back a crashed add, completes a replacement
// past its commit point, and removes the leftovers of crashed writers (staged
// files before the commit point, "*.tmp<pid>" files of the catalog's files).
// Returns true when it changed anything.
// Leftovers are checked before they are acted on: an add journal whose sizes
// do not lie within the files, or do not cut them back to a whole catalog,
// and a staged table whose ranges do not fit the staged files, are renamed to
// "<file>.aside" (or ".aside2", ...) while the complete old files stay the
// catalog; then EkxLeftoversSetAside names them. When the old files do not
// hold either, nothing is touched and the damage error is raised.
// ReadableView reads what this leaves.
bool RecoverUnderLock(const TkxCatalogFiles& files, IkxFileSystem& fs = RealFileSystem());

// ---- Appending: the add journal ------------------------------------------

// Notes the current sizes of the three files and the side file in the
// journal (synced).
void BeginAdd(const TkxCatalogFiles& files, IkxFileSystem& fs = RealFileSystem());
// The commit point of an add: removes the journal and syncs the folder.
void CommitAdd(const TkxCatalogFiles& files, IkxFileSystem& fs = RealFileSystem());
// Truncates the files back to the journal's sizes and removes it; does
// nothing without a journal. Returns true when there was one.
bool RollBackAdd(const TkxCatalogFiles& files, IkxFileSystem& fs = RealFileSystem());
// Appends data to path and syncs it.
void AppendToFile(IkxFileSystem& fs, const std::string& path, std::string_view data);

// ---- Replacing the three files together -----------------------------------

// A new file written through a 1 MiB buffer; removed unless Keep() was called.
class TkxStagedFile {
 public:
  TkxStagedFile(const std::string& path, IkxFileSystem& fs);
  ~TkxStagedFile();
  TkxStagedFile(const TkxStagedFile&) = delete;
  TkxStagedFile& operator=(const TkxStagedFile&) = delete;

  void Write(std::string_view data);
  void WriteLine(std::string_view line);  // line + CR LF
  // Flushes, syncs and closes.
  void Finish();
  void Keep() { kept_ = true; }
  int64_t Size() const { return size_; }

 private:
  void Flush();

  IkxFileSystem& fs_;
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
  std::string buffer_;
  int64_t size_ = 0;
};

// Removes staged files of a replacement that never reached its commit point.
void RemoveStaleStagedFiles(const TkxCatalogFiles& files, IkxFileSystem& fs = RealFileSystem());
// A replacement that reached its commit point but whose renames after it
// failed (a disk gone read-only, an I/O error): the change is made and
// readers see it, and the next writer completes the renames. The message says
// so and names the failure; callers report the change as done.
class EkxCommittedUnfinished : public EkxError {
 public:
  explicit EkxCommittedUnfinished(const std::string& failure);
};

// The commit sequence of a replacement whose three staged files (StagedCat,
// StagedTre, StagedDatPart) are written, and with them the staged side file
// (StagedFolders) when folders is not null: they are finished, given the
// mode of the files they replace and kept from now on. Raises
// EkxCommittedUnfinished when a rename after the commit point fails.
void CommitReplacement(const TkxCatalogFiles& files, TkxStagedFile& cat, TkxStagedFile& tre,
                       TkxStagedFile& dat, TkxStagedFile* folders,
                       IkxFileSystem& fs = RealFileSystem());
// The same without a new side file: the side file stays as it is.
void CommitReplacement(const TkxCatalogFiles& files, TkxStagedFile& cat, TkxStagedFile& tre,
                       TkxStagedFile& dat, IkxFileSystem& fs = RealFileSystem());

// Raises EkxError naming the bytes needed when the folder of files has less
// than `needed` bytes free (a disk that cannot take the rewritten catalog).
void CheckRoomFor(const TkxCatalogFiles& files, int64_t needed);

}  // namespace dorv
