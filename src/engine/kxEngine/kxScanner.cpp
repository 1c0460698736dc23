#include "kxEngine/kxScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>

#include "archives/kxArchiveEntries.h"
#include "archives/kxPlugins.h"
#include "kxEngine/MoxLongText.h"
#include "kxEngine/kxCatalogFiles.h"
#include "kxEngine/kxCatalogSections.h"
#include "kxEngine/kxCatalogs.h"
#include "kxEngine/kxMediaBase.h"

namespace dorv {

const char* const kCancelAddQuestion =
    "Are you sure you want to cancel adding this media ?\r\r"
    "Note: if You Cancel, this media will not be catalogued.";

namespace {

constexpr std::chrono::milliseconds kProgressInterval(100);
// Folders deeper than this are read and closed before their sub-folders are
// walked, except every kMaxOpenDepth-th level, which stays open as the anchor
// the folders below it are reopened from; so a deep tree holds about
// kMaxOpenDepth + depth / kMaxOpenDepth descriptors.
constexpr int kMaxOpenDepth = 128;
// The walk's stack: some 100,000 folder levels even in a sanitizer build,
// beyond what a 2 GiB contents file can hold of block lines.
constexpr size_t kWalkStackSize = size_t(512) << 20;

void AppendLine(std::string& out, std::string_view line) {
  out.append(line);
  out.append("\r\n", 2);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Opens a sub-folder found by the walk, refusing anything that is no longer
// the folder the walk saw (replaced by a link or another folder meanwhile).
// The folder is reached from the open folder fromFd through the real names
// via[from..] and then name, one openat per step: a path from the root could
// exceed PATH_MAX in a deep tree, and no step follows a link.
int OpenSubFolder(int fromFd, const std::vector<std::string>& via, size_t from,
                  const std::string& name, const struct stat& seen) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  if (fromFd < 0) return -1;
  int fd = fromFd;
  for (size_t i = from; i <= via.size(); ++i) {
    const std::string& step = i < via.size() ? via[i] : name;
    int next = ::openat(fd, step.c_str(), flags);
    if (fd != fromFd) ::close(fd);
    if (next < 0) return -1;
    fd = next;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void CheckMediaName(const std::string& name) {
  if (TrimSpaces(name).empty()) throw EkxError("The media needs a name.");
  if (name.size() > 32) throw EkxError("A media name holds at most 32 bytes: " + name);
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) throw EkxError("A media name cannot hold control characters.");
  }
}

}  // namespace

// ---- The walk ---------------------------------------------------------------

struct TkxScanner::Walk {
  IkxScanProgress* progress = nullptr;
  bool directoriesOnly = false;
  bool usePlugins = false;
  TkxRangeTotals* counters = nullptr;
  std::string root;
  dev_t device = 0;
  TkxMediaSection* out = nullptr;
  std::chrono::steady_clock::time_point nextReport;
  unsigned tick = 0;
  const std::string* currentFolder = nullptr;
  // The real names from the root down to the folder being read, and the
  // nearest open folder above a folder whose descriptor was let go (its
  // descriptor and its depth in `names`).
  std::vector<std::string> names;
  int anchorFd = -1;
  size_t anchorDepth = 0;

  void Report() {
    if (progress == nullptr) return;
    TkxScanLabels labels;
    if (currentFolder) labels.CurrentFolder = *currentFolder;
    labels.Folders = GroupThousands(std::to_string(counters->Folders));
    labels.Files = GroupThousands(std::to_string(counters->Files));
    labels.Size = FormatByteSize(counters->Bytes);
    progress->ShowProgress(labels);
    nextReport = std::chrono::steady_clock::now() + kProgressInterval;
  }
  // Cheap enough per entry: the clock is read every 64th call only.
  void MaybeReport() {
    if (progress == nullptr || (++tick & 63u) != 0) return;
    if (std::chrono::steady_clock::now() >= nextReport) Report();
  }
};

std::string TkxScanner::MakeEntryLine(std::string_view name, const struct stat& st, bool isArchive,
                                      TkxRangeTotals& counters) {
  const uint32_t time = DosDateTimeFromUnix(st.st_mtime);
  if (S_ISDIR(st.st_mode)) {
    ++counters.Folders;
    return FolderEntryLine(name, time);
  }
  const int64_t size = st.st_size > 0 ? int64_t(st.st_size) : 0;
  counters.Bytes += size;
  if (isArchive) counters.ArchiveBytes += size;
  ++counters.Files;
  return FileEntryLine(name, time, size);
}

namespace {

// One entry of the folder being read.
struct Entry {
  std::string line;
  std::string real;  // the name on disk
  struct stat st;
  bool enter = false;    // a folder of this volume
  bool regular = false;  // a plain file: may be an archive
  bool archive = false;  // the recorded name is an archive kind's
};

}  // namespace

void TkxScanner::ScanFolder(int fd, const std::string& realPath, const std::string& blockPath,
                            bool isRoot, int depth, Walk& walk) {
  std::string& result = walk.out->Text;
  TkxRangeTotals& c = *walk.counters;
  if (!isRoot) AppendLine(result, BlockLine(blockPath));
  walk.currentFolder = &realPath;

  std::vector<Entry> entries;
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (fd >= 0 && dir == nullptr) ::close(fd);
  // A cancel (or any other exception) below leaves through every open
  // folder of the walk: each closes its own.
  struct DirCloser {
    DIR*& dir;
    ~DirCloser() {
      if (dir != nullptr) ::closedir(dir);
    }
  } closer{dir};
  if (dir != nullptr) {
    const int dfd = ::dirfd(dir);
    errno = 0;
    while (struct dirent* de = ::readdir(dir)) {
      const char* n = de->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      Entry e;
      if (::fstatat(dfd, n, &e.st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone meanwhile
        // Listed but not searchable: record what readdir tells.
        std::memset(&e.st, 0, sizeof e.st);
        e.st.st_mode = de->d_type == DT_DIR ? S_IFDIR : S_IFREG;
        e.st.st_dev = walk.device;
      }
      const bool isDir = S_ISDIR(e.st.st_mode);
      if (!isDir && !isRoot && walk.directoriesOnly) continue;
      e.real = n;
      std::string safe = SafeCatalogName(e.real);
      e.archive = !isDir && plugins_.IsArchiveFile(safe);
      e.line = MakeEntryLine(e.real, e.st, e.archive, c);
      e.enter = isDir && e.st.st_dev == walk.device;
      e.regular = S_ISREG(e.st.st_mode);
      entries.push_back(std::move(e));
      walk.MaybeReport();
    }
  }

  // Sorted by the whole line; of identical lines (two names that clean to the
  // same text, with the same time and size) one is kept, and the other no
  // longer counts.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return CompareText(a.line, b.line) < 0; });
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (kept > 0 && entries[i].line == entries[kept - 1].line) {
      const Entry& d = entries[i];
      if (S_ISDIR(d.st.st_mode)) {
        --c.Folders;
      } else {
        --c.Files;
        c.Bytes -= std::max<int64_t>(d.st.st_size, 0);
        if (d.archive) c.ArchiveBytes -= std::max<int64_t>(d.st.st_size, 0);
      }
      continue;
    }
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.resize(kept);
  for (const Entry& e : entries) AppendLine(result, e.line);

  // Deep folders let go of their descriptor before descending (all but the
  // anchors, every kMaxOpenDepth-th level).
  int parentFd = dir != nullptr ? ::dirfd(dir) : -1;
  if (dir != nullptr && depth >= kMaxOpenDepth && depth % kMaxOpenDepth != 0) {
    ::closedir(dir);
    dir = nullptr;
    parentFd = -1;
  }

  for (Entry& e : entries) {
    if (!e.enter && !(e.regular && walk.usePlugins)) continue;
    const std::string recorded = ReadEntryLine(e.line).Name;
    const std::string childBlock = isRoot ? recorded : blockPath + '\\' + recorded;
    const std::string childPath = JoinPath(realPath, e.real);
    if (e.enter) {
      // Sub-folders are opened only now, one at a time: from this folder
      // while it is open, else from the anchor above it.
      int childFd = parentFd >= 0
                        ? OpenSubFolder(parentFd, walk.names, walk.names.size(), e.real, e.st)
                        : OpenSubFolder(walk.anchorFd, walk.names, walk.anchorDepth, e.real, e.st);
      const int outerAnchor = walk.anchorFd;
      const size_t outerDepth = walk.anchorDepth;
      if (parentFd >= 0) {
        walk.anchorFd = parentFd;
        walk.anchorDepth = walk.names.size();
      }
      walk.names.push_back(e.real);
      ScanFolder(childFd, childPath, childBlock, false, depth + 1, walk);
      walk.names.pop_back();
      walk.anchorFd = outerAnchor;
      walk.anchorDepth = outerDepth;
      walk.currentFolder = &realPath;
      continue;
    }
    TkxPlugin* plugin = plugins_.FindByExtension(ExtractFileExt(recorded));
    if (plugin == nullptr || !plugin->Enabled) continue;
    const TkxRangeTotals before = c;
    ++c.Archives;
    TStringList lines;
    bool cutShort = false;
    try {
      lines = ArchiveEntries(*plugin, childPath, walk.root, c.FilesInArchives, c.BytesInArchives,
                             c.FoldersInArchives, &archiveBounds_, &cutShort);
    } catch (const EkxError& error) {
      // One damaged archive must not cost the whole media: it stays a plain
      // file, its listing is dropped and the user is told at the end.
      c = before;
      walk.out->Skipped.push_back({childPath, error.what()});
      continue;
    }
    if (cutShort) walk.out->CutShort.push_back(childPath);
    if (lines.empty()) continue;
    AppendLine(result, BlockLine(childBlock));
    for (const std::string& l : lines) AppendLine(result, l);
  }
  if (dir != nullptr) ::closedir(dir);
  dir = nullptr;

  walk.MaybeReport();
  if (walk.progress != nullptr && walk.progress->CancelRequested()) {
    if (walk.progress->ConfirmCancel(kCancelAddQuestion)) throw ECancelAdd();
    walk.progress->ClearCancel();
  }
}

void TkxScanner::ScanDrive(IkxScanProgress* progress, bool directoriesOnly, bool usePlugins,
                           TkxRangeTotals& counters, const std::string& rootPath,
                           TkxMediaSection& out) {
  counters = TkxRangeTotals{};
  std::string root = rootPath;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) RaiseLastOSError(root);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    throw EInOutError(e, root);
  }
  Walk walk;
  walk.progress = progress;
  walk.directoriesOnly = directoriesOnly;
  walk.usePlugins = usePlugins;
  walk.counters = &counters;
  walk.root = root;
  walk.device = st.st_dev;
  walk.out = &out;
  walk.nextReport = std::chrono::steady_clock::now() + kProgressInterval;
  // The walk recurses once per folder level; a hostile tree may nest tens of
  // thousands of levels, more than the caller's stack holds. It runs on a
  // thread of its own with a stack for that (reserved, touched only as deep
  // as the tree goes); the caller waits for it.
  struct Job {
    TkxScanner* self;
    int fd;
    const std::string* root;
    Walk* walk;
    std::exception_ptr error;
  } job{this, fd, &root, &walk, nullptr};
  auto body = [](void* arg) -> void* {
    Job& j = *static_cast<Job*>(arg);
    try {
      j.self->ScanFolder(j.fd, *j.root, "", true, 0, *j.walk);
    } catch (...) {
      j.error = std::current_exception();
    }
    return nullptr;
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kWalkStackSize);
  pthread_t thread;
  const int started = pthread_create(&thread, &attr, body, &job);
  pthread_attr_destroy(&attr);
  if (started != 0) {
    body(&job);  // no thread to be had: walk here, as deep as this stack goes
  } else {
    pthread_join(thread, nullptr);
  }
  if (job.error) std::rethrow_exception(job.error);
  walk.currentFolder = &root;
  walk.Report();
}

TkxMediaSection TkxScanner::CatalogDrive(IkxScanProgress* progress, bool directoriesOnly,
                                         bool usePlugins, TkxRangeTotals& counters,
                                         const std::string& name, const std::string& rootPath,
                                         const TkxVolumeRoot& volumes) {
  const std::string info = DriveLabelAndSerial(rootPath, volumes);
  std::string label = FirstField(info, ';');
  std::string serial = LastField(info, ';');
  TkxMediaSection section;
  AppendLine(section.Text, MediaHeaderLine(name));
  AppendLine(section.Text, label.empty() ? kEmptyText : label);
  AppendLine(section.Text, serial.empty() ? kEmptyText : serial);
  ScanDrive(progress, directoriesOnly, usePlugins, counters, rootPath, section);
  return section;
}

std::string TkxScanner::BuildTreeSection(const std::string& name, int32_t catStart,
                                         std::string_view section) {
  std::string tree;
  AppendLine(tree, MediaHeaderLine(name));
  size_t pos = 0;
  int lineNo = 0;
  while (pos < section.size()) {
    size_t nl = section.find('\n', pos);
    if (nl == std::string_view::npos) nl = section.size() - 1;
    std::string_view line = section.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = nl + 1;
    ++lineNo;
    if (lineNo == 3) {
      AppendLine(tree, TreeLine("", int64_t(catStart) + int64_t(pos)));
    } else if (lineNo > 3 && IsBlockLine(line)) {
      AppendLine(tree, TreeLine(BlockPath(line), int64_t(catStart) + int64_t(pos)));
    }
  }
  return tree;
}

void TkxScanner::AppendTreeSection(const std::string& name, int32_t catStart, int32_t catEnd) {
  catalogBase_.VerifyFiles();
  const std::string& cat = catalogBase_.CatFileName();
  std::string section;
  {
    int fd = ::open(cat.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) RaiseLastOSError(cat);
    section.resize(size_t(std::max(0, catEnd - catStart + 1)));
    size_t got = 0;
    while (got < section.size()) {
      ssize_t n = ::pread(fd, section.data() + got, section.size() - got, off_t(catStart) + got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int e = n == 0 ? EIO : errno;
        ::close(fd);
        throw EInOutError(e, cat);
      }
      got += size_t(n);
    }
    ::close(fd);
  }
  TkxCatalogLock lock(TkxCatalogFiles::Of(catalogBase_.BaseName()), fs_);
  AppendToFile(fs_, TkxCatalogFiles::Of(catalogBase_.BaseName()).Tre,
               BuildTreeSection(name, catStart, section));
}

TStringList TkxScanner::ListNamesIn(const std::string& path) {
  TStringList names;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* de = ::readdir(dir)) {
    const char* n = de->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    names.emplace_back(n);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), TextLess());
  return names;
}

// ---- Adding a media to a catalog ------------------------------------------
//
// Nothing is written until the walk has ended, and the walk runs without the
// writer lock (a walk may take minutes; the catalog is not read meanwhile).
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
  TkxMediaSection section = CatalogDrive(progress, request.DirectoriesOnly, request.UsePlugins,
                                         counters, request.Name, request.RootPath, request.Volumes);

  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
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
    const size_t firstEnd = section.Text.find("\r\n");
    section.Text.replace(0, firstEnd, MediaHeaderLine(name));
  }

  const std::string cat = files.Cat;
  const std::string tre = files.Tre;
  const std::string dat = files.Dat;
  const int64_t catStart = FileSize64(cat);
  const int64_t treStart = FileSize64(tre);
  if (catStart + int64_t(section.Text.size()) - 1 > INT32_MAX) {
    throw EkxError("The media is too large for this catalog: its contents file would grow to " +
                   GroupThousands(std::to_string(catStart + int64_t(section.Text.size()))) +
                   " bytes, more than the 2.147.483.647 bytes a catalog can hold. "
                   "Media Not catalogued.");
  }
  std::string tree = BuildTreeSection(name, int32_t(catStart), section.Text);
  if (treStart + int64_t(tree.size()) - 1 > INT32_MAX) {
    throw EkxError(
        "The media is too large for this catalog: its tree file would grow past "
        "2.147.483.647 bytes. Media Not catalogued.");
  }
  // What the add builds on must be whole: appending to a cut-off file would
  // glue the new media onto a broken line.
  CheckCatalogBeforeWrite(files);

  MediaRecord r;
  r.DriveLetter = '/';
  r.Name = name;
  const std::string info = DriveLabelAndSerial(request.RootPath, request.Volumes);
  r.VolumeLabel = FirstField(info, ';');
  r.SerialNumber = LastField(info, ';');
  r.MediaType = request.MediaType;
  r.MediaTypeText = request.MediaTypeText;
  r.Comments = SemicolonsToCommas(request.Comments);
  r.FreeBytes = DriveFreeBytes(request.RootPath);
  if (request.Clock) {
    r.DateAdded = request.Clock();
  } else {
    const time_t now = ::time(nullptr);
    struct tm t {};
    ::localtime_r(&now, &t);
    r.DateAdded = DateTimeFromParts(TDateParts{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                                               t.tm_min, std::min(t.tm_sec, 59)});
  }
  r.CatStart = int32_t(catStart);
  r.CatEnd = int32_t(catStart + int64_t(section.Text.size()) - 1);
  r.TreStart = int32_t(treStart);
  r.TreEnd = int32_t(treStart + int64_t(tree.size()) - 1);
  r.Files = counters.Files;
  r.Folders = counters.Folders;
  r.Size = counters.Bytes;
  r.FilesInArchives = counters.FilesInArchives;
  r.FoldersInArchives = counters.FoldersInArchives;
  r.BytesInArchives = counters.BytesInArchives;
  r.Archives = counters.Archives;
  r.ArchiveBytes = counters.ArchiveBytes;
  r.Deleted = false;

  BeginAdd(files, fs_);
  TkxAddMediaResult result;
  try {
    AppendToFile(fs_, cat, section.Text);
    AppendToFile(fs_, tre, tree);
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
  section.Text = std::string();

  result.Record = r;
  result.Skipped = std::move(section.Skipped);
  result.CutShort = std::move(section.CutShort);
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

}  // namespace dorv
