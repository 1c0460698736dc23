// The facts of a song, read through TagLib: its tags and the length and bit
// rate of the audio.
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>
#include <string>

#include "engine/facts/kxFactReaders.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

// The size an ID3v2 tag at the start of the file claims (its header and
// body); 0 when the file starts with none. TagLib would read a tag whole,
// so one that claims hundreds of megabytes is refused before it is read.
int64_t Id3v2Size(const std::string& realPath) {
  std::FILE* file = std::fopen(realPath.c_str(), "rb");
  if (file == nullptr) return 0;
  unsigned char header[10] = {};
  const size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (got < sizeof header || header[0] != 'I' || header[1] != 'D' || header[2] != '3') return 0;
  int64_t size = 0;
  for (int i = 6; i < 10; ++i) size = (size << 7) | (header[i] & 0x7F);
  return size + 10;
}

std::string Utf8(const TagLib::String& text) { return text.to8Bit(true); }

}  // namespace

TkxFactList ReadMusicFacts(const std::string& realPath) {
  const int64_t tagBytes = Id3v2Size(realPath);
  if (tagBytes > kMaxTagBytes) {
    throw EkxError("a tag of " + GroupThousands(std::to_string(tagBytes)) +
                   " bytes, more than the " + GroupThousands(std::to_string(kMaxTagBytes)) +
                   " read");
  }
  TagLib::FileRef ref(realPath.c_str(), true, TagLib::AudioProperties::Average);
  if (ref.isNull()) throw EkxError("not a sound file the library reads");
  TkxFactList facts;
  if (const TagLib::Tag* tag = ref.tag()) {
    auto text = [&](const char* key, const TagLib::String& value) {
      if (!value.isEmpty()) facts.push_back({key, Utf8(value)});
    };
    text("artist", tag->artist());
    text("album", tag->album());
    text("title", tag->title());
    if (tag->track() > 0) facts.push_back({"track", int64_t(tag->track())});
    if (tag->year() > 0) facts.push_back({"year", int64_t(tag->year())});
    text("genre", tag->genre());
  }
  if (const TagLib::AudioProperties* audio = ref.audioProperties()) {
    if (audio->lengthInMilliseconds() > 0) {
      facts.push_back({"duration", audio->lengthInMilliseconds() / 1000.0});
    }
    if (audio->bitrate() > 0) facts.push_back({"bitrate", int64_t(audio->bitrate())});
  }
  return facts;
}

}  // namespace dorv
