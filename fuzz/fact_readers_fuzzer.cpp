// The readers of what a file is (engine/facts): libexiv2 for pictures,
// TagLib for songs, libavformat for films, and the thumbnails of pictures
// (exiv2's previews, libjpeg-turbo) over arbitrary bytes. The input is
// written under the extension its first bytes suggest, so each library
// meets the format it is asked for. A damaged file may be refused with
// EkxError; anything else escaping, a crash, a leak, or a thumbnail larger
// than its bound is a fault.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/facts/kxFactReaders.h"
#include "engine/facts/kxThumbnails.h"
#include "engine/store/kxErrors.h"

namespace {

struct TGuess {
  const char* Extension;
  dorv::TkxFileKind Kind;
};

bool Starts(std::string_view data, std::string_view magic, size_t at = 0) {
  return data.size() >= at + magic.size() && data.compare(at, magic.size(), magic) == 0;
}

TGuess Guess(std::string_view data) {
  using K = dorv::TkxFileKind;
  if (Starts(data, "\xff\xd8")) return {"jpg", K::Image};
  if (Starts(data, "\x89PNG")) return {"png", K::Image};
  if (Starts(data, "II*") || Starts(data, "MM\0*")) return {"tif", K::Image};
  if (Starts(data, "RIFF") && Starts(data, "WEBP", 8)) return {"webp", K::Image};
  if (Starts(data, "ID3") || Starts(data, "\xff\xfb")) return {"mp3", K::Audio};
  if (Starts(data, "fLaC")) return {"flac", K::Audio};
  if (Starts(data, "OggS")) return {"ogg", K::Audio};
  if (Starts(data, "RIFF") && Starts(data, "WAVE", 8)) return {"wav", K::Audio};
  if (Starts(data, "ftypM4A", 4)) return {"m4a", K::Audio};
  if (Starts(data, "ftyp", 4)) return {"mp4", K::Video};
  if (Starts(data, "\x1a\x45\xdf\xa3")) return {"mkv", K::Video};
  if (Starts(data, "RIFF") && Starts(data, "AVI ", 8)) return {"avi", K::Video};
  // Anything else: the first byte picks the reader.
  static const TGuess others[] = {{"jpg", K::Image}, {"mp3", K::Audio}, {"mp4", K::Video}};
  return data.empty() ? others[0] : others[uint8_t(data[0]) % 3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace dorv;
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  const TGuess guess = Guess(data);
  const std::string path = fuzz::ScratchDir() + "/input." + guess.Extension;
  fuzz::WriteBytes(path, data);
  try {
    for (const TkxFact& fact : ReadFileFacts(path, guess.Kind)) {
      fuzz::Require(FindFactKey(fact.Key) != nullptr, "every fact has a known key");
    }
  } catch (const EkxError&) {
    // A damaged file, told as such.
  }
  if (guess.Kind == TkxFileKind::Image) {
    try {
      const std::string jpeg = MakeThumbnail(path);
      // About ten kilobytes; a thumbnail of 256 x 256 pixels never takes
      // more than a few times its pixels.
      fuzz::Require(jpeg.size() < 4 * size_t(kThumbnailSide) * kThumbnailSide,
                    "a thumbnail stays within its bound");
    } catch (const EkxError&) {
    }
  }
  return 0;
}
