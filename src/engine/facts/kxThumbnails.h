// Thumbnails of pictures and films: at most kThumbnailSide pixels on the longer side,
// upright (the Exif orientation applied), as a JPEG of about 10 KB.
//
// The picture comes from the file's largest embedded preview that is big
// enough (read through libexiv2's PreviewManager: cameras' JPEGs and RAW
// files carry one, which costs a fraction of decoding the picture), else
// from the file itself when it is a JPEG. Both are decoded by libjpeg-turbo
// at a reduced scale (its DCT scaling decodes only 1/2, 1/4 or 1/8 of the
// pixels), then averaged down to the size. libjpeg-turbo rather than
// libvips: it is already on every Debian system (libjpeg62-turbo), adds no
// thread pool of its own beside the reading's workers, and the pictures that
// matter here are JPEGs or carry JPEG previews.
#pragma once

#include <cstdint>
#include <string>

namespace dorv {

inline constexpr int kThumbnailSide = 256;
// A picture is decoded only when its reduced-scale decoding holds at most so
// many pixels (a file claiming 100,000 x 100,000 pixels is refused).
inline constexpr int64_t kMaxDecodedPixels = 16 * 1024 * 1024;

// The JPEG bytes of the thumbnail of the picture at realPath; "" when it has
// no picture this can decode (not a JPEG and no JPEG preview). Raises
// EkxError naming the fault for a damaged or oversized picture.
std::string MakeThumbnail(const std::string& realPath);

// The JPEG bytes of the thumbnail of the film at realPath: a frame a tenth of
// the way in, through libffmpegthumbnailer (kxVideoThumbnails.cpp). Raises
// EkxError when no frame can be decoded.
std::string MakeVideoThumbnail(const std::string& realPath);

// The thumbnail of an encoded JPEG (with its Exif orientation, 1 to 8, to
// apply). Raises EkxError as MakeThumbnail does.
std::string ThumbnailOfJpeg(const unsigned char* data, size_t size, int orientation);

}  // namespace dorv
