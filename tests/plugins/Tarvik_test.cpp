// The RAR plug-in on what only RAR has: multi-volume sets under both naming
// schemes, and DOS times that must come back as stored in any time zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "PluginLibrary.h"
#include "TestSupport.h"

namespace dorv::test {
namespace {

const char* const kParts[] = {"test_read_format_rar_multivolume.part0001.rar",
                              "test_read_format_rar_multivolume.part0002.rar",
                              "test_read_format_rar_multivolume.part0003.rar",
                              "test_read_format_rar_multivolume.part0004.rar"};

// The whole set, as MANIFEST.tsv lists it (times as stored: local DOS fields).
const std::vector<std::string> kWholeSet = {
    "ppmd_lzss_conversion_test.txt;18082011134749;241647978",
    "LibarchiveAddingTest.html;18082011161401;20111",
    "testlink;18082011164120;0",
    "testdir\\test.txt;18082011161336;20",
    "testdir\\LibarchiveAddingTest.html;18082011161336;20111",
    "testdir;18082011161336;D",
    "testemptydir;18082011161346;D"};
// What the first volume alone holds: the start of the first entry.
const std::vector<std::string> kFirstVolume = {kWholeSet.front()};

void SetTimeZone(const char* tz) {
  ::setenv("TZ", tz, 1);
  ::tzset();
}

class Tarvik : public ::testing::Test {
 protected:
  void SetUp() override { SetTimeZone("UTC"); }
  void TearDown() override { SetTimeZone("UTC"); }
  TPluginLibrary plugin_{"Tarvik"};
};

struct TVolumeCase {
  const char* what;
  std::vector<const char*> names;  // copied from the set's parts in order; nullptr = missing
  const char* listed;              // the file given to the plug-in
  const std::vector<std::string>* expected;
};

TEST_F(Tarvik, FindsTheVolumesOfASetBesideTheFirst) {
  const std::vector<std::string> nothing;
  const TVolumeCase cases[] = {
      {"four-digit parts",
       {"a.part0001.rar", "a.part0002.rar", "a.part0003.rar", "a.part0004.rar"},
       "a.part0001.rar",
       &kWholeSet},
      {"one-digit parts",
       {"a.part1.rar", "a.part2.rar", "a.part3.rar", "a.part4.rar"},
       "a.part1.rar",
       &kWholeSet},
      {"upper case",
       {"A.PART01.RAR", "A.PART02.RAR", "A.PART03.RAR", "A.PART04.RAR"},
       "A.PART01.RAR",
       &kWholeSet},
      {"old naming", {"a.rar", "a.r00", "a.r01", "a.r02"}, "a.rar", &kWholeSet},
      {"dots in the name",
       {"my.part.one.part1.rar", "my.part.one.part2.rar", "my.part.one.part3.rar",
        "my.part.one.part4.rar"},
       "my.part.one.part1.rar",
       &kWholeSet},
      // A missing volume ends the set: what lies behind it is not listed,
      // even though libarchive would go on reading from the next one.
      {"third part missing",
       {"a.part1.rar", "a.part2.rar", nullptr, "a.part4.rar"},
       "a.part1.rar",
       &kFirstVolume},
      {"first volume alone", {"a.part1.rar"}, "a.part1.rar", &kFirstVolume},
      {"old naming, r01 missing", {"a.rar", "a.r00", nullptr, "a.r02"}, "a.rar", &kFirstVolume},
      // A later volume is listed through the first: alone it lists nothing.
      {"second part",
       {"a.part1.rar", "a.part2.rar", "a.part3.rar", "a.part4.rar"},
       "a.part2.rar",
       &nothing},
      {"last part without the others",
       {nullptr, nullptr, nullptr, "a.part4.rar"},
       "a.part4.rar",
       &nothing},
      {"old naming continuation", {"a.rar", "a.r00", "a.r01", "a.r02"}, "a.r00", &nothing},
  };
  for (const TVolumeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (size_t i = 0; i < c.names.size(); ++i) {
      if (c.names[i] != nullptr) {
        std::filesystem::copy_file(ArchiveFixture(kParts[i]), dir / c.names[i]);
      }
    }
    const TListing listing = plugin_.List(dir / c.listed);
    EXPECT_EQ(ListingLines(listing.text), *c.expected);
    EXPECT_EQ(static_cast<size_t>(listing.files + listing.folders), c.expected->size());
  }
}

TEST_F(Tarvik, DosTimesComeBackAsStoredInAnyTimeZone) {
  // RAR 4 stores local wall-clock fields; libarchive turns them into an
  // instant with the machine's zone, the plug-in turns them back. A zone with
  // daylight saving (given as a rule, so no zone database is needed) must
  // give the same fields as UTC.
  const std::string rar4 = ArchiveFixture("test_read_format_rar.rar");
  const std::string inUtc = plugin_.List(rar4).text;
  SetTimeZone("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(plugin_.List(rar4).text, inUtc);
  EXPECT_EQ(ListingLines(inUtc).front(), "test.txt;26062011145346;20");

  // RAR 5 stores instants: they are listed in the machine's local time.
  const std::vector<std::string> rar5 =
      ListingLines(plugin_.List(ArchiveFixture("test_read_format_rar5_multiple_files.rar")).text);
  ASSERT_FALSE(rar5.empty());
  EXPECT_EQ(rar5.front(), "test1.bin;27092018004111;4096");  // 04:41:11 UTC is 00:41:11 EDT
}

TEST_F(Tarvik, DamageAndEncryptionKeepWhatWasRead) {
  // Encrypted headers: nothing can be read and no password is ever asked for.
  EXPECT_EQ(plugin_.List(ArchiveFixture("test_read_format_rar_encryption_header.rar")).text, "");
  // Damaged data after the first header: the entry read before stays.
  const TListing damaged =
      plugin_.List(ArchiveFixture("test_read_format_rar5_unpacked_size_exceeds_declared.rar"));
  EXPECT_EQ(damaged.text, "seed;21042020171620;109");
  EXPECT_EQ(damaged.files, 1);

  // An archive cut in the middle of its headers lists the entries before the cut.
  TempDir dir;
  const std::string whole = ReadFile(ArchiveFixture("test_read_format_rar.rar"));
  const std::vector<std::string> all =
      ListingLines(plugin_.List(ArchiveFixture("test_read_format_rar.rar")).text);
  for (size_t cut : {size_t{60}, whole.size() / 2, whole.size() - 30}) {
    SCOPED_TRACE(cut);
    WriteFile(dir / "cut.rar", whole.substr(0, cut));
    const std::vector<std::string> lines = ListingLines(plugin_.List(dir / "cut.rar").text);
    ASSERT_LE(lines.size(), all.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], all[i]);
  }
}

}  // namespace
}  // namespace dorv::test
