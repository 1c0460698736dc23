// The file-system seam, and the one I/O unit built on it: every write that
// replaces or extends a catalog, the settings or the sub-types file, and the
// reads the writers make of the files they build on.
//
// The engine goes through IkxFileSystem so that tests can inject failures
// (ENOSPC part-way through a write, a rename that fails, a read that fails
// with EIO or comes back short) and check that no catalog is ever left
// half-written and every failure gives a clear error. The real
// implementation is plain POSIX. A fake derives from TkxPassThroughFileSystem
// and overrides only the calls it breaks.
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
  virtual ssize_t Read(int fd, void* data, size_t size) = 0;
  virtual ssize_t PRead(int fd, void* data, size_t size, off_t offset) = 0;
  // flock(2), for the writer lock (kxCatalogFiles.h); a network file system
  // without a lock service fails it with ENOLCK.
  virtual int Flock(int fd, int operation);
};

// The process-wide real file system (stateless).
IkxFileSystem& RealFileSystem();

// Forwards every call to another file system (the real one unless told).
class TkxPassThroughFileSystem : public IkxFileSystem {
 public:
  explicit TkxPassThroughFileSystem(IkxFileSystem& inner = RealFileSystem()) : inner_(inner) {}
  int Open(const std::string& path, int flags, mode_t mode) override {
    return inner_.Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    return inner_.Write(fd, data, size);
  }
  ssize_t PWrite(int fd, const void* data, size_t size, off_t offset) override {
    return inner_.PWrite(fd, data, size, offset);
  }
  int Fsync(int fd) override { return inner_.Fsync(fd); }
  int Close(int fd) override { return inner_.Close(fd); }
  int Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  int Unlink(const std::string& path) override { return inner_.Unlink(path); }
  int Truncate(int fd, off_t size) override { return inner_.Truncate(fd, size); }
  ssize_t Read(int fd, void* data, size_t size) override { return inner_.Read(fd, data, size); }
  ssize_t PRead(int fd, void* data, size_t size, off_t offset) override {
    return inner_.PRead(fd, data, size, offset);
  }
  int Flock(int fd, int operation) override { return inner_.Flock(fd, operation); }

 protected:
  IkxFileSystem& inner_;
};

// An open descriptor, closed (through the file system that opened it) when
// it goes out of scope; -1 holds none. Move-only: one owner at a time.
class TkxFd {
 public:
  TkxFd() = default;
  explicit TkxFd(int fd, IkxFileSystem& fs = RealFileSystem()) : fd_(fd), fs_(&fs) {}
  ~TkxFd() { Close(); }
  TkxFd(TkxFd&& other) noexcept : fd_(other.fd_), fs_(other.fs_) { other.fd_ = -1; }
  TkxFd& operator=(TkxFd&& other) noexcept;
  TkxFd(const TkxFd&) = delete;
  TkxFd& operator=(const TkxFd&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and returns what close returned (0 when none was open), for
  // writers that must know that their data reached the file.
  int Close();

 private:
  int fd_ = -1;
  IkxFileSystem* fs_ = &RealFileSystem();
};

// path opened through fs; the result holds -1 (errno set) when it fails. An
// open for reading only never waits (a FIFO in a file's place): it is made
// with O_NONBLOCK, which is then cleared.
TkxFd OpenFile(const std::string& path, int flags, IkxFileSystem& fs = RealFileSystem(),
               mode_t mode = 0);
// Raises EInOutError unless fd is a regular file: EISDIR for a folder, and
// "Not a plain file, ...: <path>" for a FIFO, a device or a socket.
void CheckPlainFile(int fd, const std::string& path);
// The same for the file at path, when there is one.
void CheckPlainFile(const std::string& path);
// path opened for reading through fs, a regular file (CheckPlainFile);
// raises EInOutError naming path when it cannot be opened.
TkxFd OpenForReading(const std::string& path, IkxFileSystem& fs = RealFileSystem());

// The one read loop: up to size bytes at offset (at the current position
// when offset is negative), retrying interrupted and short reads until size
// bytes are in or the file ends. Returns how many bytes were read (fewer than
// size only at the end of the file); raises EInOutError naming path on a
// failed read.
size_t ReadFully(IkxFileSystem& fs, int fd, void* data, size_t size, off_t offset,
                 const std::string& path);
// The same, where fewer than size bytes mean the file is shorter than its
// reader was told: raises EInOutError (EIO) naming path.
void ReadExactly(IkxFileSystem& fs, int fd, void* data, size_t size, off_t offset,
                 const std::string& path);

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
// One file open for reading through fs, read by offset. Raises EInOutError
// naming the file when it cannot be opened or read.
class TkxFileReader {
 public:
  explicit TkxFileReader(const std::string& path, IkxFileSystem& fs = RealFileSystem());
  // The size when the file was opened.
  int64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }
  // Up to count bytes from offset (fewer at the end of the file).
  std::string Read(int64_t offset, size_t count) const;
  // Exactly count bytes from offset: a file that ends before is an error.
  std::string ReadExactly(int64_t offset, size_t count) const;
  // The byte at offset, or -1 at or past the end of the file.
  int ByteAt(int64_t offset) const;

 private:
  std::string path_;
  IkxFileSystem& fs_;
  TkxFd fd_;
  int64_t size_ = 0;
};

// Reads a whole file through fs; raises EInOutError when it cannot be read.
std::string ReadWholeFile(const std::string& path, IkxFileSystem& fs = RealFileSystem());

}  // namespace dorv
