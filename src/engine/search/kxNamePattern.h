// A regular expression on catalog texts (PCRE2, compiled to machine code by
// its JIT where the platform allows).
//
// Patterns are case-insensitive unless they say otherwise ("(?-i)"), and read
// names as UTF-8; bytes that are not valid UTF-8 (names from Windows-1252
// catalogs) simply never match a multi-byte character instead of failing the
// whole search. Every match is bounded by a match limit, so a pattern with
// catastrophic backtracking ("(a+)+$") gives up on the lines it cannot decide
// rather than running away; such a line counts as not matching.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace dorv {

class TkxNamePattern {
 public:
  // Raises EkxError with PCRE2's own explanation and the offset of the fault
  // ("Invalid pattern "a(" at 2: missing closing parenthesis") when the
  // pattern does not compile.
  explicit TkxNamePattern(std::string_view pattern);
  ~TkxNamePattern();
  TkxNamePattern(const TkxNamePattern&) = delete;
  TkxNamePattern& operator=(const TkxNamePattern&) = delete;

  const std::string& Pattern() const { return pattern_; }
  // Whether the pattern occurs somewhere in text. Safe to call from several
  // threads at once.
  bool Matches(std::string_view text) const;
  // How many calls gave up at the match limit, over the object's life.
  unsigned long GaveUp() const;

 private:
  struct TImpl;
  std::string pattern_;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace dorv
