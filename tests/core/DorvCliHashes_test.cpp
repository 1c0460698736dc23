// dorv-cli add --hash, hash, verify and duplicates --by content over real
// files: a byte changed behind an unchanged size and time is found, a
// renamed copy is a duplicate and a file of the same name and size with
// other bytes is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliDataTest.h"
#include "LoopVolume.h"
#include "TestSupport.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/hashes/kxCataloguedFiles.h"
#include "engine/marks/kxUserMarks.h"

using dorv::test::CliRun;
using dorv::test::ReadFile;
using dorv::test::RunTool;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Fills n bytes from a 32-bit xorshift generator, so the same n and seed give the same bytes on
// every call: two calls make two identical files, and another seed makes a file of equal size with
// other bytes. The shifts rely on uint32_t dropping the high bits.
std::string Noise(size_t n, unsigned seed) {
  std::string s(n, '\0');
  // A state of 0 would stay 0 for good and give a string of zeros. Seed 1 starts at 2654435762.
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  return s;
}

// Each test starts with four files on disk and an empty catalog C; the media is not added yet, so
// a test chooses through Add whether its hashes exist.
class DorvCliHashes : public dorv::test::TCliDataTest {
 protected:
  void SetUp() override {
    fs::create_directories(media / "photos");
    fs::create_directories(media / "other");
    WriteFile(media / "photos/a.jpg", Noise(300000, 1));
    // Same length and seed as photos/a.jpg, hence the same content under another name.
    WriteFile(media / "other/renamed copy.jpg", Noise(300000, 1));
    // The same name and size as a.jpg, other bytes.
    WriteFile(media / "other/a.jpg", Noise(300000, 2));
    WriteFile(media / "notes.txt", "notes\n");
    ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  }
  CliRun Add(bool hash) {
    std::vector<std::string> args{"add", "C", media.Path(), "--name", "M"};
    if (hash) args.push_back("--hash");
    return Cli(args);
  }
  // Flips one byte and gives the file back its time with touch -r, as a
  // user would: size and time say nothing changed.
  void FlipByteKeepingTime(const std::string& path) {
    // The reference lies in scratch because a file within media would be listed as new by verify.
    // It must take the time before the write below, which sets a new one.
    const std::string reference = scratch / "reference";
    WriteFile(reference, "");
    ASSERT_TRUE(RunTool("touch", {"-r", path, reference}));
    std::string bytes = ReadFile(path);
    // XOR with 1 always changes the byte and never the length; in a file of 300000 bytes it is the
    // one at 150000. The file must not be empty.
    bytes[bytes.size() / 2] ^= 1;
    WriteFile(path, bytes);
    ASSERT_TRUE(RunTool("touch", {"-r", reference, path}));
  }
  TempDir media;
};

TEST_F(DorvCliHashes, VerifyFindsAByteChangedBehindSizeAndTimeAndTellsMissingAndNewFiles) {
  ASSERT_EQ(Add(true).status, 0);
  CliRun run = Cli({"verify", "C", "M", media.Path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("4 unchanged"), std::string::npos) << run.err;

  // One file for each kind of finding. What remains unchanged is the renamed copy and notes.txt,
  // the 2 of the summary.
  FlipByteKeepingTime(media / "photos/a.jpg");
  fs::remove(media / "other/a.jpg");
  WriteFile(media / "photos/b.jpg", "new");
  run = Cli({"verify", "C", "M", media.Path()});
  // Status 1 tells that differences were found; 2 is for a verify that could not be done, as with
  // an unknown media.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "- other/a.jpg\n! photos/a.jpg\n+ photos/b.jpg\n");
  EXPECT_NE(run.err.find("2 unchanged, 1 differ, 1 missing, 1 new"), std::string::npos) << run.err;
}

TEST_F(DorvCliHashes, VerifyFailsOnAMediaWithoutHashesAndHashGoesOnLater) {
  ASSERT_EQ(Add(false).status, 0);
  CliRun run = Cli({"verify", "C", "M", media.Path()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("no content hashes"), std::string::npos) << run.err;
  EXPECT_EQ(Cli({"verify", "C", "Nope", media.Path()}).status, 2);

  run = Cli({"hash", "C", "M", media.Path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Hashed 4 files"), std::string::npos) << run.err;
  // A second run skips files that have a hash already, so an interrupted or repeated hash costs no
  // second reading.
  run = Cli({"hash", "C", "M", media.Path()});
  EXPECT_NE(run.err.find("Hashed 0 files"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("4 hashed before"), std::string::npos) << run.err;
  EXPECT_EQ(Cli({"verify", "C", "M", media.Path()}).status, 0);
}

TEST_F(DorvCliHashes, ContentDuplicatesAreRenamedCopiesAndNotSameNamedOthers) {
  ASSERT_EQ(Add(true).status, 0);
  // A second media holding a third copy under yet another name, unhashed
  // files counted apart.
  TempDir second;
  WriteFile(second / "x.bin", Noise(300000, 1));
  WriteFile(second / "y.bin", "unhashed");
  // Added without --hash, so x.bin and y.bin are the 2 files left out, although x.bin has the
  // bytes of photos/a.jpg.
  ASSERT_EQ(Cli({"add", "C", second.Path(), "--name", "N"}).status, 0);
  CliRun run = Cli({"duplicates", "C", "--by", "content", "--tsv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "1\trenamed copy.jpg\t300000\tM\tother\\\tC\n"
            "1\ta.jpg\t300000\tM\tphotos\\\tC\n");
  EXPECT_NE(run.err.find("Not hashed (left out): 2 files"), std::string::npos) << run.err;
  // Once N is hashed, x.bin joins the group as its third member; y.bin has no twin and stays out.
  ASSERT_EQ(Cli({"hash", "C", "N", second.Path()}).status, 0);
  run = Cli({"duplicates", "C", "--by", "content", "--tsv"});
  EXPECT_EQ(run.out,
            "1\trenamed copy.jpg\t300000\tM\tother\\\tC\n"
            "1\ta.jpg\t300000\tM\tphotos\\\tC\n"
            "1\tx.bin\t300000\tN\t\tC\n");
  // By name and size the other a.jpg is one, by content it is not.
  run = Cli({"duplicates", "C", "--tsv"});
  EXPECT_NE(run.out.find("a.jpg\t300000\tM\tother\\"), std::string::npos) << run.out;
}

TEST_F(DorvCliHashes, WhereFindsCopiesByContentOrByNameAndSizeAndSumsUpAFolder) {
  ASSERT_EQ(Add(true).status, 0);
  TempDir unhashed;
  // "other!" and "notes\n" are both 6 bytes long. N has no hashes, so only name and size can match
  // here, and the output must say so.
  WriteFile(unhashed / "notes.txt", "other!");  // name and size of notes.txt
  ASSERT_EQ(Cli({"add", "C", unhashed.Path(), "--name", "N"}).status, 0);

  TempDir local;
  WriteFile(local / "mine.jpg", Noise(300000, 1));  // a.jpg's bytes
  WriteFile(local / "notes.txt", "notes\n");
  fs::create_directories(local / "sub");
  WriteFile(local / "sub/lonely.bin", Noise(1000, 77));
  CliRun run = Cli({"where", local / "mine.jpg", local / "notes.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, local / "mine.jpg" +
                         "\n  C / M / other/renamed copy.jpg\n  C / M / photos/a.jpg\n" +
                         local / "notes.txt" +
                         "\n  C / M / notes.txt\n  C / N / notes.txt  (by name and size)\n");
  EXPECT_NE(run.err.find("1 media without content hashes"), std::string::npos) << run.err;

  run = Cli({"where", local / "sub/lonely.bin", "--tsv"});
  // One file without a copy is enough for status 1. Its TSV row keeps the columns: the path, three
  // empty fields, then "none".
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, local / "sub/lonely.bin" + "\t\t\t\tnone\n");

  // A folder is searched with its subfolders and only files without a copy are listed. The 1.000
  // in the summary is lonely.bin's 1000 bytes with a grouping dot.
  run = Cli({"where", local.Path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, local / "sub/lonely.bin" + "\n");
  EXPECT_NE(run.err.find("1 of 3 files, 1.000, exist nowhere else"), std::string::npos) << run.err;
  EXPECT_EQ(Cli({"where", local / "missing"}).status, 2);
}

}  // namespace

namespace dorv {
namespace {

using test::TCliDataTest;

class DorvCliMoves : public TCliDataTest {
 protected:
  std::string Base() { return data.Path() + "/Catalogs/C"; }
  // Read from the catalog on each call, so after an update the store is asked with the media's
  // current record.
  MediaRecord Record() { return ReadCataloguedMedia(Base(), "M").Record; }
  TempDir media;
};

TEST_F(DorvCliMoves, AnUpdateOfAHashedMediaTellsMovesAndTheFactsAndMarksGoAlong) {
  fs::create_directories(media / "old");
  WriteFile(media / "old/song.mp3", Noise(70000, 5));
  WriteFile(media / "old/twin1", Noise(9000, 6));
  // The twins share their bytes, so content alone cannot tell which went where. The update is
  // expected to pair twin1 with new/twin1 by its kept name, leaving "twin2 again" for twin2.
  WriteFile(media / "old/twin2", Noise(9000, 6));
  WriteFile(media / "stays.txt", "stays");
  ASSERT_EQ(Cli({"new-catalog", "C"}).status, 0);
  ASSERT_EQ(Cli({"add", "C", media.Path(), "--name", "M"}).status, 0);
  {
    // Facts as an add writes them.
    const auto store = TkxFactsStore::OpenToWrite(Base());
    // The store's paths use backslashes, unlike the commands' output. The block drops this writer
    // before the tag edit and the commands use the same store.
    store->WriteMediaFacts(Record(), {{"old\\song.mp3", {{"artist", std::string("Me")}}, {}}},
                           {Record()});
  }
  // And the user's tag, in a table of the store's of its own.
  TkxMarksEdit tag;
  tag.AddTags = {"favourite"};
  EditMarks(Base(), Record(), "old\\song.mp3", tag);
  // Hashing must come before the renames: the update recognises a moved file by the hash stored
  // under its old path.
  ASSERT_EQ(Cli({"hash", "C", "M", media.Path()}).status, 0);
  fs::create_directories(media / "new");
  fs::rename(media / "old/song.mp3", media / "new/renamed.mp3");
  fs::rename(media / "old/twin1", media / "new/twin1");
  fs::rename(media / "old/twin2", media / "twin2 again");
  // Same name and size, other bytes: no move.
  WriteFile(media / "new/other.mp3", Noise(70000, 9));
  CliRun run = Cli({"update", "C", "M", media.Path(), "--list"});
  ASSERT_EQ(run.status, 0) << run.err;
  // new/other.mp3 has song.mp3's 70000 bytes in size but another seed, so it is listed as added
  // and the 3 moves are song.mp3 and the twins.
  EXPECT_EQ(run.out,
            "+ new/\n"
            "> old/twin2 -> twin2 again\n"
            "+ new/other.mp3\n"
            "> old/song.mp3 -> new/renamed.mp3\n"
            "> old/twin1 -> new/twin1\n");
  EXPECT_NE(run.err.find("3 files moved"), std::string::npos) << run.err;

  const auto store = TkxFactsStore::OpenToRead(Base());
  ASSERT_NE(store, nullptr);
  const TkxFactList facts = store->FactsOf(Record(), "new\\renamed.mp3");
  ASSERT_EQ(facts.size(), 1u);
  EXPECT_EQ(std::get<std::string>(facts[0].Value), "Me");
  EXPECT_EQ(MarksOf(*store, Record(), "new\\renamed.mp3").Tags,
            std::vector<std::string>{"favourite"});
  // The hashes went along: verify reads every file but the new one.
  run = Cli({"verify", "C", "M", media.Path()});
  EXPECT_EQ(run.out, "");
  // The 5 are the three moved files, stays.txt and new/other.mp3. None is left unhashed, so the
  // update hashed the added file too.
  EXPECT_NE(run.err.find("5 unchanged, 0 differ, 0 missing, 0 new, 0 not hashed"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace dorv
