/*
 * Implements file access over POSIX calls, with failures raised as EInOutError where callers must
 * not go on. Reads open through OpenFile, are checked to be plain files and run through the
 * ReadFully loop; whole-file replacement goes through TkxAtomicFile, which buffers into a
 * temporary file until Commit syncs, closes and renames it, in that order. Opening, reading,
 * writing and renaming use the IkxFileSystem passed in, while stat, mode changes, link resolution
 * and folder syncs call the system directly, so a substitute file system does not see those.
 */
#include "engine/store/kxFileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "engine/store/kxErrors.h"

namespace dorv {

// Has a body, unlike the other calls, so TkxRealFileSystem and any fake that does not override it
// take the real lock.
int IkxFileSystem::Flock(int fd, int operation) { return ::flock(fd, operation); }

namespace {

class TkxRealFileSystem final : public IkxFileSystem {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override {
    // O_CLOEXEC keeps the descriptor from leaking into a program started by exec.
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override { return ::write(fd, data, size); }
  ssize_t PWrite(int fd, const void* data, size_t size, off_t offset) override {
    return ::pwrite(fd, data, size, offset);
  }
  int Fsync(int fd) override { return ::fsync(fd); }
  int Close(int fd) override { return ::close(fd); }
  int Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  int Unlink(const std::string& path) override { return ::unlink(path.c_str()); }
  int Truncate(int fd, off_t size) override { return ::ftruncate(fd, size); }
  ssize_t Read(int fd, void* data, size_t size) override { return ::read(fd, data, size); }
  ssize_t PRead(int fd, void* data, size_t size, off_t offset) override {
    return ::pread(fd, data, size, offset);
  }
};

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened as
// a folder name.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

constexpr size_t kBufferSize = 1 << 20;

}  // namespace

IkxFileSystem& RealFileSystem() {
  static TkxRealFileSystem fs;
  return fs;
}

TkxFd& TkxFd::operator=(TkxFd&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the new one is taken, and its close result is
    // dropped; a writer that needs it calls Close() itself first.
    Close();
    fd_ = other.fd_;
    fs_ = other.fs_;
    other.fd_ = -1;
  }
  return *this;
}

int TkxFd::Close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  // Cleared before closing, so a later Close() or the destructor cannot close the same number
  // again after the system has given it to another file.
  fd_ = -1;
  return fs_->Close(fd);
}

TkxFd OpenFile(const std::string& path, int flags, IkxFileSystem& fs, mode_t mode) {
  // A FIFO put where a file should be would block an open for reading until
  // some writer came: opened without waiting, and a plain file then reads as
  // usual.
  const bool guard =
      (flags & O_ACCMODE) == O_RDONLY && (flags & (O_NONBLOCK | O_DIRECTORY | O_CREAT)) == 0;
  TkxFd fd(fs.Open(path, guard ? flags | O_NONBLOCK : flags, mode), fs);
  // A failed open skips this block, so errno still holds the reason when the caller looks at it.
  if (guard && fd.IsOpen()) {
    const int status = ::fcntl(fd.Get(), F_GETFL);
    if (status >= 0) ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK);
  }
  return fd;
}

namespace {

void RefuseUnlessPlain(const struct stat& st, const std::string& path) {
  if (S_ISREG(st.st_mode)) return;
  if (S_ISDIR(st.st_mode)) throw EInOutError(EISDIR, path);
  throw EInOutError(EINVAL, path, "Not a plain file, so it cannot be read: " + path);
}

}  // namespace

void CheckPlainFile(const std::string& path) {
  struct stat st {};
  // A path that stat cannot reach passes without error; the open that follows reports it.
  if (::stat(path.c_str(), &st) == 0) RefuseUnlessPlain(st, path);
}

void CheckPlainFile(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) RaiseLastOSError(path);
  RefuseUnlessPlain(st, path);
}

TkxFd OpenForReading(const std::string& path, IkxFileSystem& fs) {
  TkxFd fd = OpenFile(path, O_RDONLY, fs);
  if (!fd.IsOpen()) RaiseLastOSError(path);
  // Checked on the descriptor, not the path, so the file examined is the one that will be read
  // even if the path is replaced meanwhile. A throw here closes fd.
  CheckPlainFile(fd.Get(), path);
  return fd;
}

size_t ReadFully(IkxFileSystem& fs, int fd, void* data, size_t size, off_t offset,
                 const std::string& path) {
  char* p = static_cast<char*>(data);
  size_t done = 0;
  while (done < size) {
    // Read moves the descriptor's position, while PRead leaves it alone and needs the offset
    // advanced by hand: 100 bytes wanted at 40, with 30 delivered, next asks for 70 bytes at 70.
    const ssize_t n = offset < 0 ? fs.Read(fd, p + done, size - done)
                                 : fs.PRead(fd, p + done, size - done, offset + off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError(path);
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}

void ReadExactly(IkxFileSystem& fs, int fd, void* data, size_t size, off_t offset,
                 const std::string& path) {
  if (ReadFully(fs, fd, data, size, offset, path) != size) {
    throw EInOutError(EIO, path, "The file ended before its last read: " + path);
  }
}

void WriteAll(IkxFileSystem& fs, int fd, const void* data, size_t size, const std::string& path) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = fs.Write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError(path);
    }
    // A write that accepts nothing sets no errno and would repeat forever, so it is reported as a
    // full disk.
    if (n == 0) throw EInOutError(ENOSPC, path);
    p += n;
    size -= size_t(n);
  }
}

// Renaming over a symbolic link would replace the link itself, so its final target is returned
// instead. realpath allocates the result, which must be freed here.
std::string ReplacedPath(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result(real);
  std::free(real);
  return result;
}

void CopyModeOf(const std::string& from, const std::string& to) {
  struct stat st {};
  // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
  if (::stat(from.c_str(), &st) == 0) ::chmod(to.c_str(), st.st_mode & 07777);
}

TkxAtomicFile::TkxAtomicFile(const std::string& target, IkxFileSystem& fs)
    : fs_(fs), target_(ReplacedPath(target)) {
  // The temporary name is unique per process so two writers never share it.
  temp_ = target_ + ".tmp" + std::to_string(::getpid());
  // O_TRUNC empties a leftover file of the same name. Mode 0644, cut by the umask, is final only
  // when there is no old target to copy from.
  fd_ = fs_.Open(temp_, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd_ < 0) RaiseLastOSError(temp_);
  // Who may read or write the file is the user's choice, not the writer's.
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
  buffer_.reserve(kBufferSize);
}

TkxAtomicFile::~TkxAtomicFile() {
  if (fd_ >= 0) fs_.Close(fd_);
  // committed_ is set only after the rename, so a failure at any earlier step removes the
  // temporary file.
  if (!committed_) fs_.Unlink(temp_);
}

void TkxAtomicFile::FlushBuffer() {
  if (buffer_.empty()) return;
  WriteAll(fs_, fd_, buffer_.data(), buffer_.size(), temp_);
  buffer_.clear();
}

void TkxAtomicFile::Write(const void* data, size_t size) {
  // Buffered bytes must go out before a large block is written directly, or the order in the file
  // would change. With 1,000,000 bytes held, 100,000 more exceed 1,048,576: the old ones are
  // flushed and the new ones buffered.
  if (buffer_.size() + size > kBufferSize) FlushBuffer();
  if (size >= kBufferSize) {
    WriteAll(fs_, fd_, data, size, temp_);
    return;
  }
  buffer_.append(static_cast<const char*>(data), size);
}

void TkxAtomicFile::Commit() {
  FlushBuffer();
  // The data must be on disk before the rename; otherwise a crash could leave the target's name on
  // a file with missing contents.
  if (fs_.Fsync(fd_) != 0) RaiseLastOSError(temp_);
  int fd = fd_;
  fd_ = -1;
  if (fs_.Close(fd) != 0) RaiseLastOSError(temp_);
  if (fs_.Rename(temp_, target_) != 0) RaiseLastOSError(target_);
  committed_ = true;
  // The target is already replaced at this point, so a failed folder sync is not reported.
  SyncFolderOf(target_);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void SyncFolderOf(const std::string& path) {
  const TkxFd dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.IsOpen()) ::fsync(dir.Get());
}

void WriteFileAtomically(const std::string& target, const std::string& data, IkxFileSystem& fs) {
  TkxAtomicFile file(target, fs);
  file.Write(data);
  file.Commit();
}

TkxFileReader::TkxFileReader(const std::string& path, IkxFileSystem& fs)
    : path_(path), fs_(fs), fd_(OpenForReading(path, fs)) {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) RaiseLastOSError(path);
  size_ = st.st_size;
}

std::string TkxFileReader::Read(int64_t offset, size_t count) const {
  std::string out(count, '\0');
  out.resize(ReadFully(fs_, fd_.Get(), out.data(), count, off_t(offset), path_));
  return out;
}

std::string TkxFileReader::ReadExactly(int64_t offset, size_t count) const {
  std::string out(count, '\0');
  // The qualifier is needed because the member of the same name hides the free function.
  dorv::ReadExactly(fs_, fd_.Get(), out.data(), count, off_t(offset), path_);
  return out;
}

int TkxFileReader::ByteAt(int64_t offset) const {
  // b is unsigned, so a byte 0xFF returns 255 and is not mistaken for -1.
  unsigned char b = 0;
  return ReadFully(fs_, fd_.Get(), &b, 1, off_t(offset), path_) == 1 ? b : -1;
}

std::string ReadWholeFile(const std::string& path, IkxFileSystem& fs) {
  const TkxFd fd = OpenForReading(path, fs);
  std::string data;
  char buf[65536];
  // ReadFully comes back short only at the end of the file, so a short block ends the loop: 70,000
  // bytes arrive as 65,536 and 4,464. A file of exactly 65,536 takes a second read, which returns
  // 0.
  while (const size_t n = ReadFully(fs, fd.Get(), buf, sizeof buf, -1, path)) {
    data.append(buf, n);
    if (n < sizeof buf) break;
  }
  return data;
}

}  // namespace dorv
