// The exports of a media and of a search: CSV, JSON Lines and the HTML report, as the
// command line and the search window write them.
#include "engine/export/kxExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxMediaBase.h"

using namespace dorv;
using dorv::test::FileLine;
using dorv::test::TempDir;
using dorv::test::TestMedia;

namespace {

// The search resumes one character past each match, so overlapping matches count too: "aaa" holds
// "aa" twice.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each test starts from a catalog written to disk and read back, so the exports work on records as
// the store returns them. medias pairs every record with the name shown for its catalog and with
// the base path of the catalog's files.
struct ExportFixture : ::testing::Test {
  TempDir dir;
  std::vector<TkxExportMedia> medias;
  void SetUp() override {
    TestMedia odd{"Odd <&>"};
    // One name gives every format something to escape: the comma and quotes for CSV, the quotes
    // and tab for JSON, the angle brackets for HTML. The media's own name does the same for the
    // HTML headings.
    odd.root = {FileLine("a,\"b\"\t<i>.txt", 7)};
    dorv::test::WriteCatalog(dir / "Cat", {dorv::test::SampleMediaCd1(), odd});
    TkxMediaBase mediaBase;
    mediaBase.SetBaseName(dir / "Cat");
    for (const MediaRecord& r : mediaBase.ReadAllRecords()) {
      medias.push_back({"Music\\Cat", dir / "Cat", r});
    }
  }
};

TEST_F(ExportFixture, AMediaInEachFormat) {
  struct Case {
    TkxExportFormat format;
    std::vector<std::string> holds;  // parts of the text
    // Matched only after a line break, so the first line of the text is not found this way and the
    // check below adds 1 for it.
    std::string line;                // what each line starts with, or ""
    // The number of line breaks expected; 0 means that the lines are not counted, as for HTML.
    size_t lines;
  };
  // CSV has one header line, then 13 entries of the sample media and the single file of the odd
  // one, 15 in all. JSON Lines has no header but a line for each of the two medias, hence 16. In
  // the HTML totals, CD1 exceeds Data by 1.000 bytes and one file, which lie outside Data, and its
  // three folders are Data, Photos and Empty.
  const std::vector<Case> cases = {
      {TkxExportFormat::Csv,
       {"name,size,media,path,modified,catalog\r\n", "Data,,CD1,,2024-06-15 12:30,Music\\Cat\r\n",
        "p1.jpg,100,CD1,Data\\Photos\\,2024-06-15 12:30,Music\\Cat\r\n",
        "d1.txt,5,CD1,Data\\backup.zip\\docs\\,",
        "\"a,\"\"b\"\"\t<i>.txt\",7,Odd <&>,,2024-06-15 12:30,Music\\Cat\r\n"},
       "",
       1 + 13 + 1},
      {TkxExportFormat::JsonLines,
       {"{\"kind\":\"media\",\"name\":\"CD1\",\"catalog\":\"Music\\\\Cat\",\"size\":",
        "{\"kind\":\"entry\",\"name\":\"Photos\",\"size\":null,\"is_folder\":true,\"media\":"
        "\"CD1\",\"path\":\"Data\\\\\",\"modified\":\"2024-06-15T12:30:00",
        "\"name\":\"a,\\\"b\\\"\\t<i>.txt\",\"size\":7,"},
       "{\"kind\":\"",
       2 + 13 + 1},
      {TkxExportFormat::Html,
       {"<!DOCTYPE html>", "<title>Report</title>", "<h2>CD1</h2>", "<h2>Odd &lt;&amp;&gt;</h2>",
        // A folder: its bytes, files and folders at any depth; an archive counts as a file.
        ">CD1</td><td class=\"n\">1.5 MB</td><td class=\"n\">1.574.164</td><td "
        "class=\"n\">5</td><td class=\"n\">3</td></tr>",
        ">Data</td><td class=\"n\">1.5 MB</td><td class=\"n\">1.573.164</td><td "
        "class=\"n\">4</td><td class=\"n\">1</td></tr>",
        ">Photos</td><td class=\"n\">300</td><td class=\"n\">300</td><td class=\"n\">2</td>",
        ">Empty</td><td class=\"n\">0</td><td class=\"n\">0</td><td class=\"n\">0</td>",
        "@media print", "</html>\n"},
       "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ExportExtension(c.format));
    const std::string text = ExportMedias(medias, c.format, "Report");
    for (const std::string& part : c.holds) EXPECT_NE(text.find(part), std::string::npos) << part;
    if (c.lines > 0) {
      EXPECT_EQ(Count(text, "\n"), c.lines) << text;
    }
    if (!c.line.empty()) {
      // For JSON Lines, 15 of the 16 lines follow a line break; the added 1 stands for the first.
      EXPECT_EQ(Count(text, "\n" + c.line) + 1, c.lines) << text;
    }
  }
  const std::string html = ExportMedias(medias, TkxExportFormat::Html, "Report");
  // Self-contained: nothing to fetch; the folders inside archives are no rows of their own.
  for (const char* outside : {"http", "src=", "<link", "<script", ">docs<", ">Docs<"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  EXPECT_EQ(Count(html, "<tr><td style"), 5u);  // CD1, Data, Photos, Empty; Odd's root
}

// CSV and HTML get the hits through an index list, JSON Lines gets a null pointer instead of one.
// In each format the number of rows must equal the number of hits.
TEST_F(ExportFixture, TheHitsOfASearchInTheOrderGiven) {
  TSearchRequest request;
  request.Catalogs = {{"Music\\Cat", dir / "Cat"}};
  request.Steps = {{TSearchAction::New, ".", {}}};
  const TSearchRun run = RunSearchRequest(request);
  // With fewer lines a reversed order would hardly differ from the given one.
  ASSERT_GE(run.Lines.size(), 3u);
  std::vector<size_t> order(run.Lines.size());
  // Entry i names the hit to write as row i: three hits give 2, 1, 0.
  for (size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
  const std::string csv = ExportResults(run.Lines, &order, TkxExportFormat::Csv, "Hits");
  EXPECT_EQ(csv.rfind("name,size,media,path,modified,catalog\r\n", 0), 0u);
  EXPECT_EQ(Count(csv, "\r\n"), run.Lines.size() + 1);
  const std::string json = ExportResults(run.Lines, nullptr, TkxExportFormat::JsonLines, "Hits");
  EXPECT_EQ(Count(json, "\n"), run.Lines.size());
  // The catalog closes each JSON object, so finding it together with the brace and the line break
  // once per hit shows that each line is complete.
  EXPECT_EQ(Count(json, "\"catalog\":\"Music\\\\Cat\"}\n"), run.Lines.size());
  const std::string html = ExportResults(run.Lines, &order, TkxExportFormat::Html, "Hits");
  EXPECT_EQ(Count(html, "<tr><td>"), run.Lines.size());
  // In an HTML cell the tab of the name comes out as a space, and the quotes and angle brackets as
  // entities.
  EXPECT_NE(html.find("<td>a,&quot;b&quot; &lt;i&gt;.txt</td>"), std::string::npos) << html;
  // The reverse order: the first hit is the last row.
  const std::string first =
      csv.substr(csv.find("\r\n") + 2, csv.find(',', csv.find("\r\n")) - csv.find("\r\n") - 2);
  EXPECT_GT(html.rfind("<td>" + first), html.find("<tr><td>")) << first;
}

// "json" and "jsonl" are two names of one format, whose extension is .jsonl. An unknown name gives
// an empty result, not a default format.
TEST(ExportFormats, ByNameAndExtension) {
  EXPECT_EQ(ExportFormatByName("CSV"), TkxExportFormat::Csv);
  EXPECT_EQ(ExportFormatByName("json"), TkxExportFormat::JsonLines);
  EXPECT_EQ(ExportFormatByName("jsonl"), TkxExportFormat::JsonLines);
  EXPECT_EQ(ExportFormatByName("html"), TkxExportFormat::Html);
  EXPECT_FALSE(ExportFormatByName("xml"));
  EXPECT_STREQ(ExportExtension(TkxExportFormat::JsonLines), ".jsonl");
}

}  // namespace
