// dorv-cli export: a catalog, a media or a search as CSV, JSON Lines or the HTML report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "CliRunner.h"
#include "TestSupport.h"

using dorv::test::CliRun;
using dorv::test::FileLine;
using dorv::test::FolderLine;
using dorv::test::ReadFile;
using dorv::test::TempDir;
using dorv::test::TestMedia;
namespace fs = std::filesystem;

namespace {

// All rows share one catalog, Home, with a.txt and Docs/b.txt on Disc 1 and c.txt on Disc 2. The
// sizes 10, 20 and 30 differ, so a row in the output can be told by its size.
TEST(DorvCliExport, WritesEachFormatOrSaysWhyNot) {
  TempDir scratch, data;
  TestMedia one{"Disc 1"}, two{"Disc 2"};
  one.root = {FolderLine("Docs"), FileLine("a.txt", 10)};
  one.blocks = {{"Docs", {FileLine("b.txt", 20)}}};
  two.root = {FileLine("c.txt", 30)};
  dorv::test::WriteCatalog(data / "Catalogs/Home", {one, two});
  const std::string report = scratch / "report.html";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string starts;  // stdout's (or the --output file's) beginning; stderr's part when failing
    std::vector<std::string> holds;
  };
  // The rows also vary how options are given: before or after the catalog, and as "--format=html"
  // in one word. The root "/" finds Disc 1 inside Home, and the folder Docs is reported with 20,
  // the size of the file in it. A search without hits gives status 1, a wrong call 2.
  const std::vector<Case> cases = {
      {{"export", "Home"},
       0,
       "name,size,media,path,modified,catalog\r\n",
       {"b.txt,20,Disc 1,Docs\\,", "c.txt,30,Disc 2,,"}},
      {{"export", "--format", "json", "Home", "Disc 2"},
       0,
       "{\"kind\":\"media\",\"name\":\"Disc 2\",",
       {"{\"kind\":\"entry\",\"name\":\"c.txt\",\"size\":30,"}},
      {{"export", "/", "Disc 1", "--format=html", "--output", report},
       0,
       "<!DOCTYPE html>",
       {"<title>Disc 1</title>", ">Docs</td><td class=\"n\">20</td>"}},
      {{"export", "Home", "--search", "txt", "--format", "csv"},
       0,
       "name,size,media,path,modified,catalog\r\n",
       {"a.txt,10,Disc 1,,", "c.txt,30,Disc 2,,"}},
      {{"export", "Home", "--search", "nothing-like-it"}, 1, "No Match Found.", {}},
      {{"export", "Home", "Disc 9"}, 2, "Media not found: Disc 9", {}},
      {{"export", "Home", "Disc 1", "--search", "a"}, 2, "give no MEDIA", {}},
      {{"export", "Home", "--format", "xml"}, 2, "--format takes one of: csv, json, html", {}},
      {{"export", "Nope"}, 2, "Catalog not found: Catalogs\\Nope", {}},
      {{"export", "Home", "--output", scratch / "no/such/folder.csv"}, 2, "no/such", {}},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    // A report left by an earlier row could otherwise pass for this row's output. Removing a file
    // that does not exist is no error.
    fs::remove(report);
    const CliRun run = dorv::test::RunCliOn(scratch, data, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Only "--output" as a word of its own is recognised here, so a new row must give it that way
    // and write to report, the one file read back below.
    const bool toFile = std::find(c.args.begin(), c.args.end(), "--output") != c.args.end();
    if (c.status != 0) {
      EXPECT_NE(run.err.find(c.starts), std::string::npos) << run.err;
      // A failed export prints nothing on stdout, so a pipe never receives half a document.
      EXPECT_EQ(run.out, "");
      continue;
    }
    const std::string text = toFile ? ReadFile(report) : run.out;
    if (toFile) {
      EXPECT_EQ(run.out, "");
    }
    // Searching backwards from position 0 can match only at the very beginning, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    for (const std::string& part : c.holds) EXPECT_NE(text.find(part), std::string::npos) << text;
  }
  // The row with a target in a folder that does not exist must fail without creating any part of
  // that path.
  EXPECT_FALSE(fs::exists(scratch / "no"));
}

}  // namespace
