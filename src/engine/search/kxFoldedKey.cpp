/*
 * Makes the comparison keys of a text, with ASCII as the quick case in which plain_ serves as both
 * keys.
 */
#include "engine/search/kxFoldedKey.h"

#include "engine/store/kxNames.h"

namespace dorv {

void TkxFoldedKey::Set(std::string_view stored) {
  plain_.resize(stored.size());
  char* o = plain_.data();
  unsigned char high = 0;
  for (size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    // Collects the top bits of all bytes, so one test after the loop tells whether the
    // upper-casing was enough.
    high |= static_cast<unsigned char>(c);
    o[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  ascii_ = high < 0x80;
  if (ascii_) return;
  plain_.clear();
  exact_.clear();
  if (needPlain_) FoldNameInto(stored, false, plain_);
  if (needExact_) FoldNameInto(stored, true, exact_);
}

void TkxFoldedKey::SetJoined(const TkxFoldedKey& a, std::string_view middle,
                             const TkxFoldedKey& b) {
  ascii_ = a.ascii_ && b.ascii_;
  plain_.assign(a.Key(false)).append(middle).append(b.Key(false));
  // Key never reads exact_ while ascii_ is set.
  if (!ascii_) exact_.assign(a.Key(true)).append(middle).append(b.Key(true));
}

}  // namespace dorv
