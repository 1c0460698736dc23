#include "engine/store/kxFileQueries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "engine/store/kxErrors.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

int32_t FileSizeInBytes(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  if (!OpenFile(path, O_RDONLY).IsOpen()) RaiseLastOSError(path);
  return static_cast<int32_t>(st.st_size);
}

int64_t FileSize64(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_size;
}

bool CanOpenFile(const std::string& path) {
  if (path.empty()) return false;
  return OpenFile(path, O_RDONLY).IsOpen();
}

namespace {

// The names of a folder as last listed, with what tells whether it changed
// since: any entry added, removed or renamed moves its modification time.
struct TFolderListing {
  dev_t Device = 0;
  ino_t Inode = 0;
  struct timespec Modified {};
  std::vector<std::string> Names;
};

std::mutex folderListingsMutex;
std::map<std::string, TFolderListing> folderListings;
std::atomic<uint64_t> folderListingsRead{0};
// A few folders are looked into at a time (the catalogs' folders of one
// search); more are let go rather than kept for the whole run.
constexpr size_t kFolderListingsKept = 32;
constexpr time_t kSettledSeconds = 3;

// The names in folder, listed again only when it changed; false when it
// cannot be read.
bool FolderNames(const std::string& folder, std::vector<std::string>& names) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  {
    std::lock_guard<std::mutex> lock(folderListingsMutex);
    auto it = folderListings.find(folder);
    if (it != folderListings.end() && it->second.Device == st.st_dev &&
        it->second.Inode == st.st_ino && it->second.Modified.tv_sec == st.st_mtim.tv_sec &&
        it->second.Modified.tv_nsec == st.st_mtim.tv_nsec) {
      names = it->second.Names;
      return true;
    }
  }
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  ++folderListingsRead;
  TFolderListing listing{st.st_dev, st.st_ino, st.st_mtim, {}};
  while (struct dirent* e = ::readdir(dir)) listing.Names.emplace_back(e->d_name);
  ::closedir(dir);
  names = listing.Names;
  // A folder changed moments ago may change again within its time stamp's
  // resolution (two seconds on FAT) without the stamp moving: such a
  // listing is not kept.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec - st.st_mtim.tv_sec < kSettledSeconds) return true;
  std::lock_guard<std::mutex> lock(folderListingsMutex);
  if (folderListings.size() >= kFolderListingsKept) folderListings.clear();
  folderListings[folder] = std::move(listing);
  return true;
}

}  // namespace

uint64_t FolderListingsRead() { return folderListingsRead; }

std::string ExistingFileIgnoringCase(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
  size_t slash = path.rfind('/');
  std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<std::string> names;
  if (!FolderNames(folder, names)) return path;
  std::string best;
  for (const std::string& entry : names) {
    if (SameTextAscii(entry, name) && (best.empty() || CompareText(entry, best) < 0)) {
      best = entry;
    }
  }
  if (best.empty()) return path;
  return slash == std::string::npos ? best : path.substr(0, slash + 1) + best;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TStringList ListFiles(const std::string& folder, std::string_view mask) {
  TStringList names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden, "." and ".."
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    if (MatchesMask(name, mask)) names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), TextLess());
  return names;
}

}  // namespace dorv
