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

using dorv::test::CliRun;
using dorv::test::ReadFile;
using dorv::test::RunTool;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

std::string Noise(size_t n, unsigned seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  return s;
}

class DorvCliHashes : public dorv::test::TCliDataTest {
 protected:
  void SetUp() override {
    fs::create_directories(media / "photos");
    fs::create_directories(media / "other");
    WriteFile(media / "photos/a.jpg", Noise(300000, 1));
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
    const std::string reference = scratch / "reference";
    WriteFile(reference, "");
    ASSERT_TRUE(RunTool("touch", {"-r", path, reference}));
    std::string bytes = ReadFile(path);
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

  FlipByteKeepingTime(media / "photos/a.jpg");
  fs::remove(media / "other/a.jpg");
  WriteFile(media / "photos/b.jpg", "new");
  run = Cli({"verify", "C", "M", media.Path()});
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
  ASSERT_EQ(Cli({"add", "C", second.Path(), "--name", "N"}).status, 0);
  CliRun run = Cli({"duplicates", "C", "--by", "content", "--tsv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "1\trenamed copy.jpg\t300000\tM\tother\\\tC\n"
            "1\ta.jpg\t300000\tM\tphotos\\\tC\n");
  EXPECT_NE(run.err.find("Not hashed (left out): 2 files"), std::string::npos) << run.err;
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

}  // namespace
