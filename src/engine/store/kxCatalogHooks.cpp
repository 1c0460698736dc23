#include "engine/store/kxCatalogHooks.h"

#include <mutex>
#include <utility>

namespace dorv {

namespace {

class THookSlot {
 public:
  void Set(TkxCatalogHook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
  }
  void Call(const std::string& path) {
    TkxCatalogHook hook;
    {
      // Called outside the lock: a hook may wait for work that itself
      // commits a change and calls the hook.
      std::lock_guard<std::mutex> lock(mutex_);
      hook = hook_;
    }
    if (hook) hook(path);
  }

 private:
  std::mutex mutex_;
  TkxCatalogHook hook_;
};

THookSlot& Committed() {
  static THookSlot slot;
  return slot;
}

THookSlot& Leaving() {
  static THookSlot slot;
  return slot;
}

}  // namespace

void SetCatalogCommittedHook(TkxCatalogHook hook) { Committed().Set(std::move(hook)); }

void CatalogCommitted(const std::string& basePath) { Committed().Call(basePath); }

void SetCatalogsLeavingHook(TkxCatalogHook hook) { Leaving().Set(std::move(hook)); }

void CatalogsLeaving(const std::string& path) { Leaving().Call(path); }

}  // namespace dorv
