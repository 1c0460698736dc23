// dorv-cli tag, note, rate, tags and edit --location over a real catalog
// and its side store: what they show, how search finds them, that they stay
// with their entries through every change of the catalog (case by case) and
// go with them, and that programs tagging at once lose nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "TestSupport.h"

using dorv::test::CliRun;
using dorv::test::RunCli;
using dorv::test::TCliProcess;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// The marks dorv-cli shows of a file, a folder and the media itself.
const char* const kMarked =
    "Rome/a.jpg: \"tags\":[\"best\"],\"note\":\"the Colosseum\",\"rating\":5}\n"
    "Rome: \"tags\":[\"holiday\",\"Italy\"],\"note\":\"\",\"rating\":0}\n"
    "media: \"location\":\"Shelf 2, box 7\",\"auto_update\":true,\"tags\":[\"disc\"],"
    "\"note\":\"first disc\",\"rating\":0}\n";

struct DorvCliMarks : ::testing::Test {
  TempDir scratch, data, disc, other;
  TempDir elsewhere;  // another machine's data folder

  void SetUp() override {
    fs::create_directories(disc / "Rome");
    fs::create_directories(disc / "Paris");
    WriteFile(disc / "Rome/a.jpg", "a");
    WriteFile(disc / "Rome/b.jpg", "bb");
    WriteFile(disc / "Paris/c.txt", "ccc");
    WriteFile(disc / "d.txt", "dddd");
    WriteFile(other / "x.txt", "x");
    ASSERT_EQ(Cli({"new-catalog", "Home"}).status, 0);
    // Another media before the marked one: its deletion moves Disc's record.
    ASSERT_EQ(Cli({"add", "Home", other.Path(), "--name", "Other"}).status, 0);
    ASSERT_EQ(Cli({"add", "Home", disc.Path(), "--name", "Disc"}).status, 0);
    for (const std::vector<std::string>& edit : std::vector<std::vector<std::string>>{
             {"tag", "Home", "Disc", "Rome", "+holiday", "+Italy"},
             {"tag", "Home", "Disc", "Rome/a.jpg", "+best", "+todo"},
             {"tag", "Home", "Disc", "Rome/a.jpg", "-todo"},
             {"note", "Home", "Disc", "Rome/a.jpg", "the Colosseum"},
             {"rate", "Home", "Disc", "Rome/a.jpg", "5"},
             {"rate", "Home", "Disc", "Rome/b.jpg", "2"},
             {"tag", "Home", "Disc", "+disc"},
             {"note", "Home", "Disc", "first disc"},
             {"edit", "Home", "Disc", "--location", "Shelf 2, box 7", "--auto-update", "on"},
         }) {
      const CliRun run = Cli(edit);
      ASSERT_EQ(run.status, 0) << edit[0] << ": " << run.err;
    }
  }
  CliRun Cli(std::vector<std::string> args, const std::string& dataDir = {}) {
    args.insert(args.begin(), {"--data", dataDir.empty() ? data.Path() : dataDir});
    return RunCli(scratch, std::move(args));
  }
  // The marks' part of the JSON of info (file, folder) and props (media).
  std::string Marks(const std::string& catalog, const std::string& media,
                    const std::string& dataDir = {}) {
    auto tail = [](const CliRun& run, const char* from) {
      const size_t at = run.out.find(from);
      return run.status != 0 || at == std::string::npos ? "<" + run.err + ">\n"
                                                        : run.out.substr(at);
    };
    return "Rome/a.jpg: " +
           tail(Cli({"info", catalog, media, "Rome/a.jpg", "--json"}, dataDir), "\"tags\"") +
           "Rome: " + tail(Cli({"info", catalog, media, "Rome", "--json"}, dataDir), "\"tags\"") +
           "media: " + tail(Cli({"props", catalog, media, "--json"}, dataDir), "\"location\"");
  }
  // The names of the hits of a search, sorted; "<exit N>" when it fails.
  std::string Hits(std::vector<std::string> words) {
    words.insert(words.begin(), {"search", "Home"});
    words.push_back("--tsv");
    const CliRun run = Cli(words);
    if (run.status != 0) return "<exit " + std::to_string(run.status) + ">";
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
      names.push_back(line.substr(0, line.find('\t')));
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : " ") + n;
    return joined;
  }
};

TEST_F(DorvCliMarks, ShownByInfoLsPropsMediasAndTags) {
  EXPECT_EQ(Marks("Home", "Disc"), kMarked);
  const CliRun info = Cli({"info", "Home", "Disc", "Rome/a.jpg"});
  EXPECT_NE(info.out.find("Tags:                best\nRating:              5\n"
                          "Note:                the Colosseum\n"),
            std::string::npos)
      << info.out;
  const CliRun ls = Cli({"ls", "Home", "Disc", "Rome", "--json"});
  EXPECT_NE(ls.out.find("\"name\":\"b.jpg\",\"size\":2,"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("\"is_folder\":false,\"tags\":[],\"note\":\"\",\"rating\":2}"),
            std::string::npos)
      << ls.out;
  const CliRun medias = Cli({"medias", "Home", "--json"});
  EXPECT_NE(medias.out.find("\"location\":\"Shelf 2, box 7\""), std::string::npos) << medias.out;
  EXPECT_NE(medias.out.find("\"location\":\"\",\"auto_update\":false"), std::string::npos)
      << medias.out;
  const CliRun props = Cli({"props", "Home", "Disc"});
  EXPECT_NE(props.out.find("Location:            Shelf 2, box 7\nAuto update:         on\n"
                           "Tags:                disc\nNote:                first disc\n"),
            std::string::npos)
      << props.out;
  const CliRun tags = Cli({"tags"});
  EXPECT_EQ(tags.out, "best\t1\ndisc\t1\nholiday\t1\nItaly\t1\n") << tags.err;
  EXPECT_EQ(Cli({"tags", "Home", "--json"}).out.find("{\"tag\":\"best\",\"count\":1}\n"), 0u);

  // Clearing: an empty note, rating 0, the last tag removed, an empty location.
  ASSERT_EQ(Cli({"note", "Home", "Disc", "Rome/a.jpg", ""}).status, 0);
  ASSERT_EQ(Cli({"rate", "Home", "Disc", "Rome/a.jpg", "0"}).status, 0);
  ASSERT_EQ(Cli({"tag", "Home", "Disc", "Rome/a.jpg", "-BEST"}).status, 0);
  ASSERT_EQ(Cli({"edit", "Home", "Disc", "--location", ""}).status, 0);
  const CliRun cleared = Cli({"info", "Home", "Disc", "Rome/a.jpg", "--json"});
  EXPECT_NE(cleared.out.find("\"tags\":[],\"note\":\"\",\"rating\":0}"), std::string::npos)
      << cleared.out;
  EXPECT_NE(
      Cli({"props", "Home", "Disc", "--json"}).out.find("\"location\":\"\",\"auto_update\":true"),
      std::string::npos);
}

// What cannot be kept is refused with a clear message and changes nothing.
TEST_F(DorvCliMarks, RefusesWhatCannotBeKept) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{"tag", "Home", "Disc", "Rome", "+two words"}, "one word"},
      {{"tag", "Home", "Disc", "Rome", "holiday"}, "+WORD"},
      {{"tag", "Home", "Disc", "Nowhere", "+x"}, "Not found on media Disc: Nowhere"},
      {{"tag", "Home", "Gone", "+x"}, "Media not found: Gone"},
      {{"rate", "Home", "Disc", "Rome", "6"}, "from 0 (none) to 5"},
      {{"edit", "Home", "Disc", "--auto-update", "yes"}, "on or off"},
      {{"note", "Home", "Disc", "Rome", "a", "b"}, "CATALOG MEDIA [PATH] TEXT"},
      {{"search", "Home", "rating:high"}, "rating:high needs a rating from 0 to 5"},
      {{"search", "Home", "tag:"}, "tag: needs a text"},
  };
  for (const auto& c : kCases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0] << " " << c.args.back();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(Marks("Home", "Disc"), kMarked);
}

TEST_F(DorvCliMarks, SearchFindsThemAmongWordsAndOtherTerms) {
  const struct {
    std::vector<std::string> words;
    const char* hits;
  } kCases[] = {
      {{"tag:holiday"}, "Rome"},  // the folder, not what is in it
      {{"tag:ITALY"}, "Rome"},
      {{"tag:hol"}, "<exit 1>"},  // a tag is a whole word
      {{"tag:best"}, "a.jpg"},
      {{"tag:best", "a"}, "a.jpg"},
      {{"tag:best", "b"}, "<exit 1>"},
      {{"note:colosseum"}, "a.jpg"},
      {{"note:COLOSS", "--files"}, "a.jpg"},
      {{"note:colosseum", "--dirs"}, "<exit 1>"},
      {{"rating:>=4"}, "a.jpg"},
      {{"rating:1..3"}, "b.jpg"},
      {{"rating:>0", "--pos", "ends", ".jpg"}, "a.jpg b.jpg"},
      {{"rating:<1", "--files", "--kind", "image"}, "<exit 1>"},
      {{"location:box"}, "Paris Rome a.jpg b.jpg c.txt d.txt"},
      {{"location:box", "txt"}, "c.txt d.txt"},
      {{"location:shelf", "--filter", "--dont", "rating:0"}, "a.jpg b.jpg"},
      {{"x.txt", "--add", "tag:holiday"}, "Rome x.txt"},
      {{"location:box", "--filter", "tag:best"}, "a.jpg"},
  };
  for (const auto& c : kCases) {
    std::string shown;
    for (const std::string& w : c.words) shown += w + " ";
    EXPECT_EQ(Hits(c.words), c.hits) << shown;
  }
}

// Each change of the catalog, and what the marks are after it.
struct SurvivalCase {
  const char* name;
  // Does the change; returns where the media is then (catalog, media, data).
  std::function<std::vector<std::string>(DorvCliMarks&)> change;
  const char* marks;  // nullptr: kMarked
};

class DorvCliMarksSurvive : public DorvCliMarks,
                            public ::testing::WithParamInterface<SurvivalCase> {};

TEST_P(DorvCliMarksSurvive, Case) {
  const std::vector<std::string> where = GetParam().change(*this);
  ASSERT_EQ(where.size(), 3u);
  EXPECT_EQ(Marks(where[0], where[1], where[2]),
            GetParam().marks != nullptr ? GetParam().marks : kMarked);
}

// Waits for the clock's next second: an update then gives the media a new
// identity (its date added counts seconds), not the one it had.
void NextSecond() {
  const std::time_t start = std::time(nullptr);
  ASSERT_TRUE(dorv::test::WaitUntil([&] { return std::time(nullptr) > start; }));
}

std::string DateAdded(DorvCliMarks& t) {
  const std::string props = t.Cli({"props", "Home", "Disc", "--json"}).out;
  const size_t at = props.find("\"date_added\"");
  return at == std::string::npos ? props : props.substr(at, 40);
}

std::vector<std::string> Ok(const CliRun& run, std::vector<std::string> where) {
  EXPECT_EQ(run.status, 0) << run.err;
  return where;
}

const std::string kNotFound = "Rome/a.jpg: <dorv-cli: Not found on media Disc: Rome/a.jpg\n>\n";

const SurvivalCase kSurvivalCases[] = {
    {"UpdateWithChangedAndNewFiles",
     [](DorvCliMarks& t) {
       // a.jpg changes, a file comes: every path still there keeps its marks.
       WriteFile(t.disc / "Rome/a.jpg", "changed, and longer");
       WriteFile(t.disc / "Rome/new.jpg", "new");
       const std::string before = DateAdded(t);
       NextSecond();
       const CliRun run = t.Cli({"update", "Home", "Disc", t.disc.Path()});
       EXPECT_NE(DateAdded(t), before);
       return Ok(run, {"Home", "Disc", ""});
     },
     nullptr},
    {"UpdatesWithinTheSecondOfTheAdd",
     [](DorvCliMarks& t) {
       // The same identity kept: the marks stay on it.
       EXPECT_EQ(t.Cli({"update", "Home", "Disc", t.disc.Path()}).status, 0);
       return Ok(t.Cli({"update", "Home", "Disc", t.disc.Path()}), {"Home", "Disc", ""});
     },
     nullptr},
    {"RenameOfTheMedia",
     [](DorvCliMarks& t) {
       return Ok(t.Cli({"rename", "Home", "Disc", "Disc 1"}), {"Home", "Disc 1", ""});
     },
     nullptr},
    {"DeletionOfAnotherMedia",
     [](DorvCliMarks& t) {
       return Ok(t.Cli({"delete", "Home", "Other"}), {"Home", "Disc", ""});
     },
     nullptr},
    {"RenameOfTheCatalog",
     [](DorvCliMarks& t) {
       return Ok(t.Cli({"rename-catalog", "Home", "Attic"}), {"Attic", "Disc", ""});
     },
     nullptr},
    {"MoveOfTheCatalog",
     [](DorvCliMarks& t) {
       EXPECT_EQ(t.Cli({"new-folder", "Old"}).status, 0);
       return Ok(t.Cli({"move", "Home", "Old"}), {"Old/Home", "Disc", ""});
     },
     nullptr},
    {"ExportAndReimportOfTheFiles",
     [](DorvCliMarks& t) {
       // The catalog's files copied to another machine's data folder.
       const TempDir& elsewhere = t.elsewhere;
       fs::create_directories(elsewhere / "Catalogs");
       for (const auto& file : fs::directory_iterator(t.data / "Catalogs")) {
         if (file.path().filename().string().rfind("Home.", 0) == 0) {
           fs::copy_file(file.path(), elsewhere / "Catalogs" / file.path().filename(),
                         fs::copy_options::overwrite_existing);
         }
       }
       fs::remove_all(t.data / "Catalogs");
       return std::vector<std::string>{"Home", "Disc", elsewhere.Path()};
     },
     nullptr},
    {"DeletionOfTheEntry",
     [](DorvCliMarks& t) {
       // Gone from the disc and updated: the marks go; the file back is new.
       fs::remove(t.disc / "Rome/a.jpg");
       NextSecond();
       EXPECT_EQ(t.Cli({"update", "Home", "Disc", t.disc.Path()}).status, 0);
       EXPECT_NE(t.Marks("Home", "Disc").find(kNotFound), std::string::npos);
       WriteFile(t.disc / "Rome/a.jpg", "a");
       return Ok(t.Cli({"update", "Home", "Disc", t.disc.Path()}), {"Home", "Disc", ""});
     },
     "Rome/a.jpg: \"tags\":[],\"note\":\"\",\"rating\":0}\n"
     "Rome: \"tags\":[\"holiday\",\"Italy\"],\"note\":\"\",\"rating\":0}\n"
     "media: \"location\":\"Shelf 2, box 7\",\"auto_update\":true,\"tags\":[\"disc\"],"
     "\"note\":\"first disc\",\"rating\":0}\n"},
    {"DeletionOfTheMedia",
     [](DorvCliMarks& t) {
       // Added again at once (within its second, so with the same identity):
       // a new media, without the old one's marks.
       EXPECT_EQ(t.Cli({"delete", "Home", "Disc"}).status, 0);
       EXPECT_EQ(t.Cli({"tags", "Home"}).status, 1);
       return Ok(t.Cli({"add", "Home", t.disc.Path(), "--name", "Disc"}), {"Home", "Disc", ""});
     },
     "Rome/a.jpg: \"tags\":[],\"note\":\"\",\"rating\":0}\n"
     "Rome: \"tags\":[],\"note\":\"\",\"rating\":0}\n"
     "media: \"location\":\"\",\"auto_update\":false,\"tags\":[],\"note\":\"\",\"rating\":0}\n"},
};

INSTANTIATE_TEST_SUITE_P(Changes, DorvCliMarksSurvive, ::testing::ValuesIn(kSurvivalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Programs tagging one file at once while another updates its media: every
// tag is kept, and so is what the update found.
TEST_F(DorvCliMarks, ProgramsTaggingAtOnceLoseNothing) {
  WriteFile(disc / "Rome/new.jpg", "new");
  // The update gives the media a new identity while the others tag it.
  NextSecond();
  std::vector<std::unique_ptr<TCliProcess>> running;
  std::string expected = "\"tags\":[\"best\"";
  for (int i = 0; i < 8; ++i) {
    const std::string tag = "p" + std::to_string(i);
    expected += ",\"" + tag + "\"";
    running.push_back(
        std::make_unique<TCliProcess>(scratch, "tag" + std::to_string(i),
                                      std::vector<std::string>{"--data", data.Path(), "tag", "Home",
                                                               "Disc", "Rome/a.jpg", "+" + tag}));
    if (i == 3) {
      running.push_back(std::make_unique<TCliProcess>(
          scratch, "update",
          std::vector<std::string>{"--data", data.Path(), "update", "Home", "Disc", disc.Path()}));
    }
  }
  for (auto& process : running) {
    const CliRun run = process->Wait();
    EXPECT_EQ(run.status, 0) << run.err;
  }
  expected += "],\"note\":\"the Colosseum\",\"rating\":5}\n";
  const CliRun info = Cli({"info", "Home", "Disc", "Rome/a.jpg", "--json"});
  EXPECT_EQ(info.out.substr(info.out.find("\"tags\"")), expected);
  EXPECT_EQ(Hits({"new.jpg"}), "new.jpg");
}

}  // namespace
