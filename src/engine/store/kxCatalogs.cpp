#include "engine/store/kxCatalogs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogHooks.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxMediaTypes.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// The three catalog files, the media folders and unread items side files,
// the name index and the side store of facts with SQLite's write-ahead log
// and shared-memory index, which go wherever they go (kxMediaFolders.h,
// kxUnreadItems.h, kxNameIndex.h, kxFactsStore.h: a log left behind by a
// crashed writer holds committed facts, so it travels with its database).
constexpr const char* kCatalogExtensions[] = {".dat", ".cat",    ".tre",    ".folders", ".unread",
                                              ".idx", ".db-wal", ".db-shm", ".db"};
constexpr int kCatalogFileCount = 9;
// Order in which a catalog's files go to the trash; the side file after the
// catalog, so a deletion that stops half-way never leaves medias without
// their folders; the index and the store last (without their catalog they
// are never read); the store's log before its database, so that no log is
// ever left for a later database of that name to take as its own.
constexpr const char* kDeleteOrder[] = {".cat", ".dat",    ".tre",    ".folders", ".unread",
                                        ".idx", ".db-wal", ".db-shm", ".db"};

void Check(bool condition, const char* message) {
  if (!condition) throw EkxAssertionFailed(message);
}

bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Names in a folder; empty when it cannot be listed.
TStringList DirectoryNames(const std::string& folder) {
  TStringList names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (struct dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
  }
  return names;
}

bool NameTakenIgnoringCase(const TStringList& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return SameTextAscii(n, name); });
}

// base, "base (2)", "base (3)"... the first for which no name in the folder
// equals base + any of the suffixes, ignoring case.
std::string FreeBaseName(const TStringList& names, const std::string& base,
                         const std::vector<std::string>& suffixes) {
  std::string candidate = base;
  for (int n = 2;; ++n) {
    bool taken = std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& s) {
      return NameTakenIgnoringCase(names, candidate + s);
    });
    if (!taken) return candidate;
    candidate = base + " (" + std::to_string(n) + ")";
  }
}

IkxFileOperations& FileOps(const TkxCatalogContext& context) {
  Check(context.fileOps != nullptr, "Catalog tree without file operations");
  return *context.fileOps;
}

TkxMediaBase& MediaBaseOf(const TkxCatalogContext& context) {
  Check(context.mediaBase != nullptr, "Catalog tree without a media table object");
  return *context.mediaBase;
}

}  // namespace

std::string CatalogPathToNative(const std::string& dataDir, const std::string& pathName) {
  std::string native = dataDir;
  size_t start = 0;
  for (;;) {
    size_t sep = pathName.find('\\', start);
    std::string_view part = std::string_view(pathName).substr(
        start, sep == std::string::npos ? std::string::npos : sep - start);
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
      throw EkxError("Invalid catalog path: " + pathName);
    }
    native += '/';
    native += part;
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  return native;
}

// ---- TkxMedia ---------------------------------------------------------------

TkxMedia::TkxMedia(TkxCatCatalog* catalog, int index) : Catalog(catalog), Index(index) {
  Check(catalog != nullptr, "Cannot create media whithout a catalog !");
}

void TkxMedia::AssignFromRecord(const MediaRecord& record) {
  Name = record.Name;
  MediaType = record.MediaType;
  Comments = record.Comments;
  Size = record.Size;
  CatStart = record.CatStart;
  CatEnd = record.CatEnd;
  TreStart = record.TreStart;
  TreEnd = record.TreEnd;
}

std::string TkxMedia::GetMediaTypeName() const { return MediaTypeName(MediaType); }

std::string TkxMedia::GetSizeText() const { return FormatByteSize(Size); }

// ---- TkxMedias --------------------------------------------------------------

TkxMedia* TkxMedias::Add(std::unique_ptr<TkxMedia> media) {
  items_.push_back(std::move(media));
  return items_.back().get();
}

void TkxMedias::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) {
    throw EkxError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

TkxMedia* TkxMedias::Items(int index) const {
  CheckIndex(index);
  return items_[index].get();
}

void TkxMedias::SetItems(int index, std::unique_ptr<TkxMedia> media) {
  CheckIndex(index);
  items_[index] = std::move(media);
}

// ---- TkxCatalogIterator -------------------------------------------------------

void TkxCatalogIterator::First() {
  Check(root_ != nullptr, "Catalog iterator without a root");
  stack_.clear();
  current_ = root_->GetItemsCount() > 0 ? root_->GetItems(0) : nullptr;
}

void TkxCatalogIterator::Next(bool skipChildren) {
  for (;;) {
    TkxCatalog* c = current_;
    if (c == nullptr) return;
    if (!skipChildren && c->GetItemsCount() > 0) {
      stack_.push_back(c);
      current_ = c->GetItems(0);
      return;
    }
    if (c->Next() != nullptr) {
      current_ = c->Next();
      return;
    }
    if (stack_.empty()) {
      current_ = nullptr;
      return;
    }
    // The popped node's children are done; its next sibling comes next.
    current_ = stack_.back();
    stack_.pop_back();
    skipChildren = true;
  }
}

// ---- TkxCatalog -------------------------------------------------------------

TkxCatalog::TkxCatalog(std::string name, std::string parentPath, const TkxCatalogContext& context)
    : name_(std::move(name)), parentPath_(std::move(parentPath)), context_(context) {}

TkxCatalog::~TkxCatalog() = default;

void TkxCatalog::Reports(const char* operation) const {
  throw EkxError(std::string("Catalog class ") + ClassName() + " doesn't implement function '" +
                 operation + "'");
}

std::string TkxCatalog::GetPathName() const {
  if (parentPath_.empty()) return name_;
  std::string path = parentPath_;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path + '\\' + name_;
}

std::string TkxCatalog::GetRelativePathName() const {
  std::string path = GetPathName();
  std::string prefix = UpperCaseAscii(std::string(kCatalogsRootName) + '\\');
  size_t at = UpperCaseAscii(path).find(prefix);
  if (at != std::string::npos) path.erase(at, prefix.size());
  return path;
}

std::string TkxCatalog::GetNativePath() const {
  return CatalogPathToNative(context_.dataDir, GetPathName());
}

template <typename Pred>
TkxCatalog* TkxCatalog::FindFirst(Pred&& pred) {
  if (pred(*this)) return this;
  // A walker of its own, so that a search never disturbs a walk in progress.
  TkxCatalogIterator it(this);
  for (it.First(); !it.IsDone(); it.Next(false)) {
    if (pred(*it.Current())) return it.Current();
  }
  return nullptr;
}

// Catalog names are file names, read by the rule of every stored name
// (kxNames.h): the exact spelling first, else the one whose UTF-8 form is
// the text given, so "Músicas" finds a catalog file named in Windows-1252.
TkxCatalog* TkxCatalog::FindByPathName(const std::string& text) {
  if (TkxCatalog* exact = FindFirst([&](const TkxCatalog& n) { return n.GetPathName() == text; }))
    return exact;
  if (IsAsciiText(text)) return nullptr;
  const std::string typed = NameToUtf8(text);
  return FindFirst([&](const TkxCatalog& n) { return NameToUtf8(n.GetPathName()) == typed; });
}

TkxCatalog* TkxCatalog::FindByName(const std::string& text) {
  if (TkxCatalog* exact = FindFirst([&](const TkxCatalog& n) { return n.Name() == text; }))
    return exact;
  if (IsAsciiText(text)) return nullptr;
  const std::string typed = NameToUtf8(text);
  return FindFirst([&](const TkxCatalog& n) { return NameToUtf8(n.Name()) == typed; });
}

TkxCatalogIterator& TkxCatalog::GetIterator() {
  if (!iterator_) iterator_ = std::make_unique<TkxCatalogIterator>(this);
  return *iterator_;
}

TkxMedia* TkxCatalog::GetMedia(int) { Reports("GetMedia"); }
TkxCatalog* TkxCatalog::GetItems(int) const { Reports("GetItems"); }
void TkxCatalog::LoadCatalogFromDisk() { Reports("LoadCatalogFromDisk"); }
void TkxCatalog::LoadMediasFromDisk() { Reports("LoadMediasFromDisk"); }
void TkxCatalog::RemoveCatalog(TkxCatalog*) { Reports("RemoveCatalog"); }
void TkxCatalog::AddCatalog(std::unique_ptr<TkxCatalog> child) {
  Check(child != nullptr, "AddCatalog without a catalog");
  Reports("AddCatalog");
}
void TkxCatalog::AddMedia(std::unique_ptr<TkxMedia>) { Reports("AddMedia"); }
void TkxCatalog::ClearCatalogs() { Reports("ClearCatalogs"); }
void TkxCatalog::MoveToFolder(TkxCatFolder&) {}

void TkxCatalog::RenameOnDisk(const std::string&) { Reports("RenameOnDisk"); }

namespace {

// The checks every rename makes before it touches a file.
void CheckNewName(const TkxCatalog& node, const std::string& newName, const char* what) {
  if (node.ParentPath().empty()) {
    throw EkxError(std::string("The root folder ") + kCatalogsRootName + " cannot be renamed");
  }
  const TkxNameFault fault = CheckFieldName(newName);
  if (fault != TkxNameFault::None) throw EkxError(NameFaultMessage(fault, what, newName));
  if (newName == "." || newName == ".." || newName.find('/') != std::string::npos) {
    throw EkxError(NameFaultMessage(TkxNameFault::DotName, what, newName));
  }
}

[[noreturn]] void NameTaken(const std::string& folder, const std::string& name) {
  throw EkxError("The folder " + folder + " already holds a catalog or folder named " + name);
}

}  // namespace

// ---- TkxCatFolder -----------------------------------------------------------

TkxCatalog* TkxCatFolder::GetItems(int index) const {
  if (index < 0 || index >= GetItemsCount()) {
    throw EkxError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return items_[index].get();
}

int TkxCatFolder::GetMediaCount() {
  int total = 0;
  TkxCatalogIterator it(this);
  for (it.First(); !it.IsDone(); it.Next(false)) {
    if (auto* catalog = dynamic_cast<TkxCatCatalog*>(it.Current())) {
      total += catalog->GetMediaCount();
    }
  }
  return total;
}

TkxMedia* TkxCatFolder::GetMedia(int index) {
  if (index < 0) return nullptr;
  int before = 0;
  TkxCatalogIterator it(this);
  for (it.First(); !it.IsDone(); it.Next(false)) {
    auto* catalog = dynamic_cast<TkxCatCatalog*>(it.Current());
    if (catalog == nullptr) continue;
    int count = catalog->GetMediaCount();
    if (index < before + count) return catalog->GetMedia(index - before);
    before += count;
  }
  return nullptr;
}

void TkxCatFolder::AddCatalog(std::unique_ptr<TkxCatalog> child) {
  Check(child != nullptr, "AddCatalog without a catalog");
  if (!items_.empty()) SetNext(*items_.back(), child.get());
  SetNext(*child, nullptr);
  items_.push_back(std::move(child));
}

void TkxCatFolder::RemoveCatalog(TkxCatalog* child) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const std::unique_ptr<TkxCatalog>& p) { return p.get() == child; });
  if (it == items_.end()) return;
  if (it != items_.begin()) SetNext(**(it - 1), child->Next());
  items_.erase(it);
}

void TkxCatFolder::ClearCatalogs() { items_.clear(); }

void TkxCatFolder::LoadCatalogFromDisk() {
  std::vector<std::pair<dev_t, ino_t>> ancestors;
  struct stat st {};
  if (::stat(GetNativePath().c_str(), &st) == 0) ancestors.emplace_back(st.st_dev, st.st_ino);
  LoadFrom(ancestors);
}

void TkxCatFolder::LoadFrom(std::vector<std::pair<dev_t, ino_t>>& ancestors) {
  ClearCatalogs();
  struct Entry {
    std::string name;      // node name
    std::string fileName;  // entry name on disk
    bool folder;
    dev_t dev;
    ino_t ino;
  };
  std::vector<Entry> entries;
  DIR* dir = ::opendir(GetNativePath().c_str());
  if (dir == nullptr) return;
  while (struct dirent* e = ::readdir(dir)) {
    std::string fileName = e->d_name;
    if (fileName == "." || fileName == "..") continue;
    struct stat st {};
    // Symbolic links count as what they point to; a broken one is nothing.
    if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      entries.push_back({fileName, fileName, true, st.st_dev, st.st_ino});
    } else if (S_ISREG(st.st_mode) && UpperCaseAscii(ExtractFileExt(fileName)) == ".DAT") {
      entries.push_back({RemoveFileExt(fileName), fileName, false, st.st_dev, st.st_ino});
    }
  }
  ::closedir(dir);

  // The platform lists in no useful order; users expect names sorted. A folder
  // and a catalog of the same name list the folder first.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (int c = CompareText(a.name, b.name)) return c < 0;
    if (a.folder != b.folder) return a.folder;
    return CompareText(a.fileName, b.fileName) < 0;
  });

  const std::string pathName = GetPathName();
  const std::string* lastCatalog = nullptr;
  for (const Entry& entry : entries) {
    // A catalog path cannot name these; they would alias other nodes (a stray
    // "..dat" would be the catalog "." and make every path below it invalid).
    if (entry.name.empty() || entry.name == "." || entry.name == ".." ||
        entry.name.find('\\') != std::string::npos) {
      continue;
    }
    if (entry.folder) {
      auto id = std::make_pair(entry.dev, entry.ino);
      if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) continue;
      auto folder = std::make_unique<TkxCatFolder>(entry.name, pathName, Context());
      TkxCatFolder* raw = folder.get();
      AddCatalog(std::move(folder));
      ancestors.push_back(id);
      raw->LoadFrom(ancestors);
      ancestors.pop_back();
    } else {
      // "X.dat" and "X.DAT" side by side are one catalog path: list it once.
      if (lastCatalog != nullptr && *lastCatalog == entry.name) continue;
      lastCatalog = &entry.name;
      AddCatalog(std::make_unique<TkxCatCatalog>(entry.name, pathName, Context()));
    }
  }
}

void TkxCatFolder::DeleteFromDisk() {
  std::string path = GetNativePath();
  CatalogsLeaving(path);
  if (!FileOps(Context()).DeleteFiles(path, true)) throw EkxError("Unable to delete " + path);
}

void TkxCatFolder::MoveToFolder(TkxCatFolder& folder) {
  const std::string me = GetPathName(), target = folder.GetPathName();
  if (target == me || target.rfind(me + '\\', 0) == 0) {
    throw EkxError("Cannot move folder " + me + " into itself");
  }
  const std::string source = GetNativePath(), destDir = folder.GetNativePath();
  if (SameDirectory(CatalogPathToNative(Context().dataDir, ParentPath()), destDir)) return;
  CatalogsLeaving(GetNativePath());
  std::string name = FreeBaseName(DirectoryNames(destDir), Name(), {""});
  if (!FileOps(Context()).MoveFile(source, destDir + "/" + name)) {
    throw EkxError("Unable to move " + source + " to " + destDir);
  }
}

void TkxCatFolder::RenameOnDisk(const std::string& newName) {
  CheckNewName(*this, newName, "catalog folder");
  if (newName == Name()) return;
  const std::string parent = CatalogPathToNative(Context().dataDir, ParentPath());
  const TStringList names = DirectoryNames(parent);
  // Another case of the same name is this folder's own new spelling.
  for (const std::string& n : names) {
    if (SameTextAscii(n, newName) && !SameTextAscii(n, Name())) NameTaken(ParentPath(), newName);
    for (const char* ext : kCatalogExtensions) {
      if (SameTextAscii(n, newName + ext)) NameTaken(ParentPath(), newName);
    }
  }
  CatalogsLeaving(GetNativePath());
  if (!RenameNoReplace(GetNativePath(), parent + "/" + newName)) {
    throw EkxError("Unable to rename " + GetNativePath() + " to " + newName + ": " +
                   std::strerror(errno));
  }
}

// ---- TkxCatCatalog ----------------------------------------------------------

int TkxCatCatalog::GetMediaCount() {
  if (medias_.Count() == 0) {
    TkxMediaBase& mediaBase = MediaBaseOf(Context());
    mediaBase.SetBaseName(GetNativePath());
    // One read of the whole table: another program may replace it between
    // two reads, and the medias shown must all come from one table.
    const std::vector<MediaRecord> records = mediaBase.ReadAllRecords();
    for (size_t i = 0; i < records.size(); ++i) {
      // Marked deleted: no longer the catalog's, until a rewrite drops it.
      if (records[i].Deleted) continue;
      auto media = std::make_unique<TkxMedia>(this, int(i));
      media->AssignFromRecord(records[i]);
      medias_.Add(std::move(media));
    }
  }
  return medias_.Count();
}

TkxMedia* TkxCatCatalog::GetMedia(int index) {
  // A caller asking before counting gets the table's medias, not an error.
  if (medias_.Count() == 0) GetMediaCount();
  TkxMedia* media = medias_.Items(index);
  if (media != nullptr) return media;
  auto created = std::make_unique<TkxMedia>(this, index);
  TkxMediaBase& mediaBase = MediaBaseOf(Context());
  mediaBase.SetBaseName(GetNativePath());
  created->AssignFromRecord(mediaBase.ReadRecord(index));
  media = created.get();
  medias_.SetItems(index, std::move(created));
  return media;
}

void TkxCatCatalog::AddMedia(std::unique_ptr<TkxMedia> media) { medias_.Add(std::move(media)); }

std::vector<std::string> TkxCatCatalog::ExistingFiles(const char* const* extensions,
                                                      int count) const {
  std::vector<std::string> files;
  const std::string base = GetNativePath();
  for (int i = 0; i < count; ++i) {
    std::string path = ExistingFileIgnoringCase(base + extensions[i]);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) files.push_back(path);
  }
  return files;
}

void TkxCatCatalog::DeleteFromDisk() {
  CatalogsLeaving(GetNativePath());
  for (const std::string& path : ExistingFiles(kDeleteOrder, kCatalogFileCount)) {
    if (!FileOps(Context()).DeleteFiles(path, true)) throw EkxError("Unable to delete " + path);
  }
  // The hidden writer-lock file goes with its catalog (empty: nothing to keep),
  // and so do the name index's segments (derived: nothing to keep either).
  ::unlink(TkxCatalogFiles::Of(GetNativePath()).Lock.c_str());
  for (unsigned slot = 0; slot < kIndexSegmentSlots; ++slot) {
    ::unlink(IndexSegmentFile(GetNativePath(), slot).c_str());
  }
}

std::vector<std::pair<std::string, std::string>> TkxCatCatalog::SegmentFilesTo(
    const std::string& basePath) const {
  std::vector<std::pair<std::string, std::string>> moves;
  for (unsigned slot = 0; slot < kIndexSegmentSlots; ++slot) {
    std::string source = IndexSegmentFile(GetNativePath(), slot);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::string target = IndexSegmentFile(basePath, slot);
    // Hidden files of a catalog that left that name once: no manifest there
    // names them (the catalog's name is free), and they would block the move.
    // (On a file system that ignores case the target may be the source.)
    struct stat at {};
    if (::lstat(target.c_str(), &at) == 0 && (at.st_dev != st.st_dev || at.st_ino != st.st_ino)) {
      ::unlink(target.c_str());
    }
    moves.emplace_back(std::move(source), std::move(target));
  }
  return moves;
}

void TkxCatCatalog::MoveToFolder(TkxCatFolder& folder) {
  const std::string destDir = folder.GetNativePath();
  if (SameDirectory(CatalogPathToNative(Context().dataDir, ParentPath()), destDir)) return;
  CatalogsLeaving(GetNativePath());
  std::vector<std::string> files = ExistingFiles(kCatalogExtensions, kCatalogFileCount);
  std::string base = FreeBaseName(
      DirectoryNames(destDir), Name(),
      std::vector<std::string>(std::begin(kCatalogExtensions), std::end(kCatalogExtensions)));
  IkxFileOperations& ops = FileOps(Context());
  std::vector<std::pair<std::string, std::string>> moves;
  for (const std::string& source : files) {
    moves.emplace_back(source, destDir + "/" + base + ExtractFileExt(source));
  }
  for (auto& move : SegmentFilesTo(destDir + "/" + base)) moves.push_back(std::move(move));
  std::vector<std::pair<std::string, std::string>> moved;
  for (const auto& [source, target] : moves) {
    if (!ops.MoveFile(source, target)) {
      // Put back what already went, so the catalog stays whole where it was.
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) ops.MoveFile(it->second, it->first);
      throw EkxError("Unable to move " + source + " to " + destDir);
    }
    moved.emplace_back(source, target);
  }
}

void TkxCatCatalog::RenameOnDisk(const std::string& newName) {
  CheckNewName(*this, newName, "catalog");
  if (newName == Name()) return;
  const std::string parent = CatalogPathToNative(Context().dataDir, ParentPath());
  for (const std::string& n : DirectoryNames(parent)) {
    const bool mine = SameTextAscii(RemoveFileExt(n), Name());
    if (!mine && SameTextAscii(n, newName)) NameTaken(ParentPath(), newName);
    for (const char* ext : kCatalogExtensions) {
      if (!mine && SameTextAscii(n, newName + ext)) NameTaken(ParentPath(), newName);
    }
  }
  CatalogsLeaving(GetNativePath());
  std::vector<std::pair<std::string, std::string>> renames;
  for (const std::string& source : ExistingFiles(kCatalogExtensions, kCatalogFileCount)) {
    renames.emplace_back(source, parent + "/" + newName + ExtractFileExt(source));
  }
  for (auto& rename : SegmentFilesTo(parent + "/" + newName)) renames.push_back(std::move(rename));
  std::vector<std::pair<std::string, std::string>> renamed;
  for (const auto& [source, target] : renames) {
    // A new name that differs in case only goes through a free name first.
    const std::string step = SameTextAscii(newName, Name()) ? target + ".renaming" : target;
    if (!RenameNoReplace(source, step) || (step != target && !RenameNoReplace(step, target))) {
      const int e = errno;
      if (step != target) RenameNoReplace(step, source);
      for (auto it = renamed.rbegin(); it != renamed.rend(); ++it) {
        RenameNoReplace(it->second, it->first);
      }
      throw EkxError("Unable to rename " + source + " to " + newName + ": " + std::strerror(e));
    }
    renamed.emplace_back(source, target);
  }
  // The hidden writer-lock file is made again under the new name when needed.
  ::unlink(TkxCatalogFiles::Of(GetNativePath()).Lock.c_str());
}

// ---- Free functions ---------------------------------------------------------

TkxMedia* FindMediaByName(TkxCatalog& node, const std::string& name) {
  int count = node.GetMediaCount();
  for (int i = 0; i < count; ++i) {
    TkxMedia* media = node.GetMedia(i);
    if (media != nullptr && media->Name == name) return media;
  }
  return nullptr;
}

void CreateCatalogFolder(const std::string& dataDir, const std::string& pathName) {
  std::string native = CatalogPathToNative(dataDir, pathName);
  std::error_code ec;
  std::filesystem::create_directories(native, ec);
  if (ec) throw EInOutError(ec.value(), native);
  if (!DirectoryExists(native)) throw EInOutError(ENOTDIR, native);
  WriteFileAtomically(native + "/" + kCatFolderMarker, "[CatFolder]\r\nCatFolder=\r\n");
}

// ---- TkxActiveCatalogSource ---------------------------------------------------

void TkxActiveCatalogSource::SetActiveCatalog(TkxCatalog& node) {
  std::string pathName = node.GetPathName();
  std::string native = CatalogPathToNative(dataDir_, pathName);
  active_ = &node;
  activePath_ = pathName;
  for (IkxCatalogClient* client : clients_) client->SetBaseName(native);
}

std::string TkxActiveCatalogSource::GetPathName() const {
  if (active_ == nullptr) {
    throw EkxError(std::string("ActiveCatalog no set\r\n") + ClassName() + ".GetPathName");
  }
  return activePath_;
}

}  // namespace dorv
