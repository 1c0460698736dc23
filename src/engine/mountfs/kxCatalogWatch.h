// Wakes a callback whenever a catalog folder may have changed: inotify on
// the folders the mount shows, and a look every second besides (a catalog
// on a network share changed by another machine sends no event).
//
// The callback runs on the watch's own thread and returns the folders to
// watch from then on; events that arrive while it runs wake it once more.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace dorv {

class TkxCatalogWatch {
 public:
  using TOnChange = std::function<std::vector<std::string>()>;
  // Starts watching folders; onChange is called after every burst of events
  // and once a second.
  TkxCatalogWatch(std::vector<std::string> folders, TOnChange onChange);
  // Stops the thread and waits for it.
  ~TkxCatalogWatch();
  TkxCatalogWatch(const TkxCatalogWatch&) = delete;
  TkxCatalogWatch& operator=(const TkxCatalogWatch&) = delete;

 private:
  void Run(std::vector<std::string> folders);
  void Watch(const std::vector<std::string>& folders);
  TOnChange onChange_;
  int inotify_ = -1;
  int stop_[2] = {-1, -1};
  std::vector<int> watches_;
  std::thread thread_;
};

}  // namespace dorv
