/*
 * Runs an ordinary media update only if the media's record is still the one found earlier, and
 * guards the walk against its volume disappearing. The caller's progress is wrapped in an object
 * that compares the root's device number at every cancel poll and asks for a cancel when it
 * differs. The resulting ECancelUpdate is then told apart from a user's cancel by asking the
 * wrapper whether the volume was gone.
 */
#include "engine/watch/kxKnownMediaUpdate.h"

#include <sys/stat.h>

#include <atomic>
#include <string>

#include "engine/store/kxErrors.h"
#include "engine/store/kxMediaBase.h"

namespace dorv {

namespace {

// Passes everything on, and cancels the walk once the media's root is no
// longer on the file system it was on when the walk began.
class TVolumeKeptProgress final : public IkxScanProgress {
 public:
  // root_ is declared before device_ and so is initialised first; DeviceOf(root_) depends on that
  // order.
  TVolumeKeptProgress(IkxScanProgress* inner, std::string root)
      : inner_(inner), root_(std::move(root)), device_(DeviceOf(root_)) {}
  void ShowProgress(const TkxScanLabels& labels) override {
    if (inner_ != nullptr) inner_->ShowProgress(labels);
  }
  // Once set, gone_ stays set, even if the volume comes back, and ClearCancel does not reset it. A
  // root that could not be examined at the start has device 0 and cancels at the first poll.
  bool CancelRequested() override {
    if (device_ == 0 || DeviceOf(root_) != device_) gone_ = true;
    return gone_ || (inner_ != nullptr && inner_->CancelRequested());
  }
  void ClearCancel() override {
    if (inner_ != nullptr) inner_->ClearCancel();
  }
  // With the volume gone the answer is yes without asking, so the user cannot choose to go on with
  // the walk.
  bool ConfirmCancel(const std::string& question) override {
    return gone_ || inner_ == nullptr || inner_->ConfirmCancel(question);
  }
  bool Gone() const { return gone_; }

 private:
  // 0 stands for a failed stat, which then compares as a different device.
  static dev_t DeviceOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
  }
  IkxScanProgress* inner_;
  std::string root_;
  dev_t device_;
  std::atomic<bool> gone_{false};
};

// Comparing the name alone would miss a media that was updated or added again under it; the date
// and the catalog range are compared as well.
bool SameRecord(const MediaRecord& a, const MediaRecord& b) {
  return a.Name == b.Name && a.SerialNumber == b.SerialNumber && a.DateAdded == b.DateAdded &&
         a.CatStart == b.CatStart && a.CatEnd == b.CatEnd && a.Deleted == b.Deleted;
}

}  // namespace

std::optional<TkxUpdateResult> UpdateKnownMedia(TkxMediaUpdater& updater, TkxMediaBase& mediaBase,
                                                const TkxKnownMedia& media,
                                                IkxScanProgress* progress,
                                                const TkxVolumeRoot& root) {
  mediaBase.SetBaseName(media.BasePath);
  const int32_t index = mediaBase.IndexOfName(media.Record.Name);
  if (index < 0 || !SameRecord(mediaBase.ReadRecord(index), media.Record)) return std::nullopt;
  TkxUpdateRequest request;
  request.MediaName = media.Record.Name;
  request.RootPath = media.MediaRoot;
  request.Volumes = root;
  TVolumeKeptProgress watching(progress, media.MediaRoot);
  try {
    return updater.UpdateMedia(media.BasePath, request, &watching);
  } catch (const ECancelUpdate&) {
    // A cancel the user asked for keeps its own exception type.
    if (!watching.Gone()) throw;
    throw EkxError("The volume of media " + media.Record.Name + " was unmounted from " +
                   media.MountPoint + " during its update. The catalog was not changed.");
  }
}

}  // namespace dorv
