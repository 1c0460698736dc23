// dorv-cli index, run as the built program over catalogs made by the test
// catalog writer.
#include <gtest/gtest.h>

#include "CatalogWriter.h"
#include "CliRunner.h"
#include "TestSupport.h"
#include "engine/search/kxNameIndexWriter.h"

using dorv::test::CliRun;
using dorv::test::FileLine;
using dorv::test::RunCli;
using dorv::test::TempDir;
using dorv::test::TestMedia;

namespace {

// Runs the built program's index command over small catalogs and checks its exit status, its
// output and which catalogs then report a Ready name index. The first test walks a table of
// command lines and settings, the second switches NameIndex in Dorv.Ini between two adds, and the
// third indexes a catalog and then changes it with another command. No state passes between tests,
// as each makes its own temporary data folder, in the two looped tests a new one for every case.
struct IndexCase {
  std::vector<std::string> args;
  const char* ini;  // Dorv.Ini, or null for none
  int status;
  const char* out;
  const char* err;                   // a part of stderr
  std::vector<const char*> indexed;  // catalogs with a current index afterwards
};

TEST(DorvCliIndex, BuildsTheIndexesOfANode) {
  // Rows with a null ini run without a Dorv.Ini. For "Home" only the first line of output is
  // given, that of Disks; that Sticks was indexed too shows in the last column.
  const IndexCase cases[] = {
      {{"index", "Home/Disks"}, nullptr, 0, "Indexed Home\\Disks: 3 entries, ", "", {"Disks"}},
      {{"index", "Home"}, nullptr, 0, "Indexed Home\\Disks: 3 entries, ", "", {"Disks", "Sticks"}},
      {{"index", "Catalogs\\Home\\Sticks"},
       "[Dorv]\r\nNameIndex=1\r\n",
       0,
       "Indexed Home\\Sticks: 1 entries, ",
       "",
       {"Sticks"}},
      {{"index", "Home"}, "[Dorv]\r\nNameIndex=0\r\n", 2, "", "name indexes are switched off", {}},
      {{"index", "Nowhere"}, nullptr, 2, "", "Catalog not found", {}},
      {{"index"}, nullptr, 2, "", "index: missing NODE", {}},
      {{"index", "Home/Disks", "more"}, nullptr, 2, "", "index: unexpected argument 'more'", {}},
  };
  for (const IndexCase& c : cases) {
    // New folders for each case, so an index built by one case cannot satisfy the next.
    TempDir data, scratch;
    TestMedia disk{"Disk"};
    disk.root = {FileLine("report.txt", 1), FileLine("notes.txt", 2), FileLine("a.jpg", 3)};
    dorv::test::WriteCatalog(data / "Catalogs/Home/Disks", {disk});
    TestMedia stick{"Stick"};
    stick.root = {FileLine("report.doc", 4)};
    dorv::test::WriteCatalog(data / "Catalogs/Home/Sticks", {stick});
    if (c.ini) dorv::test::WriteFile(data / "Dorv.Ini", c.ini);
    std::vector<std::string> args = {"--data", data.Path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunCli(scratch, args);
    // The case without a NODE has "index" as its only argument, so args[1] may be read only after
    // the size check.
    const std::string what = c.args.size() > 1 ? c.args[1] : "(none)";
    EXPECT_EQ(run.status, c.status) << what << "\n" << run.err;
    // rfind from position 0 tests for a prefix, which leaves the rest of the line after "3
    // entries, " open. An empty out matches at 0 whatever was printed, so the failing cases do not
    // check stdout.
    EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << what << "\n" << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << what << "\n" << run.err;
    for (const char* name : {"Disks", "Sticks"}) {
      // Both catalogs are looked at in every case: indexing Home/Disks must make Disks Ready and
      // must also leave Sticks without a Ready index.
      const bool wanted = std::find_if(c.indexed.begin(), c.indexed.end(), [&](const char* n) {
                            return std::string(n) == name;
                          }) != c.indexed.end();
      const std::string base = data / (std::string("Catalogs/Home/") + name);
      EXPECT_EQ(dorv::NameIndexState(base) == dorv::TIndexState::Ready, wanted) << what << name;
    }
  }
}

// With indexes switched off an add writes none; with them on it writes one
// that the search then uses, with the same answer.
TEST(DorvCliIndex, AddHonoursTheSetting) {
  TempDir data, scratch, tree;
  dorv::test::WriteFile(tree / "report one.txt", "x");
  dorv::test::WriteFile(tree / "other.txt", "y");
  auto cli = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data.Path()});
    return RunCli(scratch, args);
  };
  ASSERT_EQ(cli({"new-catalog", "Off"}).status, 0);
  ASSERT_EQ(cli({"new-catalog", "On"}).status, 0);
  // Written before the add to Off and replaced before the add to On; each cli call starts the
  // program anew, so the two adds run under different settings.
  dorv::test::WriteFile(data / "Dorv.Ini", "[Dorv]\r\nNameIndex=0\r\n");
  ASSERT_EQ(cli({"add", "Off", tree.Path()}).status, 0);
  EXPECT_FALSE(dorv::PathExists(data / "Catalogs/Off.idx"));
  dorv::test::WriteFile(data / "Dorv.Ini", "[Dorv]\r\nNameIndex=1\r\n");
  ASSERT_EQ(cli({"add", "On", tree.Path()}).status, 0);
  EXPECT_EQ(dorv::NameIndexState(data / "Catalogs/On"), dorv::TIndexState::Ready);
  const CliRun on = cli({"search", "On", "report"});
  const CliRun off = cli({"search", "Off", "report"});
  EXPECT_EQ(on.status, 0);
  EXPECT_NE(on.out.find("report one.txt"), std::string::npos) << on.out;
  EXPECT_NE(off.out.find("report one.txt"), std::string::npos) << off.out;
}

// Every writer leaves the name index current: search-as-you-type never
// leaves a catalog out after a rename or an edit.
TEST(DorvCliIndex, EveryWriterLeavesTheIndexCurrent) {
  const std::vector<std::vector<std::string>> writers = {
      {"rename", "Disks", "Disk", "Other"},
      {"edit", "Disks", "Disk", "--comments", "x"},
      {"delete", "Disks", "Disk"},
  };
  for (const auto& writer : writers) {
    TempDir data, scratch;
    TestMedia disk{"Disk"};
    disk.root = {FileLine("report.txt", 1)};
    // The second media keeps the catalog from being empty after the delete case.
    dorv::test::WriteCatalog(data / "Catalogs/Disks", {disk, TestMedia("Disk 2")});
    auto cli = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"--data", data.Path()});
      return RunCli(scratch, args);
    };
    // Indexing first means that each writer meets an existing index, not a catalog that never had
    // one.
    ASSERT_EQ(cli({"index", "Disks"}).status, 0);
    const CliRun run = cli(writer);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dorv::NameIndexState(data / "Catalogs/Disks"), dorv::TIndexState::Ready) << writer[0];
  }
}

}  // namespace
