// The folded keys of one text of a catalog entry (a name, a media name, a
// search path), as the criteria compare them (FoldName, kxNames.h): without
// accents, with them, or both, as the criteria in use need. Kept from line
// to line so that the keys' buffers keep their capacity.
#pragma once

#include <string>
#include <string_view>

namespace dorv {

class TkxFoldedKey {
 public:
  // Which keys Set must make: without accents (plain) and with them (exact).
  void Need(bool plain, bool exact) {
    needPlain_ = plain;
    needExact_ = exact;
  }
  // An ASCII text is upper-cased in one pass (its two keys are the same);
  // any other text is decoded and folded (kxNames.h).
  void Set(std::string_view stored);
  // The keys of a + middle + b; middle is ASCII.
  void SetJoined(const TkxFoldedKey& a, std::string_view middle, const TkxFoldedKey& b);
  std::string_view Key(bool keepAccents) const {
    return keepAccents && !ascii_ ? std::string_view(exact_) : std::string_view(plain_);
  }

 private:
  bool needPlain_ = true, needExact_ = false;
  bool ascii_ = true;
  std::string plain_, exact_;
};

}  // namespace dorv
