/*
 * Turns a picture file into a small upright JPEG held in a string. MakeThumbnail asks Exiv2 for
 * the orientation and an embedded JPEG preview, and falls back to the file's own bytes when the
 * file is a JPEG. Either source goes through ThumbnailOfJpeg, which decodes at a reduced scale,
 * averages down, turns and encodes, in that order. The libjpeg steps report failure as false with
 * a text in the caller's buffer, and ThumbnailOfJpeg turns that into EkxError.
 */
#include "engine/facts/kxThumbnails.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <vector>

#include "engine/facts/kxFactReaders.h"
#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

constexpr int kQuality = 80;

// libjpeg reports a fatal error by calling error_exit, which must not
// return; it jumps back to the call that set the jump.
struct TJpegError {
  // Must stay the first member: ErrorExit gets only a pointer to the jpeg_error_mgr and casts it
  // back to the whole TJpegError.
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  (*info->err->format_message)(info, error->Message);
  std::longjmp(error->Jump, 1);
}

// Replaces libjpeg's own printing to stderr. Warnings about damage that libjpeg can get past are
// dropped, and decoding goes on.
void NoMessage(j_common_ptr) {}

struct TPicture {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Rgb;
};

// Decodes at the smallest scale that still gives kThumbnailSide pixels on
// the longer side. Only plain data crosses the jump: every owner of memory
// lives in the caller.
bool DecodeScaled(const unsigned char* data, size_t size, TPicture& out, char* message) {
  // Zeroed, so that jpeg_destroy_decompress finds null pointers even when jpeg_create_decompress
  // itself failed.
  jpeg_decompress_struct info{};
  TJpegError error{};
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = ErrorExit;
  error.Manager.output_message = NoMessage;
  // The jump must be set before any call that can raise an error, jpeg_create_decompress included.
  // The caller's message buffer needs JMSG_LENGTH_MAX bytes, as the whole text array is copied.
  if (setjmp(error.Jump) != 0) {
    std::memcpy(message, error.Message, sizeof error.Message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const unsigned longer = std::max(info.image_width, info.image_height);
  // For a longer side of 4000, the halvings 2000, 1000 and 500 all reach 256, so denom ends at 8.
  // For 1000, 500 does but 250 does not, so denom ends at 2.
  unsigned denom = 1;
  while (denom < 8 && longer / (denom * 2) >= unsigned(kThumbnailSide)) denom *= 2;
  info.scale_num = 1;
  info.scale_denom = denom;
  info.out_color_space = JCS_RGB;
  info.dct_method = JDCT_IFAST;
  jpeg_calc_output_dimensions(&info);
  // The scaled size is known here before the pixel buffer is allocated. A 40000 x 30000 picture at
  // 1/8 is 5000 x 3750, or 18,750,000 pixels, above the limit of 16,777,216.
  if (int64_t(info.output_width) * info.output_height > kMaxDecodedPixels) {
    std::snprintf(message, JMSG_LENGTH_MAX, "a picture of %u x %u pixels, too large to decode",
                  info.image_width, info.image_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  out.Width = int(info.output_width);
  out.Height = int(info.output_height);
  out.Rgb.resize(size_t(out.Width) * size_t(out.Height) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.Rgb.data() + size_t(info.output_scanline) * size_t(out.Width) * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Averages the picture down so that its longer side is at most
// kThumbnailSide.
TPicture Shrink(const TPicture& in) {
  const int longer = std::max(in.Width, in.Height);
  if (longer <= kThumbnailSide) return in;
  TPicture out;
  // 500 x 375 becomes 256 x 192. The minimum of 1 keeps a narrow strip such as 2000 x 3 from
  // losing its short side to the division.
  out.Width = std::max(1, int(int64_t(in.Width) * kThumbnailSide / longer));
  out.Height = std::max(1, int(int64_t(in.Height) * kThumbnailSide / longer));
  out.Rgb.resize(size_t(out.Width) * size_t(out.Height) * 3);
  for (int y = 0; y < out.Height; ++y) {
    const int y0 = int(int64_t(y) * in.Height / out.Height);
    const int y1 = std::max(y0 + 1, int(int64_t(y + 1) * in.Height / out.Height));
    for (int x = 0; x < out.Width; ++x) {
      // The output pixel averages source columns x0 up to but not including x1, and neighbouring
      // ranges meet without gap or overlap. From 500 to 256 columns, x = 1 covers columns 1 and 2.
      const int x0 = int(int64_t(x) * in.Width / out.Width);
      const int x1 = std::max(x0 + 1, int(int64_t(x + 1) * in.Width / out.Width));
      // 32 bits suffice for a picture DecodeScaled let through: even 16,777,216 pixels of value
      // 255 add up to 4,278,190,080, below 2^32.
      unsigned sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const unsigned char* p = &in.Rgb[(size_t(sy) * size_t(in.Width) + size_t(x0)) * 3];
        for (int sx = x0; sx < x1; ++sx, p += 3) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
      const unsigned n = unsigned((y1 - y0) * (x1 - x0));
      unsigned char* q = &out.Rgb[(size_t(y) * size_t(out.Width) + size_t(x)) * 3];
      // Adding n / 2 rounds to the nearest value: a sum of 7 over 4 pixels gives (7 + 2) / 4 = 2,
      // not 1.
      for (int c = 0; c < 3; ++c) q[c] = static_cast<unsigned char>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

// The picture as shown upright for an Exif orientation (2-8 mirror and
// turn; anything else leaves it).
TPicture Upright(const TPicture& in, int orientation) {
  if (orientation < 2 || orientation > 8) return in;
  const bool swap = orientation >= 5;
  TPicture out;
  out.Width = swap ? in.Height : in.Width;
  out.Height = swap ? in.Width : in.Height;
  out.Rgb.resize(in.Rgb.size());
  const int w = in.Width, h = in.Height;
  for (int y = 0; y < out.Height; ++y) {
    for (int x = 0; x < out.Width; ++x) {
      int sx = x, sy = y;  // where the shown pixel lies in the stored picture
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        // For a stored picture 3 wide and 2 high, shown pixel (0, 0) comes from stored (0, 1), the
        // lower left corner, and shown (1, 0) from stored (0, 0): a clockwise quarter turn.
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
      }
      std::memcpy(&out.Rgb[(size_t(y) * size_t(out.Width) + size_t(x)) * 3],
                  &in.Rgb[(size_t(sy) * size_t(w) + size_t(sx)) * 3], 3);
    }
  }
  return out;
}

bool Encode(const TPicture& picture, std::string& out, char* message) {
  jpeg_compress_struct info{};
  TJpegError error{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = ErrorExit;
  error.Manager.output_message = NoMessage;
  if (setjmp(error.Jump) != 0) {
    std::memcpy(message, error.Message, sizeof error.Message);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&info);
  // libjpeg allocates the output buffer with malloc and enlarges it as needed. It is this
  // function's to free, since jpeg_destroy_compress does not release it.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(picture.Width);
  info.image_height = JDIMENSION(picture.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Needs in_color_space set beforehand, and sets a quality of its own, so jpeg_set_quality has to
  // follow it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto row = const_cast<JSAMPROW>(picture.Rgb.data() +
                                    size_t(info.next_scanline) * size_t(picture.Width) * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // buffer and size are final only once jpeg_finish_compress has flushed the last bytes.
  out.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return true;
}

}  // namespace

std::string ThumbnailOfJpeg(const unsigned char* data, size_t size, int orientation) {
  TPicture decoded;
  char message[JMSG_LENGTH_MAX] = {};
  if (!DecodeScaled(data, size, decoded, message)) {
    throw EkxError(std::string("the picture cannot be decoded: ") + message);
  }
  std::string jpeg;
  // Shrinking first leaves Upright at most 256 x 256 pixels to move.
  if (!Encode(Upright(Shrink(decoded), orientation), jpeg, message)) {
    throw EkxError(std::string("the thumbnail cannot be written: ") + message);
  }
  return jpeg;
}

std::string MakeThumbnail(const std::string& realPath) {
  PrepareFactReaders();
  std::unique_ptr<Exiv2::Image> image;
  int orientation = 1;
  Exiv2::DataBuf preview;
  try {
    image.reset(Exiv2::ImageFactory::open(realPath).release());
    if (image.get() == nullptr) return "";
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    auto o = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (o != exif.end() && o->count() > 0) orientation = int(o->toLong());
    // The smallest JPEG preview that is big enough, else the largest one.
    Exiv2::PreviewManager previews(*image);
    const Exiv2::PreviewPropertiesList list = previews.getPreviewProperties();
    const Exiv2::PreviewProperties* chosen = nullptr;
    for (const Exiv2::PreviewProperties& p : list) {
      if (p.mimeType_ != "image/jpeg") continue;
      // Once a big preview is chosen, only another big one with fewer bytes replaces it. Of
      // previews 160, 1024 and 4000 pixels long, the 1024 one wins if it takes fewer bytes than
      // the 4000 one.
      const bool big = std::max(p.width_, p.height_) >= uint32_t(kThumbnailSide);
      const bool chosenBig = chosen != nullptr &&
                             std::max(chosen->width_, chosen->height_) >= uint32_t(kThumbnailSide);
      if (chosen == nullptr || (big && (!chosenBig || p.size_ < chosen->size_)) ||
          (!big && !chosenBig && p.size_ > chosen->size_)) {
        chosen = &p;
      }
    }
    const bool isJpeg = image->mimeType() == "image/jpeg";
    const bool chosenBig =
        chosen != nullptr && std::max(chosen->width_, chosen->height_) >= uint32_t(kThumbnailSide);
    // A JPEG whose only preview is too small, say 160 pixels, is decoded itself. Any other format
    // takes even a small preview, having no other source here.
    if (chosen != nullptr && (chosenBig || !isJpeg)) {
      Exiv2::PreviewImage picture = previews.getPreviewImage(*chosen);
      preview = picture.copy();
    } else if (!isJpeg) {
      return "";
    }
  } catch (const Exiv2::AnyError& e) {
    throw EkxError(std::string("not a picture the library reads: ") + e.what());
  }
  if (preview.size_ > 0) return ThumbnailOfJpeg(preview.pData_, size_t(preview.size_), orientation);
  // The file itself, read whole: a JPEG is decoded from memory.
  Exiv2::BasicIo& io = image->io();
  if (io.open() != 0) throw EkxError("the picture cannot be opened");
  const size_t size = io.size();
  // This limit is on the file's bytes, not its pixels: 4 * 16,777,216 is 64 MiB. It is checked
  // before the read allocates that much.
  if (int64_t(size) > 4 * kMaxDecodedPixels) {
    io.close();
    throw EkxError("a picture file too large to decode");
  }
  Exiv2::DataBuf whole = io.read(long(size));
  io.close();
  return ThumbnailOfJpeg(whole.pData_, size_t(whole.size_), orientation);
}

}  // namespace dorv
