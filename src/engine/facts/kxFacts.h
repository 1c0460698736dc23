// The facts of a file: what it is, read from its contents when it was
// catalogued (when a picture was taken, who sings a song, how long a film
// lasts). A fact is a key of the table below and a value that is a whole
// number, a real number or a text, as the key says.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dorv {

enum class TkxFactType { Text, Integer, Real };

struct TkxFactKey {
  const char* Name;  // the key of `info --json` and of `key:value` search terms
  TkxFactType Type;
  const char* Label;  // the English label of `info`
};

// Every key, in the order `info` shows them: taken (ISO 8601 local time,
// "2019-07-14T12:30:05"), camera (make and model, the make not repeated),
// lens, width, height (pixels as shown upright), orientation (the Exif value
// 1-8), latitude, longitude (decimal degrees, south and west negative),
// artist, album, title, track, year, genre, duration (seconds), bitrate
// (kbit/s), codec, fps.
std::span<const TkxFactKey> FactKeys();
// The key of that name; null for a name that is no key.
const TkxFactKey* FindFactKey(std::string_view name);

using TkxFactValue = std::variant<int64_t, double, std::string>;

struct TkxFact {
  std::string Key;
  TkxFactValue Value;
  bool operator==(const TkxFact&) const = default;
};

using TkxFactList = std::vector<TkxFact>;

// The facts of one file of a media, by the file's path within the media
// (components joined by '\', as the contents file's block paths have them).
struct TkxFileFacts {
  std::string Path;
  TkxFactList Facts;
  std::string Thumbnail = {};  // JPEG bytes (kxThumbnails.h); empty: none
};

// The value shown for a fact: a text as it is, a whole number in decimal, a
// real number with up to six decimals and no trailing zeros.
std::string FactValueText(const TkxFactValue& value);

// The value of key in facts; nullopt when absent.
std::optional<TkxFactValue> FindFact(const TkxFactList& facts, std::string_view key);

}  // namespace dorv
