/*
 * Holds the fixed table of fact keys, finds keys and facts by name, and turns a fact's value into
 * the text shown. The table has static storage, so the span and the pointers handed out stay valid
 * for the whole run. Both searches are linear and compare names exactly, including case.
 */
#include "engine/facts/kxFacts.h"

#include <cstdio>

namespace dorv {

namespace {

// The order of the rows is the order FactKeys gives its callers, so moving a row changes what they
// show.
constexpr TkxFactKey kKeys[] = {
    {"taken", TkxFactType::Text, "Taken"},
    {"camera", TkxFactType::Text, "Camera"},
    {"lens", TkxFactType::Text, "Lens"},
    {"width", TkxFactType::Integer, "Width"},
    {"height", TkxFactType::Integer, "Height"},
    {"orientation", TkxFactType::Integer, "Orientation"},
    {"latitude", TkxFactType::Real, "Latitude"},
    {"longitude", TkxFactType::Real, "Longitude"},
    {"artist", TkxFactType::Text, "Artist"},
    {"album", TkxFactType::Text, "Album"},
    {"title", TkxFactType::Text, "Title"},
    {"track", TkxFactType::Integer, "Track"},
    {"year", TkxFactType::Integer, "Year"},
    {"genre", TkxFactType::Text, "Genre"},
    {"duration", TkxFactType::Real, "Duration"},
    {"bitrate", TkxFactType::Integer, "Bit rate"},
    {"codec", TkxFactType::Text, "Codec"},
    {"fps", TkxFactType::Real, "Frame rate"},
};

}  // namespace

std::span<const TkxFactKey> FactKeys() { return kKeys; }

const TkxFactKey* FindFactKey(std::string_view name) {
  for (const TkxFactKey& key : kKeys) {
    if (name == key.Name) return &key;
  }
  return nullptr;
}

std::string FactValueText(const TkxFactValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* whole = std::get_if<int64_t>(&value)) return std::to_string(*whole);
  char buffer[64];
  // With text and whole numbers handled above, double is the only alternative left, so std::get
  // cannot throw here for a value that holds one.
  std::snprintf(buffer, sizeof buffer, "%.6f", std::get<double>(value));
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  // 23.976000 has become 23.976 by now, while 25.000000 is "25." and loses its point here.
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

// Returns a copy of the first match, so a later fact with the same key is not seen.
std::optional<TkxFactValue> FindFact(const TkxFactList& facts, std::string_view key) {
  for (const TkxFact& fact : facts) {
    if (fact.Key == key) return fact.Value;
  }
  return std::nullopt;
}

}  // namespace dorv
