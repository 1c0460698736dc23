/*
 * Runs small byte strings through the section reader and compares each item's kind, offsets and
 * text with a written-out expectation. A header byte opens a section, the next two lines are its
 * label and serial, and blocks and entries follow. THeaders decides whether a header byte also
 * opens a section before the serial line has passed. The line counter and the LF splitter are
 * checked on their own.
 */
#include "engine/store/kxSectionReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/store/kxLineSplitter.h"

namespace dorv {
namespace {

// Each line as "<kind letter>@<offset>-<next>:<text>", kinds H D L S B E.
std::string Walk(std::string_view bytes, int64_t base, THeaders headers) {
  // Indexed by the numeric value of item.Kind, so the letters have to stand in the order of the
  // enum.
  static const char kLetter[] = {'H', 'D', 'L', 'S', 'B', 'E'};
  std::string out;
  TkxSectionReader reader(bytes, base, headers);
  TkxSectionItem item;
  while (reader.Next(item)) {
    out += kLetter[int(item.Kind)];
    out += '@' + std::to_string(item.Offset) + '-' + std::to_string(item.Next) + ':';
    out += item.Text;
    out += ' ';
  }
  return out;
}

TEST(SectionReader, TellsEveryLineAndWhereItStands) {
  // A hex escape swallows every hex digit after it, so \x1E before A or B is cut into two
  // literals. Offsets count line ends and start at base: with base 100, \x1EM and CR LF take 4
  // bytes, which gives 100-104.
  struct Case {
    const char* what;
    std::string bytes;
    int64_t base;
    THeaders headers;
    const char* lines;
  } cases[] = {
      {"one section",
       "\x1EM\r\n-\r\n1a2b\r\na;1;2\r\n\xAF"
       "d\r\nb;1;D\r\n",
       100, THeaders::AfterSerial,
       "H@100-104:\x1EM L@104-107:- S@107-113:1a2b E@113-120:a;1;2 B@120-124:\xAF"
       "d "
       "E@124-131:b;1;D "},
      {"a deleted media, then a live one",
       "\x1F"
       "A\r\n-\r\n-\r\nx\r\n\x1E"
       "B\r\n-\r\n-\r\n",
       0, THeaders::AfterSerial,
       "D@0-4:\x1F"
       "A L@4-7:- S@7-10:- E@10-13:x H@13-17:\x1E"
       "B L@17-20:- S@20-23:- "},
      {"a label that looks like a block or a header is a label", "\x1EM\r\n\xAFx\r\n\x1E\r\n", 0,
       THeaders::AfterSerial, "H@0-4:\x1EM L@4-8:\xAFx S@8-11:\x1E "},
      {"under the writers' rule a header opens a section anywhere",
       "\x1E"
       "A\r\n\x1E"
       "B\r\n-\r\n\xAFx\r\n",
       0, THeaders::AnyLine,
       "H@0-4:\x1E"
       "A H@4-8:\x1E"
       "B L@8-11:- S@11-15:\xAFx "},
      {"lines before any header; LF alone; no last line end",
       "a;1;2\n\xAF"
       "b\r\nc",
       7, THeaders::AfterSerial,
       "E@7-13:a;1;2 B@13-17:\xAF"
       "b E@17-18:c "},
      {"empty lines are entries", "\x1EM\r\n\r\n-\r\n\r\n", 0, THeaders::AfterSerial,
       "H@0-4:\x1EM L@4-6: S@6-9:- E@9-11: "},
      {"nothing", "", 0, THeaders::AfterSerial, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.bytes, c.base, c.headers), c.lines) << c.what;
  }
}

TEST(SectionReader, CountsSectionsAndTheirLines) {
  TkxSectionLines lines(THeaders::AnyLine);
  EXPECT_EQ(lines.Classify("x"), TkxSectionLine::Entry);
  EXPECT_EQ(lines.Sections(), 0u);
  lines.Classify(
      "\x1E"
      "A");
  lines.Classify("-");
  // The header counts as a line itself, so header plus label makes 2.
  EXPECT_EQ(lines.LinesInSection(), 2);  // a section that lacks its serial line
  lines.Classify(
      "\x1F"
      "B");
  // A deleted section counts like a live one, and its header sets the line count back to 1.
  EXPECT_EQ(lines.Sections(), 2u);
  EXPECT_EQ(lines.LinesInSection(), 1);

  TkxSectionLines readers;
  readers.Classify(
      "\x1E"
      "A");
  // True before the label and again before the serial line, false once both are read.
  EXPECT_TRUE(readers.LabelOrSerialNext());
  readers.Classify("-");
  EXPECT_TRUE(readers.LabelOrSerialNext());
  readers.Classify("-");
  EXPECT_FALSE(readers.LabelOrSerialNext());
}

TEST(LineSplitter, CutsAtLfAndDropsTheCrBeforeIt) {
  // Just the one CR directly before LF is dropped; a lone or second CR stays in the text. An LF at
  // the very end starts no further empty line, and empty text has no line.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    std::vector<TkxLineEnd> ends;
  } cases[] = {
      {"a\r\nb\nc", {"a", "b", "c"}, {TkxLineEnd::CrLf, TkxLineEnd::Lf, TkxLineEnd::None}},
      {"a\rb\r\r\n", {"a\rb\r"}, {TkxLineEnd::CrLf}},
      {"\r\n\n", {"", ""}, {TkxLineEnd::CrLf, TkxLineEnd::Lf}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    TkxLineSplitter splitter(c.text);
    std::vector<std::string> lines;
    std::vector<TkxLineEnd> ends;
    std::string_view line;
    // Each line starts where the previous one stopped, line end included: a CR LF b LF c starts at
    // 0, 3 and 5, and the position ends at 6.
    size_t expectedStart = 0;
    while (splitter.Next(line)) {
      EXPECT_EQ(splitter.LineStart(), expectedStart) << c.text;
      expectedStart = splitter.Position();
      lines.emplace_back(line);
      ends.push_back(splitter.End());
    }
    EXPECT_EQ(splitter.Position(), c.text.size());
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(ends, c.ends) << c.text;
  }
  EXPECT_EQ(LineAt(std::string_view("ab\r\ncd\r\n"), 4), "cd");
  // An offset past the end gives an empty line.
  EXPECT_EQ(LineAt(std::string_view("ab"), 5), "");
}

}  // namespace
}  // namespace dorv
