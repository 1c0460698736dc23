// dorv-cli search with sizes, dates, kinds and patterns, run as the built
// program: its hits against a filter written here over the catalog's lines,
// and every kind of bad value refused with a message and exit status 2.
#include <gtest/gtest.h>

#include <functional>

#include "CliRunner.h"
#include "CriteriaCatalog.h"
#include "engine/store/kxNames.h"

namespace dorv {
namespace {

using test::TEntry;

// Searches a prepared catalog with the built program and compares the hits with those that a small
// predicate picks from the same entries in memory. Names are compared as one string, so a missing,
// extra or misplaced hit fails alike. The second test passes values that cannot be used and
// expects a message, status 2 and no output. M is the byte count the predicates use for the suffix
// M of the size options, 1048576.
constexpr int64_t M = 1024 * 1024;

class DorvCliSearchCriteria : public ::testing::Test {
 protected:
  test::CliRun Cli(std::vector<std::string> args) {
    // Goes before the arguments of a case, so the tables hold only what follows the catalog's
    // name. --tsv puts the name in the first field, where the test reads it.
    args.insert(args.begin(), {"--data", catalog_.dir.Path(), "search", "--tsv", "Test"});
    return test::RunCli(scratch_, std::move(args));
  }
  test::TCriteriaCatalog catalog_;
  test::TempDir scratch_;
};

TEST_F(DorvCliSearchCriteria, HitsAgreeWithAPlainFilter) {
  struct Case {
    std::vector<std::string> args;
    // Limits are inclusive on both sides: 1k takes a file of exactly 1024 bytes, and the days
    // 20200101 and 20201231, compared as plain numbers, belong to the range.
    std::function<bool(const TEntry&)> expected;
  } cases[] = {
      {{"--min-size", "1M"}, [](const TEntry& e) { return e.bytes >= M; }},
      {{"--files", "--max-size", "1k"},
       [](const TEntry& e) { return !e.isFolder && e.bytes <= 1024; }},
      {{"--newer", "2020-01-01", "--older", "2020-12-31"},
       [](const TEntry& e) { return e.day >= 20200101 && e.day <= 20201231; }},
      {{"--kind", "image"}, test::Image},
      {{"--kind", "folder", "--max-size", "0"},
       [](const TEntry& e) { return e.isFolder && e.bytes == 0; }},
      {{"--regex", "^img_\\d+\\.jpe?g$"},
       [](const TEntry& e) { return test::Matches(e.name, "^img_\\d+\\.jpe?g$"); }},
      {{"--field", "path", "--regex", "\\\\raw\\\\$"},
       [](const TEntry& e) { return test::Matches(e.Path(), "\\\\raw\\\\$"); }},
      // Words and criteria of one step share its lists; --add opens another.
      {{"img", "--min-size", "4M"},
       [](const TEntry& e) { return test::Upper(e.name, "IMG") && e.bytes >= 4 * M; }},
      {{"--mode", "or", "song", "movie", "--min-size", "10M"},
       [](const TEntry& e) {
         // "or" joins only the words; the size still applies to either, hence the brackets.
         return (test::Upper(e.name, "SONG") || test::Upper(e.name, "MOVIE")) && e.bytes >= 10 * M;
       }},
      {{"song", "--add", "--kind", "document"},
       [](const TEntry& e) {
         // --add unites two steps and --kind belongs to the second alone, so an entry named song
         // counts whatever its kind.
         return test::Upper(e.name, "SONG") ||
                (!e.isFolder &&
                 (test::Ext(e) == "pdf" || test::Ext(e) == "docx" || test::Ext(e) == "txt"));
       }},
      // Criteria are not kept by the next step: the filter only narrows by name.
      {{"--min-size", "1M", "--filter", "song"},
       [](const TEntry& e) { return e.bytes >= M && test::Upper(e.name, "SONG"); }},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    test::CliRun run = Cli(c.args);
    std::string got, want;
    // Collected in the order of the entries, which the output has to follow.
    for (const TEntry& e : catalog_.entries) {
      // dorv-cli prints every name in UTF-8, a Windows-1252 one decoded.
      if (c.expected(e)) want += NameToUtf8(e.name) + "\t";
    }
    size_t start = 0;
    // Takes the first field of each line that ends in a newline.
    for (size_t nl; (nl = run.out.find('\n', start)) != std::string::npos; start = nl + 1) {
      got += run.out.substr(start, run.out.find('\t', start) - start) + "\t";
    }
    // A predicate that picks nothing would agree with an empty output and prove nothing.
    ASSERT_FALSE(want.empty()) << label;
    EXPECT_EQ(run.status, 0) << label << run.err;
    EXPECT_EQ(got, want) << label;
  }
}

// Besides plain nonsense, some values have the right form but no meaning: 99999999999G exceeds 64
// bits, 30 February is no date, and the range z-a runs backwards. The last two rows lack something
// instead: a value, or words after --add.
TEST_F(DorvCliSearchCriteria, BadValuesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    // Only the start of the message, as far as the case needs it.
    const char* message;
  } cases[] = {
      {{"--min-size", "ten"}, "--min-size takes a size such as 1500, 64K, 700M or 4G, not \"ten\""},
      {{"--max-size", "1.5X"}, "--max-size takes a size"},
      {{"--max-size", "99999999999G"}, "--max-size takes a size"},
      {{"--newer", "2024-02-30"}, "--newer takes a date YYYY-MM-DD, not \"2024-02-30\""},
      {{"--older", "yesterday"}, "--older takes a date YYYY-MM-DD"},
      {{"--kind", "pictures"}, "--kind takes one of: image, audio"},
      {{"--regex", "a("}, "Invalid pattern \"a(\" at 2: missing closing parenthesis"},
      {{"--regex", "[z-a]"}, "Invalid pattern \"[z-a]\""},
      {{"--regex"}, "--regex needs a value"},
      {{"song", "--add"}, "no words before the end"},
  };
  for (const Case& c : cases) {
    test::CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(std::string("dorv-cli: ") + c.message), std::string::npos) << run.err;
    // Nothing on stdout, so a program reading the table never takes an error for hits.
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace dorv
