// dorv-cli add --metadata and info over files made by the real tools
// (ImageMagick, exiftool, ffmpeg): the facts shown equal what exiftool and
// ffprobe say of the same files, after the media folder is gone too; damaged
// and hostile files are named in the add's report; the side store follows
// its catalog and its medias.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "LoopVolume.h"
#include "TestSupport.h"

using dorv::test::CliRun;
using dorv::test::FindTool;
using dorv::test::ReadFile;
using dorv::test::RunCli;
using dorv::test::RunTool;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The value of key in a one-line JSON object, strings without their quotes;
// "<absent>" when the object has no such key.
std::string JsonValue(const std::string& json, const std::string& key) {
  const std::string mark = "\"" + key + "\":";
  const size_t at = json.find(mark);
  if (at == std::string::npos) return "<absent>";
  size_t pos = at + mark.size();
  if (json[pos] == '"') {
    const size_t end = json.find('"', pos + 1);
    return json.substr(pos + 1, end - pos - 1);
  }
  const size_t end = json.find_first_of(",}", pos);
  return json.substr(pos, end - pos);
}

std::string Tool(const std::string& tool, const std::vector<std::string>& args) {
  std::string out;
  if (!RunTool(tool, args, &out)) return "<failed>";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string Probe(const std::string& entries, const std::string& file) {
  return Tool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", entries, "-of",
                          "default=nw=1:nk=1", file});
}

// One fact of one file and how the reference tool tells it.
struct FactCase {
  const char* file;  // within the media
  const char* key;
  std::vector<std::string> tool;  // the tool and its arguments before the file
  double tolerance;               // < 0: compared as text
  double scale = 1;               // the tool's unit per one of ours (bit/s per kbit/s)
};

const FactCase kCases[] = {
    {"photos/a.jpg",
     "taken",
     {"exiftool", "-s3", "-d", "%Y-%m-%dT%H:%M:%S", "-DateTimeOriginal"},
     -1},
    {"photos/a.jpg", "camera", {"exiftool", "-s3", "-Model"}, -1},
    {"photos/a.jpg", "lens", {"exiftool", "-s3", "-LensModel"}, -1},
    // Orientation 6: shown upright, the stored height is the width.
    {"photos/a.jpg", "width", {"exiftool", "-s3", "-n", "-ImageHeight"}, 0},
    {"photos/a.jpg", "height", {"exiftool", "-s3", "-n", "-ImageWidth"}, 0},
    {"photos/a.jpg", "orientation", {"exiftool", "-s3", "-n", "-Orientation"}, 0},
    {"photos/a.jpg", "latitude", {"exiftool", "-s3", "-n", "-GPSLatitude"}, 1e-6},
    {"photos/a.jpg", "longitude", {"exiftool", "-s3", "-n", "-GPSLongitude"}, 1e-6},
    {"photos/b.jpg", "camera", {"exiftool", "-s3", "-Model"}, -1},
    {"photos/b.jpg", "width", {"exiftool", "-s3", "-n", "-ImageWidth"}, 0},
    {"photos/b.jpg", "latitude", {"exiftool", "-s3", "-n", "-GPSLatitude"}, 1e-6},
    {"photos/b.jpg", "longitude", {"exiftool", "-s3", "-n", "-GPSLongitude"}, 1e-6},
    {"music/song.mp3", "artist", {"ffprobe:format_tags=artist"}, -1},
    {"music/song.mp3", "album", {"ffprobe:format_tags=album"}, -1},
    {"music/song.mp3", "title", {"ffprobe:format_tags=title"}, -1},
    {"music/song.mp3", "track", {"ffprobe:format_tags=track"}, 0},
    {"music/song.mp3", "year", {"ffprobe:format_tags=date"}, 0},
    {"music/song.mp3", "genre", {"ffprobe:format_tags=genre"}, -1},
    {"music/song.mp3", "duration", {"ffprobe:format=duration"}, 0.01},
    {"music/song.mp3", "bitrate", {"ffprobe:format=bit_rate"}, 1, 1000},
    {"music/song.flac", "artist", {"ffprobe:format_tags=artist"}, -1},
    {"music/song.flac", "duration", {"ffprobe:format=duration"}, 0.01},
    {"films/clip.mp4", "duration", {"ffprobe:format=duration"}, 0.001},
    {"films/clip.mp4", "width", {"ffprobe:stream=width"}, 0},
    {"films/clip.mp4", "height", {"ffprobe:stream=height"}, 0},
    {"films/clip.mp4", "codec", {"ffprobe:stream=codec_name"}, -1},
    {"films/clip.mkv", "codec", {"ffprobe:stream=codec_name"}, -1},
    {"films/clip.mkv", "width", {"ffprobe:stream=width"}, 0},
};

// The media, made once: what the tools say of its files, the add's report,
// then the media folder removed.
struct Shared {
  TempDir scratch, data, media;
  std::map<std::string, std::string> expected;  // file + key -> the tool's value
  CliRun add;
  bool made = false;
};

Shared* shared = nullptr;

bool MakeMedia(const std::string& m) {
  fs::create_directories(m + "/photos");
  fs::create_directories(m + "/music");
  fs::create_directories(m + "/films");
  fs::create_directories(m + "/bad");
  const std::string a = m + "/photos/a.jpg", b = m + "/photos/b.jpg";
  return RunTool("convert", {"-size", "64x48", "xc:red", a}) &&
         RunTool("exiftool", {"-q", "-overwrite_original", "-Make=Canon", "-Model=Canon EOS 5D",
                              "-LensModel=EF 50mm f/1.8", "-DateTimeOriginal=2019:07:14 12:30:05",
                              "-Orientation#=6", "-GPSLatitude=48.8583", "-GPSLatitudeRef=N",
                              "-GPSLongitude=2.2945", "-GPSLongitudeRef=E", a}) &&
         RunTool("convert", {"-size", "40x30", "gradient:", b}) &&
         RunTool("exiftool",
                 {"-q", "-overwrite_original", "-Make=NIKON CORPORATION", "-Model=NIKON D750",
                  "-DateTimeOriginal=2020:01:02 03:04:05", "-GPSLatitude=33.8688",
                  "-GPSLatitudeRef=S", "-GPSLongitude=151.2093", "-GPSLongitudeRef=W", b}) &&
         RunTool("ffmpeg", {"-v",
                            "error",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=440:duration=3",
                            "-metadata",
                            "artist=Édith Piaf",
                            "-metadata",
                            "album=Best of",
                            "-metadata",
                            "title=La vie en rose",
                            "-metadata",
                            "track=3",
                            "-metadata",
                            "date=1960",
                            "-metadata",
                            "genre=Chanson",
                            "-b:a",
                            "128k",
                            m + "/music/song.mp3"}) &&
         RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=220:duration=2",
                            "-metadata", "artist=Nina", m + "/music/song.flac"}) &&
         RunTool("ffmpeg",
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                  "-c:v", "libx264", "-pix_fmt", "yuv420p", m + "/films/clip.mp4"}) &&
         RunTool("ffmpeg",
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=30:duration=1",
                  "-c:v", "mpeg4", m + "/films/clip.mkv"});
}

class DorvCliFacts : public ::testing::TestWithParam<FactCase> {
 public:
  static void SetUpTestSuite() {
    for (const char* tool : {"convert", "exiftool", "ffmpeg", "ffprobe"}) {
      if (FindTool(tool).empty()) return;
    }
    shared = new Shared;
    Shared& s = *shared;
    const std::string m = s.media.Path();
    if (!MakeMedia(m)) return;
    // A picture cut off in its Exif block, a song whose tag claims 256 MB
    // and a film of noise.
    const std::string jpeg = ReadFile(m + "/photos/a.jpg");
    WriteFile(m + "/bad/cut.jpg", jpeg.substr(0, 300));
    WriteFile(m + "/bad/huge-tag.mp3",
              std::string("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10) + std::string(4096, 'x'));
    WriteFile(m + "/bad/noise.mp4", std::string(5000, '\x5a'));
    for (const FactCase& c : kCases) {
      const std::string file = m + "/" + c.file;
      std::vector<std::string> tool = c.tool;
      std::string value;
      if (tool[0].rfind("ffprobe:", 0) == 0) {
        value = Probe(tool[0].substr(8), file);
      } else {
        const std::string exe = tool[0];
        tool.erase(tool.begin());
        tool.push_back(file);
        value = Tool(exe, tool);
      }
      s.expected[std::string(c.file) + "|" + c.key] = value;
    }
    RunCli(s.scratch, {"--data", s.data.Path(), "new-catalog", "C"});
    s.add =
        RunCli(s.scratch, {"--data", s.data.Path(), "add", "C", m, "--name", "M", "--metadata"});
    fs::remove_all(m);
    s.made = true;
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  void SetUp() override {
    if (shared == nullptr || !shared->made) {
      GTEST_SKIP() << "convert, exiftool, ffmpeg and ffprobe are needed to make the files";
    }
  }
  CliRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", shared->data.Path()});
    return RunCli(shared->scratch, std::move(args));
  }
};

TEST_P(DorvCliFacts, InfoShowsWhatTheToolsSay) {
  const FactCase& c = GetParam();
  const std::string expected = shared->expected.at(std::string(c.file) + "|" + c.key);
  ASSERT_NE(expected, "<failed>");
  ASSERT_FALSE(expected.empty()) << c.file << " " << c.key;
  const CliRun info = Cli({"info", "C", "M", c.file, "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  const std::string shown = JsonValue(info.out, c.key);
  if (c.tolerance < 0) {
    EXPECT_EQ(shown, expected) << info.out;
  } else {
    // A frame rate of "25/1", a track of "3/12".
    double want = std::stod(expected.substr(0, expected.find('/')));
    EXPECT_NEAR(std::stod(shown), want / c.scale, c.tolerance) << info.out;
  }
}

std::string CaseName(const ::testing::TestParamInfo<FactCase>& info) {
  std::string name = std::string(info.param.file) + "_" + info.param.key;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, DorvCliFacts, ::testing::ValuesIn(kCases), CaseName);

TEST_F(DorvCliFacts, TheAddNamesDamagedAndHostileFilesAndSucceeds) {
  ASSERT_EQ(shared->add.status, 0) << shared->add.err;
  for (const char* name : {"cut.jpg", "huge-tag.mp3", "noise.mp4"}) {
    EXPECT_NE(shared->add.err.find(std::string("bad/") + name + ": "), std::string::npos)
        << name << "\n"
        << shared->add.err;
  }
  // A damaged file is still catalogued, without facts.
  const CliRun info = Cli({"info", "C", "M", "bad/cut.jpg", "--json"});
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(JsonValue(info.out, "kind"), "image");
  EXPECT_EQ(JsonValue(info.out, "width"), "<absent>");
}

TEST_F(DorvCliFacts, InfoTellsNameSizeAndKindInText) {
  const CliRun info = Cli({"info", "C", "M", "photos\\a.jpg"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Kind:                image"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Camera:              Canon EOS 5D"), std::string::npos);
  EXPECT_EQ(Cli({"info", "C", "M", "photos/none.jpg"}).status, 2);
  const CliRun folder = Cli({"info", "C", "M", "music", "--json"});
  EXPECT_EQ(JsonValue(folder.out, "kind"), "folder");
  EXPECT_EQ(JsonValue(folder.out, "size"), "null");
}

TEST_F(DorvCliFacts, SearchFindsFilesByTheirFacts) {
  const struct {
    std::vector<std::string> words;
    std::set<std::string> names;  // none: exit status 1
  } cases[] = {
      {{"artist:edith"}, {"song.mp3"}},
      {{"artist:ÉDITH"}, {"song.mp3"}},
      {{"--exact-accents", "artist:edith"}, {}},
      {{"camera:nikon"}, {"b.jpg"}},
      {{"taken:2019"}, {"a.jpg"}},
      {{"taken:2019-07"}, {"a.jpg"}},
      {{"taken:2019-07-14..2019-07-20"}, {"a.jpg"}},
      {{"taken:2019-07-15..2019-07-20"}, {}},
      {{"taken:>=2019-08"}, {"b.jpg"}},
      {{"width:48"}, {"a.jpg"}},
      {{"width:<48"}, {"b.jpg"}},
      {{"width:>=160"}, {"clip.mp4", "clip.mkv"}},
      {{"duration:>1.5"}, {"song.mp3", "song.flac", "clip.mp4"}},
      {{"year:1960..1969"}, {"song.mp3"}},
      {{"latitude:<0"}, {"b.jpg"}},
      {{"codec:mpeg4"}, {"clip.mkv"}},
      // With name words, the other criteria, --or lists and --add steps.
      {{"clip", "duration:>1.5"}, {"clip.mp4"}},
      {{"--kind", "video", "width:>100"}, {"clip.mp4", "clip.mkv"}},
      {{"--mode", "or", "artist:nina", "camera:nikon"}, {"song.flac", "b.jpg"}},
      {{"camera:canon", "--add", "codec:h264"}, {"a.jpg", "clip.mp4"}},
      // A word with a colon that names no fact stays a word.
      {{"films:x"}, {}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += w + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> args = {"search", "C", "--json"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const CliRun run = Cli(args);
    ASSERT_EQ(run.status, c.names.empty() ? 1 : 0) << run.err;
    std::set<std::string> names;
    size_t pos = 0;
    while (pos < run.out.size()) {
      const size_t end = run.out.find('\n', pos);
      names.insert(JsonValue(run.out.substr(pos, end - pos), "name"));
      pos = end == std::string::npos ? run.out.size() : end + 1;
    }
    EXPECT_EQ(names, c.names);
  }
  const CliRun bad = Cli({"search", "C", "width:big"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("width:big"), std::string::npos) << bad.err;
}

// The side store beside a small catalog of its own, through the commands
// that change medias and catalogs.
struct DorvCliSideStore : ::testing::Test {
  TempDir scratch, data, desktop, media, other;
  void SetUp() override {
    if (FindTool("convert").empty() || FindTool("exiftool").empty()) {
      GTEST_SKIP() << "convert and exiftool are needed to make the picture";
    }
    ::setenv("XDG_DATA_HOME", desktop.Path().c_str(), 1);
    ASSERT_TRUE(RunTool("convert", {"-size", "20x10", "xc:blue", media / "p.jpg"}));
    ASSERT_TRUE(RunTool(
        "exiftool", {"-q", "-overwrite_original", "-Make=Pentax", "-Model=K-1", media / "p.jpg"}));
    WriteFile(other / "note.txt", "x");
  }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }
  CliRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data.Path()});
    return RunCli(scratch, std::move(args));
  }
  std::string Camera(const std::string& catalog, const std::string& name) {
    return JsonValue(Cli({"info", catalog, name, "p.jpg", "--json"}).out, "camera");
  }
  // The medias the store knows, by real SQLite.
  int StoredMedias(const std::string& db) {
    sqlite3* handle = nullptr;
    int count = -1;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_exec(
          handle, "SELECT count(*) FROM medias",
          [](void* n, int, char** values, char**) {
            *static_cast<int*>(n) = std::atoi(values[0]);
            return 0;
          },
          &count, nullptr);
    }
    sqlite3_close(handle);
    return count;
  }
};

TEST_F(DorvCliSideStore, FactsFollowTheirMediaThroughRenamesAndDeletions) {
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", other.Path(), "--name", "First"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", media.Path(), "--name", "Photos", "--metadata"}).status, 0);
  const std::string base = data / "Catalogs/C";
  const std::string cat = ReadFile(base + ".cat"), dat = ReadFile(base + ".dat"),
                    tre = ReadFile(base + ".tre");
  EXPECT_EQ(Camera("C", "Photos"), "Pentax K-1");
  // Reading facts leaves the catalog's three files as they were.
  EXPECT_EQ(ReadFile(base + ".cat"), cat);
  EXPECT_EQ(ReadFile(base + ".dat"), dat);
  EXPECT_EQ(ReadFile(base + ".tre"), tre);

  // The media renamed, the one before it deleted (its record moves up).
  ASSERT_EQ(Cli({"rename", "C", "Photos", "Pictures"}).status, 0);
  ASSERT_EQ(Cli({"delete", "C", "First"}).status, 0);
  EXPECT_EQ(Camera("C", "Pictures"), "Pentax K-1");

  // Deleted, then catalogued again without reading facts: the old facts
  // are not the new media's, and the next writer removes them.
  ASSERT_EQ(Cli({"delete", "C", "Pictures"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", media.Path(), "--name", "Pictures"}).status, 0);
  EXPECT_EQ(Camera("C", "Pictures"), "<absent>");
  EXPECT_EQ(StoredMedias(base + ".db"), 1);
  // Two folders of one volume added within a second or two: an identity
  // each, so the second's facts do not replace the first's.
  ASSERT_EQ(Cli({"add", "C", media.Path(), "--name", "Again", "--metadata"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", other.Path(), "--name", "Other", "--metadata"}).status, 0);
  EXPECT_EQ(Camera("C", "Again"), "Pentax K-1");
  EXPECT_EQ(StoredMedias(base + ".db"), 3);
}

TEST_F(DorvCliSideStore, AnUpdateKeepsTheFactsOfUnchangedFilesAndReadsAgainWhenAsked) {
  ASSERT_TRUE(RunTool("convert", {"-size", "8x8", "xc:green", media / "keep.jpg"}));
  ASSERT_TRUE(RunTool(
      "exiftool", {"-q", "-overwrite_original", "-Make=Sigma", "-Model=fp", media / "keep.jpg"}));
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", media.Path(), "--name", "Photos", "--metadata"}).status, 0);
  // p.jpg changes (another time), keep.jpg does not.
  fs::last_write_time(media / "p.jpg",
                      fs::last_write_time(media / "p.jpg") - std::chrono::hours(48));
  ASSERT_EQ(Cli({"update", "C", "Photos", media.Path()}).status, 0);
  EXPECT_EQ(JsonValue(Cli({"info", "C", "Photos", "keep.jpg", "--json"}).out, "camera"),
            "Sigma fp");
  EXPECT_EQ(Camera("C", "Photos"), "<absent>");
  const CliRun again = Cli({"update", "C", "Photos", media.Path(), "--metadata"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Camera("C", "Photos"), "Pentax K-1");
}

TEST_F(DorvCliSideStore, ThumbnailsAreSmallUprightAndKeptWithoutTheMedia) {
  // Red at the top of the stored picture, blue at the bottom; orientation 6
  // shows it turned a quarter clockwise: red on the right.
  ASSERT_TRUE(RunTool("convert", {"-size", "1024x768", "gradient:red-blue", media / "big.jpg"}));
  ASSERT_TRUE(
      RunTool("exiftool", {"-q", "-overwrite_original", "-Orientation#=6", media / "big.jpg"}));
  ASSERT_TRUE(RunTool("convert", {"-size", "20x10", "xc:white", media / "flat.png"}));
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", media.Path(), "--name", "Photos", "--thumbnails"}).status, 0);
  fs::remove_all(media.Path());
  const std::string out = scratch / "thumb.jpg";
  const CliRun run = Cli({"thumbnail", "C", "Photos", "big.jpg", out});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string seen;
  ASSERT_TRUE(RunTool(
      "convert", {out, "-format", "%w %h %[pixel:p{2,128}] %[pixel:p{189,128}]", "info:"}, &seen));
  EXPECT_EQ(seen, "192 256 srgb(2,0,251) srgb(253,0,3)");
  EXPECT_LT(fs::file_size(out), 30000u);
  // Without --metadata no facts were read.
  EXPECT_EQ(Camera("C", "Photos"), "<absent>");
  // A picture this does not decode has none: exit 1, nothing written.
  EXPECT_EQ(Cli({"thumbnail", "C", "Photos", "flat.png", scratch / "none.jpg"}).status, 1);
  EXPECT_FALSE(Exists(scratch / "none.jpg"));
}

TEST_F(DorvCliSideStore, AFilmsThumbnailIsAFrameOfIt) {
  if (FindTool("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is needed to make the film";
  ASSERT_TRUE(RunTool(
      "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=red:size=640x360:rate=25:duration=2",
                 "-c:v", "libx264", "-pix_fmt", "yuv420p", media / "clip.mp4"}));
  WriteFile(media / "noise.mkv", std::string(5000, '\x5a'));
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  const CliRun add = Cli({"add", "C", media.Path(), "--name", "Films", "--thumbnails"});
  ASSERT_EQ(add.status, 0) << add.err;
  EXPECT_NE(add.err.find("noise.mkv: "), std::string::npos) << add.err;
  fs::remove_all(media.Path());
  const std::string out = scratch / "frame.jpg";
  ASSERT_EQ(Cli({"thumbnail", "C", "Films", "clip.mp4", out}).status, 0);
  std::string seen;
  ASSERT_TRUE(RunTool("convert",
                      {out, "-format", "%m %w %h %[fx:p{128,72}.r>0.9&&p{128,72}.g<0.1]", "info:"},
                      &seen));
  EXPECT_EQ(seen, "JPEG 256 144 1");  // red, as the film is
  EXPECT_LT(fs::file_size(out), 30000u);
}

// The CRC of a PNG chunk (its type and data), as the format defines it.
uint32_t PngCrc(const std::string& bytes) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

void PutBigEndian(std::string& bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = char(value >> (8 * (width - 1 - i)));
}

// Pictures whose headers claim more pixels than any decoder should take:
// a PNG of 100,000 x 100,000 and a JPEG of 65,500 x 65,500 (the largest the
// format holds), both a few hundred bytes. The add reads their claims,
// makes no thumbnail of them, names the JPEG and goes on.
TEST_F(DorvCliSideStore, PicturesClaimingHugeSizesCostNothing) {
  ASSERT_TRUE(RunTool("convert", {"-size", "16x16", "xc:green", media / "small.png"}));
  std::string png = ReadFile(media / "small.png");
  ASSERT_EQ(png.substr(12, 4), "IHDR");
  PutBigEndian(png, 16, 100000, 4);
  PutBigEndian(png, 20, 100000, 4);
  PutBigEndian(png, 29, PngCrc(png.substr(12, 17)), 4);
  WriteFile(media / "huge.png", png);
  ASSERT_TRUE(RunTool("convert", {"-size", "16x16", "xc:green", media / "small.jpg"}));
  std::string jpeg = ReadFile(media / "small.jpg");
  const size_t sof = jpeg.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  PutBigEndian(jpeg, sof + 5, 65500, 2);
  PutBigEndian(jpeg, sof + 7, 65500, 2);
  WriteFile(media / "huge.jpg", jpeg);
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  const CliRun add =
      Cli({"add", "C", media.Path(), "--name", "Huge", "--metadata", "--thumbnails"});
  ASSERT_EQ(add.status, 0) << add.err;
  const size_t named = add.err.find("huge.jpg: ");
  ASSERT_NE(named, std::string::npos) << add.err;
  EXPECT_NE(add.err.find("a picture of 65500 x 65500 pixels, too large to decode", named),
            std::string::npos)
      << add.err;
  const CliRun info = Cli({"info", "C", "Huge", "huge.png", "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(JsonValue(info.out, "width"), "100000");
  for (const char* name : {"huge.png", "huge.jpg"}) {
    EXPECT_EQ(Cli({"thumbnail", "C", "Huge", name, scratch / "t.jpg"}).status, 1) << name;
  }
}

TEST_F(DorvCliSideStore, TheStoreTravelsWithItsCatalog) {
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  ASSERT_EQ(Cli({"new-folder", "F"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", media.Path(), "--name", "Photos", "--metadata"}).status, 0);
  const std::string catalogs = data / "Catalogs";
  ASSERT_TRUE(Exists(catalogs + "/C.db"));

  ASSERT_EQ(Cli({"rename-catalog", "C", "D"}).status, 0);
  EXPECT_FALSE(Exists(catalogs + "/C.db"));
  EXPECT_EQ(Camera("D", "Photos"), "Pentax K-1");

  ASSERT_EQ(Cli({"move", "D", "F"}).status, 0);
  EXPECT_FALSE(Exists(catalogs + "/D.db"));
  EXPECT_EQ(Camera("F/D", "Photos"), "Pentax K-1");

  ASSERT_EQ(Cli({"delete-catalog", "F/D"}).status, 0);
  for (const char* ext : {".db", ".db-wal", ".db-shm", ".dat"}) {
    EXPECT_FALSE(Exists(catalogs + "/F/D" + ext)) << ext;
  }
  // A new catalog of that name starts without facts.
  ASSERT_EQ(Cli({"new-catalog", "F/D"}).status, 0);
  EXPECT_FALSE(Exists(catalogs + "/F/D.db"));
}

}  // namespace
