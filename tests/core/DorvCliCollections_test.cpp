// dorv-cli collection and collections over real catalogs: hand-picked
// entries across catalogs shown in search's columns, saved searches run when
// shown, entries of a deleted media shown as gone, a file that is no
// collections file left alone, and programs adding at once losing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "TestSupport.h"

using dorv::test::CliRun;
using dorv::test::ReadFile;
using dorv::test::RunCli;
using dorv::test::TCliProcess;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Tab-separated hits without their modified column (the fifth).
std::string WithoutTimes(const std::string& tsv) {
  std::string out;
  size_t start = 0;
  while (start < tsv.size()) {
    // On a last line without a newline, end is npos. The length passed to substr is then still far
    // too large and is cut to the end of the text, and the loop leaves at the break below.
    const size_t end = tsv.find('\n', start);
    std::string line = tsv.substr(start, end - start);
    size_t tab = 0;
    // Four steps end on the tab in front of the fifth column. The search starts at index 1, so the
    // first column, the name, must not be empty.
    for (int i = 0; i < 4 && tab != std::string::npos; ++i) tab = line.find('\t', tab + 1);
    const size_t next = tab == std::string::npos ? tab : line.find('\t', tab + 1);
    // Erases from the fourth tab up to, but not including, the fifth, so one separator remains:
    // name, size, media, path, time, catalog becomes name, size, media, path, catalog. A line with
    // fewer than five tabs is kept whole.
    if (next != std::string::npos) line.erase(tab, next - tab);
    out += line + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Two catalogs are built through the program itself: Home with the media Disc (Rome/a.jpg and
// b.txt), and Work/Old with the media Files (f0 to f7). Only Rome/a.jpg carries the tag best at
// the start, which the saved search depends on.
struct DorvCliCollections : ::testing::Test {
  TempDir scratch, data, disc, other;

  void SetUp() override {
    fs::create_directories(disc / "Rome");
    WriteFile(disc / "Rome/a.jpg", "a");
    WriteFile(disc / "b.txt", "bb");
    // Eight files of one byte, one for each of the eight programs that later add at the same time.
    for (int i = 0; i < 8; ++i) WriteFile(other / ("f" + std::to_string(i)), "f");
    // The catalogs come first, then the medias, then the tag, as each step names what the one
    // before it made. A failed assertion here also keeps the test body from running.
    ASSERT_EQ(Cli({"new-catalog", "Home"}).status, 0);
    ASSERT_EQ(Cli({"new-catalog", "Work/Old"}).status, 0);
    ASSERT_EQ(Cli({"add", "Home", disc.Path(), "--name", "Disc"}).status, 0);
    ASSERT_EQ(Cli({"add", "Work/Old", other.Path(), "--name", "Files"}).status, 0);
    ASSERT_EQ(Cli({"tag", "Home", "Disc", "Rome/a.jpg", "+best"}).status, 0);
  }
  CliRun Cli(std::vector<std::string> args) {
    // The data folder goes in front of the command, so that every call of a test works on the same
    // catalogs and the same collections file.
    args.insert(args.begin(), {"--data", data.Path()});
    return RunCli(scratch, std::move(args));
  }
};

TEST_F(DorvCliCollections, HandPickedEntriesAndSavedSearches) {
  // Four adds and one save, in this order. The fourth add repeats the first and must still succeed
  // with status 0, though it adds nothing, so Picks ends with three entries.
  for (const std::vector<std::string>& add : std::vector<std::vector<std::string>>{
           {"collection", "add", "Picks", "Home", "Disc", "Rome/a.jpg"},
           {"collection", "add", "Picks", "Work/Old", "Files", "f3"},
           {"collection", "add", "Picks", "Home", "Disc", "Rome"},
           {"collection", "add", "Picks", "Home", "Disc", "Rome/a.jpg"},  // once only
           {"collection", "save", "Best", "Catalogs", "tag:best", "--files"},
       }) {
    const CliRun run = Cli(add);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const CliRun picks = Cli({"collection", "show", "Picks", "--tsv"});
  EXPECT_EQ(picks.status, 0) << picks.err;
  // Entries at the top of a media have an empty path column, as f3 and Rome do. A folder shows
  // <DIR> in place of a size, and null in the JSON form.
  EXPECT_EQ(WithoutTimes(picks.out),
            "a.jpg\t1\tDisc\tRome\\\tHome\nf3\t1\tFiles\t\tWork\\Old\nRome\t<DIR>\tDisc\t\tHome\n");
  // Asked for as "picks", although it was made as "Picks": collection names are found without
  // regard to case.
  const CliRun json = Cli({"collection", "show", "picks", "--json"});
  EXPECT_NE(json.out.find("{\"name\":\"f3\",\"size\":1,\"is_folder\":false,\"media\":\"Files\""),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"name\":\"Rome\",\"size\":null,\"is_folder\":true"), std::string::npos);
  // The saved search runs as search would, with what is marked now.
  EXPECT_EQ(Cli({"collection", "show", "Best", "--tsv"}).out.substr(0, 6), "a.jpg\t");
  // The tag is set after the search was saved, so b.txt can appear in the next show only if the
  // search runs anew.
  ASSERT_EQ(Cli({"tag", "Home", "Disc", "b.txt", "+best"}).status, 0);
  const CliRun best = Cli({"collection", "show", "Best", "--tsv"});
  EXPECT_NE(best.out.find("b.txt\t2\tDisc\t"), std::string::npos) << best.out;
  EXPECT_EQ(Cli({"collections"}).out, "Picks\t3 entries\nBest\tsearch Catalogs tag:best --files\n");

  // With an entry named, remove takes out that entry alone. With just the collection's name, as in
  // the next call, the whole collection goes, here a saved search.
  ASSERT_EQ(Cli({"collection", "remove", "Picks", "Home", "Disc", "Rome"}).status, 0);
  ASSERT_EQ(Cli({"collection", "remove", "Best"}).status, 0);
  EXPECT_EQ(Cli({"collections"}).out, "Picks\t2 entries\n");
}

// A deleted media's entries are shown as gone, after the others, and kept.
TEST_F(DorvCliCollections, AnEntryOfADeletedMediaIsShownAsGone) {
  // The entry that will be gone is added first. Finding f1 at the head of the output afterwards
  // shows that entries still present come before gone ones, whatever the order of adding.
  ASSERT_EQ(Cli({"collection", "add", "Picks", "Home", "Disc", "Rome/a.jpg"}).status, 0);
  ASSERT_EQ(Cli({"collection", "add", "Picks", "Work/Old", "Files", "f1"}).status, 0);
  ASSERT_EQ(Cli({"delete", "Home", "Disc"}).status, 0);
  const CliRun run = Cli({"collection", "show", "Picks", "--tsv"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(0, 12), "f1\t1\tFiles\t\t");
  // The leading newline proves that this is not the first line. <GONE> stands in the size column
  // and the modified column is empty, so the number of columns is the same as for other entries.
  EXPECT_NE(run.out.find("\na.jpg\t<GONE>\tDisc\tRome\\\t\tHome\n"), std::string::npos) << run.out;
  // The notice goes to stderr and the status stays 0, so a script reading stdout gets nothing but
  // rows.
  EXPECT_NE(run.err.find("1 entry of Picks is gone"), std::string::npos) << run.err;
  EXPECT_NE(Cli({"collection", "show", "Picks", "--json"})
                .out.find("\"catalog\":\"Home\",\"gone\":true}"),
            std::string::npos);
  EXPECT_EQ(Cli({"collections"}).out, "Picks\t2 entries\n");
}

// Each refusal must end with status 2 and its own message. The rows cover an unknown path, media
// and collection, a wrong option value, an option that only a saved search takes, and an unknown
// action.
TEST_F(DorvCliCollections, RefusesWhatItCannotKeepAndLeavesAForeignFileAlone) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{"collection", "add", "Picks", "Home", "Disc", "nope"}, "Not found on media Disc: nope"},
      {{"collection", "add", "Picks", "Home", "Gone", "b.txt"}, "Media not found: Gone"},
      {{"collection", "show", "Nothing"}, "Collection not found: Nothing"},
      {{"collection", "save", "S", "Home", "--pos", "middle", "x"}, "--pos takes one of"},
      {{"collection", "add", "Picks", "Home", "Disc", "b.txt", "--files"}, "saved search"},
      {{"collection", "rename", "Picks"}, "unknown action rename"},
  };
  for (const auto& c : kCases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 2) << c.args[1];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  const std::string file = data / "Collections.txt";
  // Not even the two refused adds may leave a collections file behind, which also clears the way
  // for the foreign file written next.
  EXPECT_FALSE(fs::exists(file));
  WriteFile(file, "my notes\n");
  // This entry does exist on Disc, so the content of the file is the only reason left to refuse.
  // The file must then be unchanged byte for byte.
  const CliRun run = Cli({"collection", "add", "Picks", "Home", "Disc", "b.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("is no collections file"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(file), "my notes\n");
}

// Programs adding at once: every entry is kept.
TEST_F(DorvCliCollections, ProgramsAddingAtOnceLoseNothing) {
  // All eight processes are created before the first Wait. Waiting inside the first loop would run
  // them one after another, and they would never compete for the collections file.
  std::vector<std::unique_ptr<TCliProcess>> running;
  for (int i = 0; i < 8; ++i) {
    running.push_back(std::make_unique<TCliProcess>(
        scratch, "add" + std::to_string(i),
        std::vector<std::string>{"--data", data.Path(), "collection", "add", "Picks", "Work/Old",
                                 "Files", "f" + std::to_string(i)}));
  }
  for (auto& process : running) EXPECT_EQ(process->Wait().status, 0);
  // The eight entries differ, f0 to f7, so a program that overwrote another's addition would show
  // as a count below 8.
  EXPECT_EQ(Cli({"collections"}).out, "Picks\t8 entries\n");
}

}  // namespace
