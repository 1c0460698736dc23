#include "engine/watch/kxKnownMediaUpdate.h"

#include "engine/store/kxMediaBase.h"

namespace dorv {

namespace {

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
  return updater.UpdateMedia(media.BasePath, request, progress);
}

}  // namespace dorv
