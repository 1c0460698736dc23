#include "engine/mountfs/kxCatalogWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace dorv {

namespace {

constexpr int kLookEveryMs = 1000;
// A change is a burst of events (a journal, three appends, a rename): the
// watch waits this long for the burst to end before it looks.
constexpr int kSettleMs = 20;
// ... but no longer than this, so an endless stream of events still shows.
constexpr int kSettleRounds = 10;
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                             IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

void Drain(int fd) {
  char buffer[16384];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

TkxCatalogWatch::TkxCatalogWatch(std::vector<std::string> folders, TOnChange onChange)
    : onChange_(std::move(onChange)) {
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (::pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0) stop_[0] = stop_[1] = -1;
  thread_ = std::thread(&TkxCatalogWatch::Run, this, std::move(folders));
}

TkxCatalogWatch::~TkxCatalogWatch() {
  if (stop_[1] >= 0) {
    const char c = 1;
    (void)!::write(stop_[1], &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  if (inotify_ >= 0) ::close(inotify_);
  for (int fd : stop_) {
    if (fd >= 0) ::close(fd);
  }
}

void TkxCatalogWatch::Watch(const std::vector<std::string>& folders) {
  if (inotify_ < 0) return;
  for (int wd : watches_) ::inotify_rm_watch(inotify_, wd);
  watches_.clear();
  for (const std::string& folder : folders) {
    const int wd = ::inotify_add_watch(inotify_, folder.c_str(), kEvents);
    if (wd >= 0) watches_.push_back(wd);
  }
}

void TkxCatalogWatch::Run(std::vector<std::string> folders) {
  Watch(folders);
  std::vector<std::string> watched = folders;
  while (true) {
    struct pollfd fds[2] = {{stop_[0], POLLIN, 0}, {inotify_, POLLIN, 0}};
    const int n = ::poll(fds, inotify_ >= 0 ? 2 : 1, kLookEveryMs);
    if (n > 0 && (fds[0].revents & POLLIN) != 0) return;
    if (n > 0 && (fds[1].revents & POLLIN) != 0) {
      // Let the burst end, then look once.
      int rounds = 0;
      do {
        Drain(inotify_);
        fds[1].revents = 0;
      } while (++rounds<kSettleRounds&& ::poll(&fds[1], 1, kSettleMs)> 0);
    }
    std::vector<std::string> now = onChange_();
    if (now != watched) {
      Watch(now);
      watched = std::move(now);
    }
  }
}

}  // namespace dorv
