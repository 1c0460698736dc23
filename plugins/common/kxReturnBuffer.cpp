#include "kxReturnBuffer.h"

#include <cstdlib>
#include <cstring>

namespace dorv::plugin {

namespace {
// A buffer grown for one very large listing is given back once listings are
// small again, so one huge archive does not pin its memory for the whole run.
constexpr size_t kShrinkAbove = size_t{1} << 20;
}  // namespace

TReturnBuffer::~TReturnBuffer() { std::free(data_); }

const char* TReturnBuffer::Keep(std::string_view text) noexcept {
  const size_t needed = text.size() + 1;
  const bool tooSmall = needed > capacity_;
  const bool wasteful = capacity_ > kShrinkAbove && needed < capacity_ / 4;
  if (tooSmall || wasteful) {
    char* fresh = static_cast<char*>(std::malloc(needed));
    if (fresh == nullptr) return "";
    std::free(data_);
    data_ = fresh;
    capacity_ = needed;
  }
  if (!text.empty()) std::memcpy(data_, text.data(), text.size());
  data_[text.size()] = '\0';
  return data_;
}

}  // namespace dorv::plugin
