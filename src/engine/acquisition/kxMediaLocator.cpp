#include "engine/acquisition/kxMediaLocator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxMediaFolders.h"
#include "engine/store/kxNames.h"

namespace dorv {

namespace {

enum class Found { None, Folder, Other };

Found KindAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Found::None;
  return S_ISDIR(st.st_mode) ? Found::Folder : Found::Other;
}

bool Fits(Found found, TkxEntryKind kind) {
  switch (kind) {
    case TkxEntryKind::File:
      return found == Found::Other;
    case TkxEntryKind::Folder:
      return found == Found::Folder;
    case TkxEntryKind::Either:
      return found != Found::None;
  }
  return false;
}

// A component a catalog may name: anything else would climb or jump out of
// the folder it is looked up in.
bool UsableComponent(std::string_view c) {
  return !c.empty() && c != "." && c != ".." && c.find('/') == std::string_view::npos &&
         c.find('\0') == std::string_view::npos;
}

std::vector<std::string> Components(std::string_view entryPath) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= entryPath.size() && !entryPath.empty()) {
    size_t end = entryPath.find('\\', start);
    if (end == std::string_view::npos) end = entryPath.size();
    parts.emplace_back(entryPath.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() != '/' ? folder + '/' + name : folder + name;
}

// The names in folder whose recorded form is `recorded` (other than the
// name itself), in byte order.
std::vector<std::string> NamesRecordedAs(const std::string& folder, const std::string& recorded) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == recorded) continue;
    if (SafeCatalogName(name) == recorded) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The real path of one component below folder that is of the wanted kind;
// empty when there is none.
std::string FindComponent(const std::string& folder, const std::string& recorded,
                          TkxEntryKind kind) {
  if (!UsableComponent(recorded)) return {};
  // A name catalogued on Windows (Windows-1252) is mounted on Linux with its
  // UTF-8 spelling: the stored bytes first, then that (kxNames.h).
  for (const std::string& spelling : NameSpellings(recorded)) {
    const std::string exact = Join(folder, spelling);
    if (Fits(KindAt(exact), kind)) return exact;
  }
  for (const std::string& name : NamesRecordedAs(folder, recorded)) {
    const std::string path = Join(folder, name);
    if (Fits(KindAt(path), kind)) return path;
  }
  return {};
}

}  // namespace

TkxEntryLocation LocateEntryOnVolume(const std::string& mountPoint, std::string_view entryPath,
                                     TkxEntryKind kind) {
  TkxEntryLocation location;
  location.MountPoint = mountPoint;
  location.MediaRoot = mountPoint;
  const std::vector<std::string> parts = Components(entryPath);
  std::string path = mountPoint;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::string next = FindComponent(path, parts[i], last ? kind : TkxEntryKind::Folder);
    if (next.empty() && !last) {
      // The catalog lists an archive's entries below the archive as if it
      // were a folder: a file standing where a folder is asked for holds them.
      if (std::string file = FindComponent(path, parts[i], TkxEntryKind::File); !file.empty()) {
        location.State = TkxEntryState::InArchive;
        location.RealPath = std::move(file);
        for (size_t j = i + 1; j < parts.size(); ++j) {
          location.InnerPath += (j > i + 1 ? "/" : "") + parts[j];
        }
        return location;
      }
    }
    if (next.empty()) {
      // Told as it was catalogued, separators and all.
      if (path.ends_with('/')) path.pop_back();
      for (size_t j = i; j < parts.size(); ++j) path += '/' + parts[j];
      location.State = TkxEntryState::Changed;
      location.RealPath = path;
      return location;
    }
    path = std::move(next);
  }
  // The root itself: the mount point is a folder by definition, but it may
  // have gone since the volume was listed.
  const bool ok = !parts.empty() || Fits(KindAt(path), kind);
  location.State = ok ? TkxEntryState::Found : TkxEntryState::Changed;
  location.RealPath = path;
  return location;
}

TkxEntryLocation LocateEntry(const MediaRecord& record, const std::string& folder,
                             std::string_view entryPath, TkxEntryKind kind,
                             const TkxVolumeRoot& volumes) {
  std::string mountPoint, mediaRoot;
  if (!FindMediaRoot(record.SerialNumber, folder, mountPoint, mediaRoot, volumes)) return {};
  bool usable = true;
  for (size_t start = 0; !folder.empty() && start <= folder.size();) {
    size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    usable = usable && UsableComponent(std::string_view(folder).substr(start, end - start));
    start = end + 1;
  }
  // A damaged side file never leads outside the volume either.
  if (!usable) mediaRoot.clear();
  if (mediaRoot.empty()) {
    // No mount of the volume shows the folder: told as it was catalogued.
    TkxEntryLocation location;
    location.State = TkxEntryState::Changed;
    location.MountPoint = mountPoint;
    location.MediaRoot = (mountPoint == "/" ? "" : mountPoint) + "/" + folder;
    location.RealPath = location.MediaRoot;
    for (const std::string& part : Components(entryPath)) location.RealPath += '/' + part;
    return location;
  }
  TkxEntryLocation location = LocateEntryOnVolume(mediaRoot, entryPath, kind);
  location.MountPoint = mountPoint;
  return location;
}

TkxEntryLocation LocateEntry(const MediaRecord& record, std::string_view entryPath,
                             TkxEntryKind kind, const TkxVolumeRoot& volumes) {
  return LocateEntry(record, std::string(), entryPath, kind, volumes);
}

TkxEntryLocation LocateCatalogEntry(const std::string& basePath, const MediaRecord& record,
                                    std::string_view entryPath, TkxEntryKind kind,
                                    const TkxVolumeRoot& volumes) {
  return LocateEntry(record, MediaFolderOf(basePath, record), entryPath, kind, volumes);
}

}  // namespace dorv
