#include "engine/search/kxNamePattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <atomic>

#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

// Enough for any sensible pattern on a file name; a pattern that needs more
// is backtracking without end.
constexpr uint32_t kMatchLimit = 200000;
constexpr uint32_t kDepthLimit = 5000;
constexpr size_t kHeapLimitKiB = 4096;

// One match block per thread: it is only ever asked whether there is a match,
// so one pair of offsets serves every pattern.
struct TMatchData {
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  ~TMatchData() { pcre2_match_data_free(data); }
};

}  // namespace

struct TkxNamePattern::TImpl {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  bool jit = false;
  mutable std::atomic<unsigned long> gaveUp{0};
  ~TImpl() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
};

TkxNamePattern::TkxNamePattern(std::string_view pattern)
    : pattern_(pattern), impl_(std::make_unique<TImpl>()) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  impl_->code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(),
                    PCRE2_CASELESS | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
  if (impl_->code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw EkxError("Invalid pattern \"" + pattern_ + "\" at " + std::to_string(offset) + ": " +
                   reinterpret_cast<const char*>(message));
  }
  impl_->jit = pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE) == 0;
  impl_->context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(impl_->context, kMatchLimit);
  pcre2_set_depth_limit(impl_->context, kDepthLimit);
  pcre2_set_heap_limit(impl_->context, kHeapLimitKiB);
}

TkxNamePattern::~TkxNamePattern() = default;

bool TkxNamePattern::Matches(std::string_view text) const {
  thread_local TMatchData match;
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  // The JIT's own entry skips the checks pcre2_match repeats on every call;
  // both obey the match limit of the context.
  const int rc =
      impl_->jit
          ? pcre2_jit_match(impl_->code, subject, text.size(), 0, 0, match.data, impl_->context)
          : pcre2_match(impl_->code, subject, text.size(), 0, 0, match.data, impl_->context);
  if (rc >= 0) return true;
  if (rc != PCRE2_ERROR_NOMATCH) impl_->gaveUp.fetch_add(1, std::memory_order_relaxed);
  return false;
}

unsigned long TkxNamePattern::GaveUp() const { return impl_->gaveUp.load(); }

}  // namespace dorv
