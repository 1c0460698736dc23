// The one malloc'd buffer behind the texts an export returns. The host never
// frees what a plug-in returns, so allocating a new text per call would grow
// without bound over a long scan; instead each export keeps one buffer per
// thread and overwrites it on the next call.
#pragma once

#include <cstddef>
#include <string_view>

namespace dorv::plugin {

class TReturnBuffer {
 public:
  TReturnBuffer() = default;
  ~TReturnBuffer();
  TReturnBuffer(const TReturnBuffer&) = delete;
  TReturnBuffer& operator=(const TReturnBuffer&) = delete;

  // Copies `text` and a NUL into the buffer and returns it; the pointer stays
  // valid until the next Keep. Never null: when memory runs out, the constant
  // empty text.
  const char* Keep(std::string_view text) noexcept;

 private:
  char* data_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace dorv::plugin
