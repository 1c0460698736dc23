#include "engine/acquisition/kxScanner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>
#include <thread>

#include "engine/acquisition/kxMediaRecordBuilder.h"
#include "engine/acquisition/kxTreeSectionBuilder.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogHooks.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaFolders.h"
#include "engine/store/kxMediaIdentity.h"

namespace dorv {

const char* const kCancelAddQuestion =
    "Are you sure you want to cancel adding this media ?\r\r"
    "Note: if You Cancel, this media will not be catalogued.";

namespace {

void CheckMediaName(const std::string& name) {
  if (TrimSpaces(name).empty()) throw EkxError("The media needs a name.");
  if (name.size() > 32) throw EkxError("A media name holds at most 32 bytes: " + name);
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) throw EkxError("A media name cannot hold control characters.");
  }
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

using TPieceSink = std::function<void(std::string_view)>;

// Appends what produce hands its sink to the file at path, then syncs it:
// AppendToFile for a text that is read back in pieces.
void AppendInPieces(IkxFileSystem& fs, const std::string& path,
                    const std::function<void(const TPieceSink&)>& produce) {
  TkxFd fd(fs.Open(path, O_WRONLY | O_APPEND | O_CLOEXEC, 0), fs);
  if (!fd.IsOpen()) RaiseLastOSError(path);
  produce([&](std::string_view part) { WriteAll(fs, fd.Get(), part.data(), part.size(), path); });
  if (fs.Fsync(fd.Get()) != 0) RaiseLastOSError(path);
  if (fs.Close(fd.Release()) != 0) RaiseLastOSError(path);
}

}  // namespace

TkxFactsReadResult ReadMediaFacts(const std::string& section, const std::string& rootPath,
                                  IkxScanProgress* progress, TkxFactsWanted wanted) {
  std::vector<TkxFactsCandidate> candidates = FactsCandidates(section, rootPath);
  // Thumbnails alone are made of pictures and films only.
  if (!wanted.Facts) {
    std::erase_if(candidates, [](const TkxFactsCandidate& c) {
      return c.Kind != TkxFileKind::Image && c.Kind != TkxFileKind::Video;
    });
  }
  TkxFactsReadResult result = ReadFacts(
      candidates, std::max(1u, std::thread::hardware_concurrency()),
      [&](size_t done, size_t total) {
        if (progress == nullptr) return;
        TkxScanLabels labels;
        labels.Stage =
            wanted.Facts ? FactsProgressText(done, total) : ThumbnailsProgressText(done, total);
        labels.CurrentFolder = labels.Stage;
        labels.StageDone = done;
        labels.StageTotal = total;
        labels.ThumbnailsOnly = !wanted.Facts;
        progress->ShowProgress(labels);
      },
      [&] {
        if (progress == nullptr || !progress->CancelRequested()) return false;
        if (progress->ConfirmCancel(kCancelAddQuestion)) return true;
        progress->ClearCancel();
        return false;
      },
      wanted);
  if (result.Cancelled) throw ECancelAdd();
  return result;
}

// ---- Adding a media to a catalog ------------------------------------------
//
// Nothing is written to the catalog until the walk has ended, and the walk
// runs without the writer lock (a walk may take minutes; the catalog is not
// read meanwhile). Its lines wait on an unnamed spill file in the catalog's
// folder, and the tree section is made from them there, so the add reads
// the section back in pieces twice and never holds it whole.
// Then, under the lock, the catalog is checked (CheckCatalogBeforeWrite), the
// name is checked or numbered, and the sequence appends the media section to
// the contents file, the tree section to the tree file and the record to the
// media table, in that order, under the add journal (kxCatalogFiles.h):
//  - a write that fails (no space left, ...) truncates the three files back
//    to the journal's sizes and removes it, then reports the error;
//  - a crash leaves the journal behind: readers read up to its sizes, and the
//    next writer truncates the files back.
// The journal is removed only after all three files are synced; its removal
// is the commit point.

TkxAddMediaResult TkxScanner::AddMediaToCatalog(const std::string& basePath,
                                                const TkxAddMediaRequest& request,
                                                IkxScanProgress* progress, TkxCatCatalog* node) {
  CheckMediaName(request.Name);
  // All three files must be there before the walk.
  mediaBase_.SetBaseName(basePath);
  catalogBase_.SetBaseName(basePath);
  catalogBase_.VerifyFiles();
  mediaBase_.VerifyDatFile();

  TkxRangeTotals counters;
  SetArchiveBounds(request.ArchiveBounds);
  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  // The lines wait beside the catalog, on the file system they go to; a
  // catalog that cannot be written is refused before the walk.
  std::unique_ptr<TkxSectionSpill> spill;
  try {
    spill = std::make_unique<TkxSectionSpill>(FolderOf(files.Cat));
  } catch (const EInOutError& e) {
    if (e.ErrorCode() == EROFS || e.ErrorCode() == EACCES || e.ErrorCode() == EPERM) {
      throw EkxError("The catalog is read-only and cannot be changed: " + FolderOf(files.Cat));
    }
    throw;
  }
  TkxWalkedMedia section = WalkMedia(
      progress, request.DirectoriesOnly, request.UsePlugins, counters, request.Name,
      request.RootPath, request.Volumes,
      WalkThreadsFor(request.RootPath, request.Threads, request.Volumes), std::move(spill));

  TkxFactsReadResult facts;
  if (request.ReadFacts || request.MakeThumbnails) {
    facts = ReadMediaFacts(section.Text(), request.RootPath, progress,
                           {request.ReadFacts, request.MakeThumbnails});
  }

  TkxCatalogLock lock(files, fs_);
  mediaBase_.SetBaseName(basePath);
  catalogBase_.SetBaseName(basePath);
  std::string name = request.Name;
  if (request.NumberTheName) {
    name = std::to_string(mediaBase_.NextMediaNumber());
  } else if (mediaBase_.NameExists(name)) {
    throw EkxError("The catalog already holds a media named " + name);
  }
  if (name != request.Name) {
    // The header line was written with the name asked for.
    const size_t firstEnd = section.Section.Text.find("\r\n");
    section.Section.Text.replace(0, firstEnd, MediaHeaderLine(name));
  }

  const std::string cat = files.Cat;
  const std::string tre = files.Tre;
  const std::string dat = files.Dat;
  const int64_t catStart = FileSize64(cat);
  const int64_t treStart = FileSize64(tre);
  const int64_t sectionSize = section.Size();
  if (catStart + sectionSize - 1 > INT32_MAX) {
    throw EkxError("The media is too large for this catalog: its contents file would grow to " +
                   GroupThousands(std::to_string(catStart + sectionSize)) +
                   " bytes, more than the 2.147.483.647 bytes a catalog can hold. "
                   "Media Not catalogued.");
  }
  // The tree section goes to the spill too, read from the lines there.
  TkxSpilledText tree{section.Spill.get(), {}};
  {
    TkxSpillWriter writer(*section.Spill);
    TkxTreeSectionBuilder builder(
        name, catStart, [&](std::string_view part) { writer.Append(part, tree.Extents); });
    section.Read([&](std::string_view part) { builder.Feed(part); });
    builder.Finish();
    writer.Flush();
  }
  const int64_t treeSize = tree.Size();
  if (treStart + treeSize - 1 > INT32_MAX) {
    throw EkxError(
        "The media is too large for this catalog: its tree file would grow past "
        "2.147.483.647 bytes. Media Not catalogued.");
  }
  // What the add builds on must be whole: appending to a cut-off file would
  // glue the new media onto a broken line.
  CheckCatalogBeforeWrite(files, fs_);

  TkxMediaRecordBuilder builder;
  builder.Describe(name, request.MediaType, request.MediaTypeText, request.Comments);
  const TkxVolumePlace place =
      builder.Walked(request.RootPath, request.Volumes, counters, request.DirectoriesOnly,
                     request.UsePlugins, request.Clock);
  builder.Place(catStart, sectionSize, treStart, treeSize);
  builder.Record().DateAdded = UniqueDateAdded(
      mediaBase_.ReadAllRecords(), builder.Record().SerialNumber, builder.Record().DateAdded);
  const MediaRecord& r = builder.Record();

  if (progress != nullptr) progress->WritingStarts();
  BeginAdd(files, fs_);
  TkxAddMediaResult result;
  try {
    AppendInPieces(fs_, cat, [&](const TPieceSink& sink) { section.Read(sink); });
    AppendInPieces(fs_, tre, [&](const TPieceSink& sink) { tree.Read(sink); });
    AppendMediaFolder(files, r, place.Folder, fs_);
    result.RecordNumber = mediaBase_.AppendRecord(r);
  } catch (...) {
    try {
      RollBackAdd(files, fs_);
    } catch (...) {
      // The journal stays; the next writer takes the add back.
    }
    mediaBase_.SetBaseName(basePath);
    throw;
  }
  CommitAdd(files, fs_);
  section.Spill.reset();
  // After the catalog's commit and still under its lock: a crash between the
  // two leaves a media without facts, never facts of no media. Without facts
  // asked for, an existing store is still written: a media deleted and added
  // again within the same second has the identity the old one had.
  if (request.ReadFacts || request.MakeThumbnails ||
      ::access(TkxFactsStore::PathFor(basePath).c_str(), F_OK) == 0) {
    result.FactsProblems = std::move(facts.Problems);
    result.FilesWithFacts = facts.Files.size();
    try {
      TkxFactsStore::OpenToWrite(basePath)->WriteMediaFacts(r, facts.Files,
                                                            mediaBase_.ReadAllRecords());
    } catch (const EkxError& e) {
      result.FactsStoreError = e.what();
    }
  }
  CatalogCommitted(basePath);
  try {
    // Kept for the media's Properties; the media is added whatever happens.
    AppendUnreadItems(
        basePath, r,
        UnreadNotes(request.RootPath, section.Section.Unread, section.Section.Skipped));
  } catch (const EkxError&) {
  }

  result.Record = r;
  result.Skipped = std::move(section.Section.Skipped);
  result.Unread = std::move(section.Section.Unread);
  result.NotEntered = std::move(section.Section.NotEntered);
  result.Folder = place.Folder;
  result.CutShort = std::move(section.Section.CutShort);
  if (node != nullptr) {
    if (node->Medias().Count() == result.RecordNumber) {
      auto media = std::make_unique<TkxMedia>(node, result.RecordNumber);
      media->AssignFromRecord(r);
      node->AddMedia(std::move(media));
    } else {
      node->ClearMedias();
      node->GetMediaCount();
    }
    mediaBase_.SetBaseName(basePath);
  }
  return result;
}

std::vector<TkxUnreadNote> UnreadNotes(const std::string& root,
                                       const std::vector<TkxUnreadItem>& unread,
                                       const std::vector<TkxSkippedArchive>& skipped) {
  // Paths below the media's root: the root itself is the media.
  const auto below = [&](const std::string& path) {
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0) {
      const size_t from = path[root.size()] == '/' ? root.size() + 1 : root.size();
      return path.substr(from);
    }
    return path;
  };
  std::vector<TkxUnreadNote> notes;
  for (const TkxUnreadItem& u : unread) notes.push_back({below(u.Path), u.Reason});
  for (const TkxSkippedArchive& a : skipped) notes.push_back({below(a.Path), a.Reason});
  return notes;
}

std::string UnreadItemsReport(const std::string& root, const std::vector<TkxUnreadItem>& unread,
                              const std::vector<TkxSkippedArchive>& skipped) {
  const std::vector<TkxUnreadNote> notes = UnreadNotes(root, unread, skipped);
  if (notes.empty()) return "";
  std::string text = std::to_string(notes.size()) + (notes.size() == 1 ? " item" : " items") +
                     " could not be read: ";
  for (size_t i = 0; i < notes.size(); ++i) {
    if (i > 0) text += "; ";
    text += notes[i].Path + ": " + notes[i].Reason;
  }
  return text;
}

}  // namespace dorv
