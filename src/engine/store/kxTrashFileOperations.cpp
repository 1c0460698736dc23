/*
 * Moves an item into the trash folder by a rename, after writing a small text file that records
 * where it came from and when. DeleteFiles sets up the folders, claims a free name by creating the
 * info file, and only then renames the item. Each failure after the claim removes the info file
 * again, so no record stays behind for an item that was not moved. Plain moves and deletions for
 * good are handed to TkxPlainFileOperations.
 */
#include "engine/store/kxTrashFileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/store/kxErrors.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxFileSystem.h"

namespace dorv {

namespace {

// Normalizing is purely lexical: "." and ".." are folded away but symbolic links are not resolved,
// so the recorded path names the link and not its target. If the path cannot be made absolute it
// is used as given.
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// Missing parents are made too, and a folder that already exists is accepted; either way its mode
// is set to owner only.
void MakeFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec || !DirectoryExists(path)) {
    throw EkxError("The trash folder " + path + " cannot be set up: " + ec.message());
  }
  ::chmod(path.c_str(), 0700);
}

}  // namespace

std::string HomeTrashFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // The test for '/' also rejects an empty value, whose first byte is the terminating NUL.
  if (data != nullptr && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/share/Trash";
}

std::string TrashInfoText(const std::string& path, const std::string& deletionDate) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string encoded;
  // The bytes must be unsigned, as c >> 4 indexes kHex: a space (0x20) becomes "%20" and 0xC3
  // becomes "%C3".
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      encoded += char(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return "[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + deletionDate + "\n";
}

bool TkxTrashFileOperations::MoveFiles(const std::vector<std::string>& sources,
                                       const std::string& destFolder) {
  return TkxPlainFileOperations().MoveFiles(sources, destFolder);
}

bool TkxTrashFileOperations::DeleteFiles(const std::string& path, bool toTrash) {
  if (!toTrash) return TkxPlainFileOperations().DeleteFiles(path, false);
  const std::string trash = trashDir_.empty() ? HomeTrashFolder() : trashDir_;
  MakeFolder(trash);
  MakeFolder(trash + "/files");
  MakeFolder(trash + "/info");
  const std::string source = AbsolutePath(path);
  const std::string name = ExtractFileName(source);
  // The info file reserves the name: two deletions at once never take the same one.
  std::string chosen, info;
  // The first try takes the item's own name, later ones put " (2)", " (3)" and so on before the
  // extension.
  for (int i = 1;; ++i) {
    chosen =
        i == 1 ? name : RemoveFileExt(name) + " (" + std::to_string(i) + ")" + ExtractFileExt(name);
    info = trash + "/info/" + chosen + ".trashinfo";
    TkxFd file(::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.IsOpen()) {
      const std::string text = TrashInfoText(source, LocalNow());
      // A short write counts as a failure, and so does a failing close, which can be where a file
      // system first reports a write error.
      const bool written = ::write(file.Get(), text.data(), text.size()) == ssize_t(text.size());
      const bool closed = file.Close() == 0;
      if (!written || !closed) {
        ::unlink(info.c_str());
        throw EkxError("Unable to move " + path + " to the trash: the trash cannot be written");
      }
      if (::access((trash + "/files/" + chosen).c_str(), F_OK) == 0) {
        ::unlink(info.c_str());  // taken by an item whose info file went missing
        continue;
      }
      break;
    }
    // Only a name already in use leads to the next number; any other error would repeat for each
    // name and keep the loop running.
    if (errno != EEXIST) {
      throw EkxError("Unable to move " + path + " to the trash: " + std::string(strerror(errno)));
    }
  }
  if (!RenameNoReplace(source, trash + "/files/" + chosen)) {
    // Saved before the unlink, which may overwrite errno.
    const int e = errno;
    ::unlink(info.c_str());
    throw EkxError("Unable to move " + path + " to the trash" +
                   (e == EXDEV ? std::string(": it lies on another file system than ") + trash
                               : ": " + std::string(strerror(e))));
  }
  return true;
}

}  // namespace dorv
