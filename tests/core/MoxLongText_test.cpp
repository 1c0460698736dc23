#include "engine/store/MoxLongText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/store/kxErrors.h"

namespace dorv {
namespace {

using test::TempDir;
using test::WriteFile;

struct Read {
  std::vector<std::string> lines;
  std::vector<int32_t> positions;  // Position after each line
  bool operator==(const Read&) const = default;
};

// The reader's rules written out byte by byte, without buffers or markers.
Read Reference(const std::string& data, int64_t start, int64_t end) {
  Read out;
  const int64_t size = int64_t(data.size());
  if (start < 0 || end < start || start >= size) return out;
  int64_t rs = data[size_t(start)] == '\n' ? start + 1 : start;
  int64_t re = end < size && data[size_t(end)] == '\n' ? end - 1 : end;
  if (rs > re || rs >= size) return out;
  int64_t pos = rs;
  for (;;) {
    std::string line;
    int64_t lineStart = pos;
    for (;;) {
      if (pos >= size) {
        if (pos != lineStart) {
          out.lines.push_back(line);
          out.positions.push_back(int32_t(pos));
        }
        return out;
      }
      char c = data[size_t(pos)];
      ++pos;
      if (pos - 1 == re) {
        out.lines.push_back(line);
        out.positions.push_back(int32_t(pos));
        return out;
      }
      if (c == '\n') {
        if (!line.empty()) line.pop_back();
        out.lines.push_back(line);
        out.positions.push_back(int32_t(pos));
        if (pos >= size) return out;
        break;
      }
      line += c;
    }
  }
}

Read ReadAll(const std::string& path, int32_t start, int32_t end) {
  TMoxLongText reader;
  EXPECT_TRUE(reader.Open(path));
  reader.SetRange(start, end);
  Read out;
  std::string line;
  int guard = 0;
  while (!reader.AtEnd()) {
    EXPECT_LT(++guard, 1000000) << "reader does not end";
    if (guard >= 1000000) break;
    // The reference never yields the non-line at a file's end; the
    // std::string form returns it as an empty text, which ReadLine(line)
    // reports as no line.
    if (!reader.ReadLine(line)) break;
    out.lines.push_back(line);
    out.positions.push_back(reader.Position());
  }
  EXPECT_EQ(reader.ReadLine(), "");  // after the end: empty
  return out;
}

std::string Lines(int count, int seed) {
  std::mt19937 rng(seed);
  std::string data;
  for (int i = 0; i < count; ++i) {
    int len = int(rng() % 90);
    for (int j = 0; j < len; ++j) data += char('a' + rng() % 26);
    data += "\r\n";
  }
  return data;
}

TEST(MoxLongText, ReadsLinesPositionsAndAdjustedRangeEnds) {
  TempDir dir;
  std::string data = "one\r\ntwo\r\nthree\r\n";
  WriteFile(dir / "f", data);
  // Whole file: ends at the final LF, Position then is that LF.
  EXPECT_EQ(ReadAll(dir / "f", 0, int32_t(data.size()) - 1),
            (Read{{"one", "two", "three"}, {5, 10, 16}}));
  // Given as the LF that ends the first line: starts at the second line.
  EXPECT_EQ(ReadAll(dir / "f", 4, 9), (Read{{"two"}, {9}}));
  // The byte at RangeEnd is never returned.
  EXPECT_EQ(ReadAll(dir / "f", 5, 7), (Read{{"tw"}, {8}}));
}

TEST(MoxLongText, MatchesTheRulesAcrossBlockBoundaries) {
  TempDir dir;
  std::string data = Lines(3000, 1);  // ~135 KiB: several 32 KiB blocks
  WriteFile(dir / "f", data);
  const int32_t B = TMoxLongText::kBufferSize;
  const int32_t size = int32_t(data.size());
  struct Case {
    int32_t start, end;
  } cases[] = {
      {0, B - 1},              // ends at the last byte of the first block
      {0, B - 1 + B},          // ... of the second block
      {7, 7 + B - 1 + 2 * B},  // a range not starting at 0
      {0, B},                  // one past a block
      {B - 1, B + 5},          // starts at a block's last byte
      {0, size - 1},           // the whole file
      {100, size + 5000},      // past the file's end: stops there
      {size - 1, size - 1},    // the final LF alone
      {50, 50},                // one byte
      {60, 59},                // inverted
      {-5, 100},               // negative start
      {size, size + 10},       // beyond the file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(dir / "f", c.start, c.end), Reference(data, c.start, c.end))
        << c.start << ".." << c.end;
  }
  // A range ending exactly at a block's last byte ends exactly there.
  for (int k = 0; k < 3; ++k) {
    int32_t end = B - 1 + k * B;
    Read r = ReadAll(dir / "f", 0, end);
    ASSERT_FALSE(r.positions.empty());
    EXPECT_EQ(r.positions.back(), end + 1);
  }
}

TEST(MoxLongText, DamagedDataNeverReadsPastTheRangeOrTheFile) {
  TempDir dir;
  std::mt19937 rng(7);
  std::string noise(70000, '\0');
  for (auto& c : noise) c = char(rng() % 256);
  WriteFile(dir / "noise", noise);
  for (int i = 0; i < 200; ++i) {
    int32_t a = int32_t(rng() % 80000) - 1000;
    int32_t b = int32_t(rng() % 80000) - 1000;
    ASSERT_EQ(ReadAll(dir / "noise", a, b), Reference(noise, a, b)) << a << ".." << b;
  }
  // A last line without CR LF is still returned when the range runs past it.
  WriteFile(dir / "cut", "ab\r\ncd");
  EXPECT_EQ(ReadAll(dir / "cut", 0, 100), (Read{{"ab", "cd"}, {4, 6}}));
  // A byte 26 in the data is an ordinary byte, not the end.
  WriteFile(dir / "sub", std::string("a\x1A"
                                     "b\r\nc\r\n"));
  EXPECT_EQ(ReadAll(dir / "sub", 0, 7).lines, (std::vector<std::string>{"a\x1A"
                                                                        "b",
                                                                        "c"}));
}

TEST(MoxLongText, OpenByteAtAndWriteByteAt) {
  TempDir dir;
  TMoxLongText reader;
  EXPECT_FALSE(reader.Open(dir / "missing"));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.Open(""));
  WriteFile(dir / "empty", "");
  EXPECT_TRUE(reader.Open(dir / "empty"));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "");

  WriteFile(dir / "f", "abc\r\ndef\r\n");
  ASSERT_TRUE(reader.Open(dir / "f"));
  EXPECT_EQ(reader.ReadLine(), "abc");
  EXPECT_EQ(reader.ByteAt(5), 'd');
  EXPECT_EQ(reader.ReadLine(), "def");  // ByteAt did not move the reader
  EXPECT_THROW(reader.ByteAt(10), EInOutError);
  EXPECT_THROW(reader.ByteAt(-1), EInOutError);
  reader.WriteByteAt(0, 'X');
  reader.Done();
  EXPECT_EQ(test::ReadFile(dir / "f"), "Xbc\r\ndef\r\n");
}

}  // namespace
}  // namespace dorv
