// Thumbnails of films through libffmpegthumbnailer: a frame a tenth of the
// way in (past the black of a title), scaled into kThumbnailSide pixels and
// encoded as JPEG by the library itself.
#include <libffmpegthumbnailer/videothumbnailerc.h>

#include <memory>

#include "engine/facts/kxThumbnails.h"
#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

// The library's quality scale runs 0 to 10; 7 gives a 256 px frame of about
// ten kilobytes.
constexpr int kVideoQuality = 7;

struct TThumbnailerFree {
  void operator()(video_thumbnailer* t) const { video_thumbnailer_destroy(t); }
};
struct TImageFree {
  void operator()(image_data* d) const { video_thumbnailer_destroy_image_data(d); }
};

}  // namespace

std::string MakeVideoThumbnail(const std::string& realPath) {
  std::unique_ptr<video_thumbnailer, TThumbnailerFree> thumbnailer(video_thumbnailer_create());
  std::unique_ptr<image_data, TImageFree> image(video_thumbnailer_create_image_data());
  if (!thumbnailer || !image) throw EkxError("no memory for the thumbnail of a film");
  video_thumbnailer_set_size(thumbnailer.get(), kThumbnailSide, kThumbnailSide);
  thumbnailer->thumbnail_image_type = Jpeg;
  thumbnailer->thumbnail_image_quality = kVideoQuality;
  thumbnailer->maintain_aspect_ratio = 1;
  thumbnailer->seek_percentage = 10;
  // No log callback: the library stays silent, and the failure is reported
  // by its return value.
  if (video_thumbnailer_generate_thumbnail_to_buffer(thumbnailer.get(), realPath.c_str(),
                                                     image.get()) != 0 ||
      image->image_data_ptr == nullptr || image->image_data_size <= 0) {
    throw EkxError("no frame of the film could be decoded");
  }
  return std::string(reinterpret_cast<const char*>(image->image_data_ptr),
                     size_t(image->image_data_size));
}

}  // namespace dorv
