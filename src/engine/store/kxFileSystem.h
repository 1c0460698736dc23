// The file-system seam for every write that replaces or extends a catalog,
// the settings or the sub-types file.
//
// The engine writes through IkxFileSystem so that tests can inject failures
// (ENOSPC part-way through a write, a rename that fails) and check that no
// catalog is ever left half-written. The real implementation is plain POSIX.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace dorv {

class IkxFileSystem {
 public:
  virtual ~IkxFileSystem() = default;
  // Each returns what the POSIX call returns and leaves errno set on failure.
  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t Write(int fd, const void* data, size_t size) = 0;
  virtual ssize_t PWrite(int fd, const void* data, size_t size, off_t offset) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int Truncate(int fd, off_t size) = 0;
};

// The process-wide real file system (stateless).
IkxFileSystem& RealFileSystem();

// Writes all of data at the current position, retrying short writes;
// raises EInOutError naming path on failure.
void WriteAll(IkxFileSystem& fs, int fd, const void* data, size_t size, const std::string& path);

// A new file that replaces `target` only when Commit() succeeds.
//
// The data goes to a temporary file beside the target (same folder, so the
// rename is atomic), is flushed to disk, and is renamed over the target. A
// target that is a symbolic link stays a link: the file it points to is the
// one replaced (ReplacedPath), and the new file keeps the old one's mode. A
// crash or a failed write at any point leaves the target as it was; the
// destructor removes the temporary file of an uncommitted write.
class TkxAtomicFile {
 public:
  explicit TkxAtomicFile(const std::string& target, IkxFileSystem& fs = RealFileSystem());
  ~TkxAtomicFile();
  TkxAtomicFile(const TkxAtomicFile&) = delete;
  TkxAtomicFile& operator=(const TkxAtomicFile&) = delete;

  void Write(const void* data, size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  // Flushes, syncs, renames over the target and syncs the folder. Raises
  // EInOutError (and leaves the target untouched) on failure.
  void Commit();

 private:
  void FlushBuffer();

  IkxFileSystem& fs_;
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
  std::string buffer_;
};

// The file a replacement of path replaces: path itself, or the file a
// symbolic link at path points to (path when the link leads nowhere).
std::string ReplacedPath(const std::string& path);
// Gives the file at `to` the permission bits of the file at `from`; nothing
// when `from` does not exist.
void CopyModeOf(const std::string& from, const std::string& to);

// Replaces a whole file atomically with the given bytes.
void WriteFileAtomically(const std::string& target, const std::string& data,
                         IkxFileSystem& fs = RealFileSystem());
// True when anything (a link included) is at path.
bool PathExists(const std::string& path);
// Makes a rename or a new file in path's folder durable.
void SyncFolderOf(const std::string& path);
// Reads a whole file; raises EInOutError when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// An open descriptor, closed when it goes out of scope (-1: none).
class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd();
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace dorv
