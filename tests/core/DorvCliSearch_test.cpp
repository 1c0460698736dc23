// dorv-cli search, run as the built program over catalogs made by the test
// catalog writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>

#include "CatalogWriter.h"
#include "CliRunner.h"
#include "TestSupport.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

// Drives the command-line search over small catalogs and checks its hits, error text and exit
// status. The fixture writes three catalogs once into one data directory that its tests share and
// only search, so the expected name lists stay valid from test to test. Each test passes an
// argument list to the program, then compares raw output or the list of names cut from it. The
// damage test stands apart: it writes a fresh catalog for each case, breaks its bytes and expects
// both search and ls to refuse it.
extern char** environ;

using namespace dorv;
using dorv::test::CliRun;
using dorv::test::FileLine;
using dorv::test::FolderLine;
using dorv::test::ReadFile;
using dorv::test::RunCli;
using dorv::test::TempDir;
using dorv::test::TestMedia;

namespace {

class DorvCliSearch : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The names and sizes written here are what the
  // tables below spell out, so a new entry under Music can change many expected lists.
  static void SetUpTestSuite() {
    data_ = new TempDir;
    TestMedia disc{"Disc 1"};
    // Report.TXT is larger than 2147483647 bytes, so its size does not fit a signed 32-bit number;
    // the size and sorting tests rely on that.
    disc.root = {FolderLine("Docs"), FileLine("a.txt", 1536), FileLine("b.zip", 99),
                 FileLine("Report.TXT", 3000000000LL)};
    // Each block pairs a folder path with its entries. The archive b.zip is a file in the root but
    // has blocks of its own, which is how x.txt and y come to lie inside it.
    disc.blocks = {{"Docs", {FileLine("c.txt", 5), FolderLine("Database")}},
                   {"Docs\\Database", {FileLine("db.bin", 7)}},
                   {"b.zip", {FolderLine("inner"), FileLine("x.txt", 3)}},
                   {"b.zip\\inner", {FileLine("y", 4)}}};
    dorv::test::WriteCatalog(*data_ / "Catalogs/Music/Rock", {disc});
    TestMedia jazz{"Jazz CD  "};  // trailing blanks are trimmed in results
    jazz.root = {FileLine("report.doc", 10), FolderLine("Documents")};
    dorv::test::WriteCatalog(*data_ / "Catalogs/Music/Sub/Jazz", {jazz});
    TestMedia film{"Film"};
    film.root = {FileLine("movie.txt", 1)};
    dorv::test::WriteCatalog(*data_ / "Catalogs/Films", {film});
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }

  // The scratch directory belongs to the single test, while the data directory is shared by the
  // suite.
  CliRun Cli(std::vector<std::string> args) {
    return dorv::test::RunCliOn(scratch_, *data_, std::move(args));
  }

  // The first tab-separated field of every output line, joined by ','.
  static std::string Names(const std::string& out) {
    // Output without lines gives an empty string, which the tables use for a search that finds
    // nothing. Two lines starting "a.txt\t" and "c.txt\t" give "a.txt,c.txt".
    std::string names;
    for (const std::string& line : SplitLines(out)) {
      names += (names.empty() ? "" : ",") + FirstField(line, '\t');
    }
    return names;
  }
  static TStringList SplitLines(const std::string& out) {
    TStringList lines;
    size_t start = 0;
    // Only text closed by a newline counts as a line: "a\nb" gives just "a", so an unterminated
    // last line would show up as a missing one.
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
      lines.push_back(out.substr(start, nl - start));
    }
    return lines;
  }

  static TempDir* data_;
  TempDir scratch_;
};

TempDir* DorvCliSearch::data_ = nullptr;

TEST_F(DorvCliSearch, PrintsOneHitPerLineWithTotals) {
  CliRun run = Cli({"search", "--tsv", "Catalogs\\Music", "txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Catalogs in tree order, lines in file order; archive entries carry the
  // archive's path.
  EXPECT_EQ(run.out,
            "a.txt\t1536\tDisc 1\t\t2024-06-15 12:30\tMusic\\Rock\n"
            "Report.TXT\t3000000000\tDisc 1\t\t2024-06-15 12:30\tMusic\\Rock\n"
            "c.txt\t5\tDisc 1\tDocs\\\t2024-06-15 12:30\tMusic\\Rock\n"
            "x.txt\t3\tDisc 1\tb.zip\\\t2024-06-15 12:30\tMusic\\Rock\n");
  // The totals are looked for on stderr, because the exact comparison above leaves room for
  // nothing but hits on stdout.
  EXPECT_NE(run.err.find("Total Matches: 4\n"), std::string::npos) << run.err;
  // The LL suffix makes the whole sum 64-bit: 3000000000 + 1536 + 5 + 3 = 3000001544.
  EXPECT_NE(run.err.find("Total Size: " + FormatByteSize(3000000000LL + 1536 + 5 + 3)),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Searched in "), std::string::npos) << run.err;

  // The plain form aligns the columns, sizes right-aligned and folders <DIR>.
  CliRun plain = Cli({"search", "Music/Sub", "doc"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  TStringList lines = SplitLines(plain.out);
  ASSERT_EQ(lines.size(), 2u) << plain.out;
  // The plain search asks for no order, so the lines are sorted here; 'D' comes before 'r' in byte
  // order, which puts Documents first.
  std::sort(lines.begin(), lines.end());
  // A find from the end limited to position 0 is a prefix test. "Documents" has 9 characters and
  // "report.doc" 10, so one blank of padding precedes the two-blank gap.
  EXPECT_EQ(lines[0].rfind("Documents   <DIR>  Jazz CD  ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("report.doc  ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[0].find("Jazz CD"), lines[1].find("Jazz CD"));
}

TEST_F(DorvCliSearch, EveryOptionOfTheWindow) {
  struct Case {
    std::vector<std::string> args;
    std::string names;  // sorted by name
  };
  // In the last chain "txt" finds four files, "doc" opens a second list, and the filter cuts only
  // that one down to report.doc. The files without "rep" in the first list therefore stay.
  const std::vector<Case> cases = {
      {{"Music", "doc"}, "Docs,Documents,report.doc"},
      {{"--dirs", "Music", "doc"}, "Docs,Documents"},
      {{"--files", "Music", "doc"}, "report.doc"},
      {{"--files", "--dont", "Music", "txt"}, "b.zip,db.bin,report.doc,y"},
      {{"--pos", "equal", "Music", "docs"}, "Docs"},
      {{"--pos", "starts", "Music", "r"}, "report.doc,Report.TXT"},
      {{"--pos", "ends", "Music", ".txt"}, "a.txt,c.txt,Report.TXT,x.txt"},
      {{"Music", "*.doc"}, "report.doc"},
      // Path criteria: the folder Database lies in Docs; DATA also finds DATABASE.
      {{"--field", "path", "--pos", "starts", "--mode", "normal", "Music", "Disc 1:\\Docs\\Data"},
       "db.bin"},
      {{"--field", "media", "Music", "jazz"}, "Documents,report.doc"},
      // Several words: and, or, or one text as typed.
      {{"Music", "re", "doc"}, "report.doc"},
      {{"--mode", "or", "Music", "db", "y"}, "db.bin,y"},
      {{"--mode", "normal", "Music", "b.", "y"}, ""},
      {{"--mode", "normal", "Music", "b.bi"}, "db.bin"},
      {{"Music", "\"x.t\"", "txt"}, "x.txt"},
      // Chains: add opens further lists, filter narrows the last one.
      {{"Music", "a.txt", "--add", "c.txt"}, "a.txt,c.txt"},
      {{"Music", "txt", "--filter", "--dont", "a."}, "c.txt,Report.TXT,x.txt"},
      {{"Music", "txt", "--add", "doc", "--filter", "--files", "rep"},
       "a.txt,c.txt,report.doc,Report.TXT,x.txt"},
      {{"/", "movie"}, "movie.txt"},
      {{"Films", "--pos", "equal", "movie.txt"}, "movie.txt"},
  };
  for (const Case& c : cases) {
    // Sorting by name fixes the order of the expected lists. That order ignores case: Report.TXT
    // stands between c.txt and x.txt.
    std::vector<std::string> args = {"search", "--tsv", "--sort", "name"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun run = Cli(args);
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    // An empty expected list also means exit status 1, so a row cannot pass by failing with status
    // 2.
    EXPECT_EQ(run.status, c.names.empty() ? 1 : 0) << what << run.err;
    EXPECT_EQ(Names(run.out), c.names) << what;
  }
}

TEST_F(DorvCliSearch, SortsByAnyColumn) {
  // Searches the Rock catalog for "*", which matches every entry, so only the order differs
  // between calls.
  auto sorted = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"search", "--tsv", "Music\\Rock", "*"};
    args.insert(args.end(), extra.begin(), extra.end());
    CliRun run = Cli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return Names(run.out);
  };
  // Folders first by size (their order among themselves is the sort's);
  // sizes of 2 GiB and more by value; --desc reverses the whole order.
  std::string bySize = sorted({"--sort", "size"});
  TStringList names;
  for (size_t start = 0;;) {
    size_t comma = bySize.find(',', start);
    names.push_back(bySize.substr(start, comma - start));
    // The last name has no comma after it. Leaving before start is advanced matters, since npos +
    // 1 wraps to 0 and the loop would begin again.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Rock holds three folders and seven files, counting those inside b.zip.
  ASSERT_EQ(names.size(), 10u) << bySize;
  TStringList folders(names.begin(), names.begin() + 3);
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (TStringList{"Database", "Docs", "inner"}));
  // The sizes run 3, 4, 5, 7, 99, 1536, 3000000000. Read as a signed 32-bit number the last would
  // be -1294967296 and sort ahead of x.txt.
  EXPECT_EQ(bySize.substr(bySize.find("x.txt")), "x.txt,y,c.txt,db.bin,b.zip,a.txt,Report.TXT");
  std::string reversed;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    reversed += (reversed.empty() ? "" : ",") + *it;
  }
  // The expectation is built from the ascending run, so folders that tie on size must be reversed
  // too. The upper-case SIZE shows that column names are taken in either case.
  EXPECT_EQ(sorted({"--sort", "SIZE", "--desc"}), reversed);
  // Only db.bin lies in Docs\Database, the last path when case is ignored; by bytes, the paths in
  // b.zip would come after it.
  EXPECT_EQ(sorted({"--sort", "path", "--desc"}).substr(0, 6), "db.bin");
  // Type: by extension.
  std::string byType = sorted({"--sort", "type"});
  // The extensions order as bin, txt, zip, whatever the names before them.
  EXPECT_LT(byType.find("db.bin"), byType.find("a.txt")) << byType;
  EXPECT_LT(byType.find("a.txt"), byType.find("b.zip")) << byType;
}

TEST_F(DorvCliSearch, NothingFoundAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"search", "Music", "nothing-like-this"}, 1, "No Match Found.\n"},
      {{"search", "Nope", "x"}, 2, "Catalog not found: Catalogs\\Nope"},
      {{"search"}, 2, "search: missing NODE WORDS"},
      {{"search", "Music"}, 2, "search: missing WORDS"},
      {{"search", "Music", "x", "--add"}, 2, "no words before the end"},
      {{"search", "Music", "--filter", "x"}, 2, "search: missing WORDS"},
      {{"search", "Music", "x", "--add", "--filter", "y"}, 2, "no words before --filter"},
      {{"search", "--pos", "middle", "Music", "x"}, 2, "--pos takes one of"},
      {{"search", "--sort", "colour", "Music", "x"}, 2, "--sort takes one of"},
      {{"search", "--desc", "Music", "x"}, 2, "--desc needs --sort"},
      {{"search", "--mode"}, 2, "--mode needs a value"},
      {{"search", "--frob", "Music", "x"}, 2, "search: unknown option --frob"},
  };
  for (const Case& c : cases) {
    CliRun run = Cli(c.args);
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    EXPECT_EQ(run.status, c.status) << what << run.err;
    // Only a part of stderr is compared, so a row holds the telling words and not the full
    // message.
    EXPECT_NE(run.err.find(c.err), std::string::npos) << what << run.err;
    if (c.status == 1) {
      EXPECT_EQ(run.out, "") << what;
    }
  }
}

// A damaged boundary is reported by search and ls (exit 1, the damage
// message), and no hit is ever filed under another media.
TEST(DorvCliDamage, SearchAndLsReportDamageInsteadOfMisfiling) {
  struct Case {
    const char* what;
    std::function<void(std::string& dat, std::string& cat, const std::vector<MediaRecord>&)> damage;
  };
  // Rewrites one record in place: decode record n, change its end, encode it again over the same
  // number of bytes, so the other records keep their offsets.
  auto setCatEnd = [](std::string& dat, int n, int32_t value) {
    const size_t at = size_t(n) * kMediaRecordSize;
    MediaRecord r = DecodeMediaRecord(reinterpret_cast<const unsigned char*>(dat.data() + at));
    r.CatEnd = value;
    const MediaRecordBytes bytes = EncodeMediaRecord(r);
    dat.replace(at, bytes.size(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  const std::vector<Case> cases = {
      {"header byte", [](std::string&, std::string& cat,
                         const std::vector<MediaRecord>& r) { cat[size_t(r[1].CatStart)] = 'x'; }},
      {"CatEnd bit",
       [&](std::string& dat, std::string&, const std::vector<MediaRecord>& r) {
         // Flipping this bit moves the end by exactly 4 in one direction or the other, for example
         // 41 to 45 or 45 to 41. The boundary is then wrong but still plausible.
         setCatEnd(dat, 0, r[0].CatEnd ^ 4);
       }},
      {"truncated", [](std::string&, std::string& cat,
                       const std::vector<MediaRecord>&) { cat.resize(cat.size() - 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir data, scratch;
    std::vector<TestMedia> medias;
    // Both medias hold the same names, so a hit filed under the wrong one would look right in the
    // output.
    for (const char* name : {"One", "Two"}) {
      TestMedia m{name};
      m.root = {FolderLine("Dir"), FileLine("hit.txt", 1)};
      m.blocks = {{"Dir", {FileLine("hit.txt", 2)}}};
      medias.push_back(m);
    }
    const std::string base = data / "Catalogs/C";
    // The catalog is written whole first, because the damage functions need the true boundaries
    // from its records.
    const std::vector<MediaRecord> records = dorv::test::WriteCatalog(base, medias);
    std::string dat = ReadFile(base + ".dat"), cat = ReadFile(base + ".cat");
    c.damage(dat, cat, records);
    dorv::test::WriteFile(base + ".dat", dat);
    dorv::test::WriteFile(base + ".cat", cat);

    CliRun search = RunCli(scratch, {"--data", data.Path(), "search", "--tsv", "C", "hit"});
    // Damage ends with the failure status 2, which keeps it apart from 1, a search that found
    // nothing.
    EXPECT_EQ(search.status, 2) << search.out;
    EXPECT_NE(search.err.find("The catalog is damaged"), std::string::npos) << search.err;
    // Not even hits from an intact part may be printed before the damage is reported.
    EXPECT_EQ(search.out, "");
    // Each case changes one place, yet ls must refuse both medias, not just the one whose bytes
    // were touched.
    for (const char* media : {"One", "Two"}) {
      CliRun ls = RunCli(scratch, {"--data", data.Path(), "ls", "C", media});
      EXPECT_EQ(ls.status, 2) << media << ls.out;
      EXPECT_NE(ls.err.find("The catalog is damaged"), std::string::npos) << media << ls.err;
      EXPECT_EQ(ls.out, "") << media;
    }
  }
}

}  // namespace
