#define FUSE_USE_VERSION 34
#include "mountfuse/kxFuseMount.h"

#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/mountfs/kxArchiveEntryReader.h"
#include "engine/mountfs/kxCatalogWatch.h"
#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

// The kernel keeps names and attributes this long: every change the tree
// finds is sent to it at once (Invalidate), so only an unchanged catalog is
// served from its caches.
constexpr double kCacheSeconds = 24 * 3600.0;

struct TServer {
  TkxMountTree* tree = nullptr;
  struct fuse_session* session = nullptr;
  std::function<void(const std::string&)> log;
  bool noOpenDir = false;
};

// An open file: the real one, or an entry inside an archive.
struct THandle {
  int fd = -1;
  std::unique_ptr<TkxArchiveEntryReader> archive;
  ~THandle() {
    if (fd >= 0) ::close(fd);
  }
};

TServer& Server(fuse_req_t req) { return *static_cast<TServer*>(fuse_req_userdata(req)); }

struct stat StatOf(const TkxNodeAttr& a) {
  struct stat st {};
  st.st_ino = a.Node;
  st.st_mode = a.Folder ? (S_IFDIR | 0555) : (S_IFREG | 0444);
  // 1 tells find and fts that the count of sub-folders is not known.
  st.st_nlink = 1;
  st.st_uid = ::getuid();
  st.st_gid = ::getgid();
  st.st_size = a.Size;
  st.st_blksize = 4096;
  st.st_blocks = a.Folder ? 0 : (a.Size + 511) / 512;
  st.st_mtim.tv_sec = a.MTime;
  st.st_atim = st.st_mtim;
  st.st_ctim = st.st_mtim;
  return st;
}

fuse_entry_param EntryOf(const TkxNodeAttr& a) {
  fuse_entry_param e{};
  e.ino = a.Node;
  e.attr = StatOf(a);
  e.attr_timeout = kCacheSeconds;
  e.entry_timeout = kCacheSeconds;
  return e;
}

void OnInit(void* userdata, struct fuse_conn_info* conn) {
  // Listings always carry their attributes: find and ls -l then cost one
  // request per listing, not one per name.
  if ((conn->capable & FUSE_CAP_READDIRPLUS) != 0) conn->want |= FUSE_CAP_READDIRPLUS;
  conn->want &= ~unsigned(FUSE_CAP_READDIRPLUS_AUTO);
  if ((conn->capable & FUSE_CAP_SPLICE_WRITE) != 0) conn->want |= FUSE_CAP_SPLICE_WRITE;
  // A folder opened without asking the server keeps its cached listing
  // all the same (the kernel caches them then too): a warm find over an
  // unchanged catalog sends nothing here at all.
  if ((conn->capable & FUSE_CAP_NO_OPENDIR_SUPPORT) != 0) {
    conn->want |= FUSE_CAP_NO_OPENDIR_SUPPORT;
    static_cast<TServer*>(userdata)->noOpenDir = true;
  }
}

void OnLookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  TkxNodeAttr a;
  if (const int e = Server(req).tree->Lookup(parent, name, a)) {
    fuse_reply_err(req, e);
    return;
  }
  const fuse_entry_param entry = EntryOf(a);
  fuse_reply_entry(req, &entry);
}

void OnGetAttr(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info*) {
  TkxNodeAttr a;
  if (const int e = Server(req).tree->GetAttr(ino, a)) {
    fuse_reply_err(req, e);
    return;
  }
  const struct stat st = StatOf(a);
  fuse_reply_attr(req, &st, kCacheSeconds);
}

void OnOpenDir(fuse_req_t req, fuse_ino_t, struct fuse_file_info* fi) {
  if (Server(req).noOpenDir) {
    // Then the kernel opens folders without asking, and never again.
    fuse_reply_err(req, ENOSYS);
    return;
  }
  // The kernel opens only what the tree called a folder, and keeps its
  // listings until told of a change.
  fi->cache_readdir = 1;
  fi->keep_cache = 1;
  fuse_reply_open(req, fi);
}

void ReadDir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, bool plus) {
  std::vector<char> buffer(size);
  size_t used = 0;
  const int e = Server(req).tree->ReadDir(ino, uint64_t(off), [&](const TkxDirEntry& d) {
    size_t need;
    if (plus) {
      const fuse_entry_param entry = EntryOf(d.Attr);
      need = fuse_add_direntry_plus(req, buffer.data() + used, size - used, d.Name.c_str(), &entry,
                                    off_t(d.Cookie));
    } else {
      const struct stat st = StatOf(d.Attr);
      need = fuse_add_direntry(req, buffer.data() + used, size - used, d.Name.c_str(), &st,
                               off_t(d.Cookie));
    }
    if (need > size - used) return false;
    used += need;
    return true;
  });
  if (e != 0 && used == 0) {
    fuse_reply_err(req, e);
    return;
  }
  fuse_reply_buf(req, buffer.data(), used);
}

void OnReadDir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, struct fuse_file_info*) {
  ReadDir(req, ino, size, off, false);
}

void OnReadDirPlus(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, struct fuse_file_info*) {
  ReadDir(req, ino, size, off, true);
}

void OnOpen(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info* fi) {
  TServer& server = Server(req);
  if ((fi->flags & O_ACCMODE) != O_RDONLY || (fi->flags & O_TRUNC) != 0) {
    fuse_reply_err(req, EROFS);
    return;
  }
  TkxReadTarget target;
  if (const int e = server.tree->Locate(ino, target)) {
    fuse_reply_err(req, e);
    return;
  }
  auto handle = std::make_unique<THandle>();
  if (target.Inner.empty()) {
    handle->fd = ::open(target.RealPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle->fd < 0) {
      const int e = errno;
      if (server.log) server.log(target.RealPath + ": " + std::strerror(e));
      fuse_reply_err(req, EIO);
      return;
    }
  } else {
    try {
      handle->archive =
          std::make_unique<TkxArchiveEntryReader>(target.RealPath, target.Inner, target.Size);
    } catch (const std::exception& e) {
      if (server.log) server.log(e.what());
      fuse_reply_err(req, EIO);
      return;
    }
  }
  // A node's bytes never change: a changed catalog gives new node numbers.
  fi->keep_cache = 1;
  fi->fh = reinterpret_cast<uint64_t>(handle.release());
  if (fuse_reply_open(req, fi) == -ENOENT) delete reinterpret_cast<THandle*>(fi->fh);
}

void OnRead(fuse_req_t req, fuse_ino_t, size_t size, off_t off, struct fuse_file_info* fi) {
  THandle& handle = *reinterpret_cast<THandle*>(fi->fh);
  if (handle.fd >= 0) {
    struct fuse_bufvec data = FUSE_BUFVEC_INIT(size);
    data.buf[0].flags = fuse_buf_flags(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
    data.buf[0].fd = handle.fd;
    data.buf[0].pos = off;
    fuse_reply_data(req, &data, FUSE_BUF_SPLICE_MOVE);
    return;
  }
  std::vector<char> buffer(size);
  try {
    const size_t got = handle.archive->Read(off, buffer.data(), size);
    fuse_reply_buf(req, buffer.data(), got);
  } catch (const std::exception& e) {
    if (Server(req).log) Server(req).log(e.what());
    fuse_reply_err(req, EIO);
  }
}

void OnRelease(fuse_req_t req, fuse_ino_t, struct fuse_file_info* fi) {
  delete reinterpret_cast<THandle*>(fi->fh);
  fuse_reply_err(req, 0);
}

void OnGetXattr(fuse_req_t req, fuse_ino_t ino, const char* name, size_t size) {
  TkxFacts facts;
  if (const int e = Server(req).tree->Facts(ino, facts)) {
    fuse_reply_err(req, e);
    return;
  }
  for (const auto& [key, value] : facts) {
    if (key != name) continue;
    if (size == 0) {
      fuse_reply_xattr(req, value.size());
    } else if (size < value.size()) {
      fuse_reply_err(req, ERANGE);
    } else {
      fuse_reply_buf(req, value.data(), value.size());
    }
    return;
  }
  fuse_reply_err(req, ENODATA);
}

void OnListXattr(fuse_req_t req, fuse_ino_t ino, size_t size) {
  TkxFacts facts;
  if (const int e = Server(req).tree->Facts(ino, facts)) {
    fuse_reply_err(req, e);
    return;
  }
  std::string names;
  for (const auto& fact : facts) {
    names += fact.first;
    names += '\0';
  }
  if (size == 0) {
    fuse_reply_xattr(req, names.size());
  } else if (size < names.size()) {
    fuse_reply_err(req, ERANGE);
  } else {
    fuse_reply_buf(req, names.data(), names.size());
  }
}

// Everything that would change the tree. The mount is read-only, so the
// kernel refuses most of these itself; these answer whatever reaches here.
void RefuseSetAttr(fuse_req_t req, fuse_ino_t, struct stat*, int, struct fuse_file_info*) {
  fuse_reply_err(req, EROFS);
}
void RefuseMknod(fuse_req_t req, fuse_ino_t, const char*, mode_t, dev_t) {
  fuse_reply_err(req, EROFS);
}
void RefuseMkdir(fuse_req_t req, fuse_ino_t, const char*, mode_t) { fuse_reply_err(req, EROFS); }
void RefuseName(fuse_req_t req, fuse_ino_t, const char*) { fuse_reply_err(req, EROFS); }
void RefuseSymlink(fuse_req_t req, const char*, fuse_ino_t, const char*) {
  fuse_reply_err(req, EROFS);
}
void RefuseRename(fuse_req_t req, fuse_ino_t, const char*, fuse_ino_t, const char*, unsigned int) {
  fuse_reply_err(req, EROFS);
}
void RefuseLink(fuse_req_t req, fuse_ino_t, fuse_ino_t, const char*) { fuse_reply_err(req, EROFS); }
void RefuseWrite(fuse_req_t req, fuse_ino_t, const char*, size_t, off_t, struct fuse_file_info*) {
  fuse_reply_err(req, EROFS);
}
void RefuseSetXattr(fuse_req_t req, fuse_ino_t, const char*, const char*, size_t, int) {
  fuse_reply_err(req, EROFS);
}
void RefuseCreate(fuse_req_t req, fuse_ino_t, const char*, mode_t, struct fuse_file_info*) {
  fuse_reply_err(req, EROFS);
}

fuse_lowlevel_ops Operations() {
  fuse_lowlevel_ops ops{};
  ops.init = OnInit;
  ops.lookup = OnLookup;
  ops.getattr = OnGetAttr;
  ops.opendir = OnOpenDir;
  ops.readdir = OnReadDir;
  ops.readdirplus = OnReadDirPlus;
  ops.open = OnOpen;
  ops.read = OnRead;
  ops.release = OnRelease;
  ops.getxattr = OnGetXattr;
  ops.listxattr = OnListXattr;
  ops.setattr = RefuseSetAttr;
  ops.mknod = RefuseMknod;
  ops.mkdir = RefuseMkdir;
  ops.unlink = RefuseName;
  ops.rmdir = RefuseName;
  ops.removexattr = RefuseName;
  ops.symlink = RefuseSymlink;
  ops.rename = RefuseRename;
  ops.link = RefuseLink;
  ops.write = RefuseWrite;
  ops.setxattr = RefuseSetXattr;
  ops.create = RefuseCreate;
  return ops;
}

// Tells the kernel what changed; a name or node it does not hold is no error.
void Invalidate(struct fuse_session* session, const std::vector<TkxInvalidation>& changes) {
  for (const TkxInvalidation& c : changes) {
    if (c.Name.empty()) {
      fuse_lowlevel_notify_inval_inode(session, c.Node, 0, 0);
    } else {
      fuse_lowlevel_notify_inval_entry(session, c.Node, c.Name.c_str(), c.Name.size());
    }
  }
}

}  // namespace

int ServeMountTree(TkxMountTree& tree, const TkxFuseOptions& options) {
  TServer server;
  server.tree = &tree;
  server.log = options.Log;
  const fuse_lowlevel_ops ops = Operations();
  std::vector<std::string> argStrings = {"dorv-cli", "-o", "ro,noatime,fsname=dorv,subtype=dorv"};
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  struct fuse_args args = FUSE_ARGS_INIT(int(argv.size()), argv.data());
  struct fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, &server);
  // The parser may have copied the arguments.
  fuse_opt_free_args(&args);
  if (session == nullptr) throw EkxError("Cannot start the file system");
  server.session = session;
  struct stat st {};
  if (::stat(options.MountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    fuse_session_destroy(session);
    throw EkxError("Not a folder: " + options.MountPoint);
  }
  if (fuse_session_mount(session, options.MountPoint.c_str()) != 0) {
    fuse_session_destroy(session);
    throw EkxError("Cannot mount at " + options.MountPoint +
                   " (is /dev/fuse there, and fusermount3 installed?)");
  }
  // The mount is in place: a script may use it as soon as this returns in
  // the parent.
  fuse_daemonize(options.Foreground ? 1 : 0);
  int status = 0;
  if (fuse_set_signal_handlers(session) != 0) status = 1;
  if (status == 0) {
    // The watch starts after going into the background: threads do not
    // survive the fork.
    TkxCatalogWatch watch(tree.WatchedFolders(), [&] {
      std::vector<TkxInvalidation> changes;
      try {
        changes = tree.Refresh();
      } catch (const std::exception& e) {
        if (server.log) server.log(e.what());
      }
      Invalidate(session, changes);
      return tree.WatchedFolders();
    });
    status = fuse_session_loop(session) < 0 ? 1 : 0;
  }
  fuse_remove_signal_handlers(session);
  fuse_session_unmount(session);
  fuse_session_destroy(session);
  return status;
}

}  // namespace dorv
