// Media trees built to hurt the walk: deep nesting, a very wide folder, names
// of 255 bytes, of every byte and of invalid UTF-8, symbolic links that loop
// or point off the volume, a folder that vanishes and a file that grows while
// the walk runs. Each is added to a real catalog; the add must finish, and the
// three files must be well-formed: every line ends with CR LF, every tree
// offset points at the first entry line of its block, and no link is followed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxStringList.h"

namespace dorv {
namespace {

using test::TempDir;

void Touch(const std::string& path, size_t size = 0) {
  test::WriteFile(path, std::string(size, 'x'));
}

// Removes a tree however deep it is (rm walks by descriptors, not by paths
// that would exceed PATH_MAX).
void RemoveTree(const std::string& path) {
  std::string cmd = "rm -rf '" + path + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// Calls a hook after every folder the walk reads (the walk asks for the
// cancel flag there).
class HookProgress final : public IkxScanProgress {
 public:
  std::function<void(int)> afterFolder;
  int folders = 0;
  void ShowProgress(const TkxScanLabels&) override {}
  bool CancelRequested() override {
    if (afterFolder) afterFolder(++folders);
    return false;
  }
  void ClearCancel() override {}
  bool ConfirmCancel(const std::string&) override { return false; }
};

struct Added {
  MediaRecord record;
  std::string cat, tre;
  TStringList lines;  // the contents file's lines
};

// Each tree is walked on one thread and on four.
class HostileTrees : public ::testing::TestWithParam<unsigned> {
 protected:
  HostileTrees() {
    base = data / "Hostile";
    catalogBase.CreateCatalogFiles(base);
  }

  Added Add(IkxScanProgress* progress = nullptr) {
    TkxAddMediaRequest request;
    request.RootPath = media.Path();
    request.Name = "Hostile";
    request.Clock = [] { return 45000.5; };
    request.Threads = GetParam();
    TkxScanner scanner(catalogBase, mediaBase, plugins);
    Added a;
    a.record = scanner.AddMediaToCatalog(base, request, progress).Record;
    a.cat = test::ReadFile(base + ".cat");
    a.tre = test::ReadFile(base + ".tre");
    ExpectWellFormed(a);
    return a;
  }

  // The catalog's three files agree with each other and every line is whole.
  void ExpectWellFormed(Added& a) {
    ASSERT_GE(a.cat.size(), 2u);
    ASSERT_EQ(a.cat.substr(a.cat.size() - 2), "\r\n");
    for (size_t i = 0; i < a.cat.size(); ++i) {
      if (a.cat[i] == '\n') {
        ASSERT_TRUE(i > 0 && a.cat[i - 1] == '\r') << "bare LF at " << i;
      }
      if (a.cat[i] == '\r') {
        ASSERT_TRUE(i + 1 < a.cat.size() && a.cat[i + 1] == '\n') << "bare CR at " << i;
      }
    }
    EXPECT_EQ(a.record.CatStart, 0);
    EXPECT_EQ(a.record.CatEnd, int32_t(a.cat.size()) - 1);
    EXPECT_EQ(a.record.TreEnd, int32_t(a.tre.size()) - 1);
    size_t pos = 0;
    while (pos < a.cat.size()) {
      size_t end = a.cat.find("\r\n", pos);
      a.lines.push_back(a.cat.substr(pos, end - pos));
      pos = end + 2;
    }
    // Every tree line points just past its own block line (the root: past
    // the serial line), at the block's first entry line or at the next block.
    TStringList offsets, sorted, inOrder, flags;
    catalogBase.SetBaseName(base);
    catalogBase.ReadTree(a.record.TreStart, a.record.TreEnd, offsets, sorted, inOrder, flags);
    ASSERT_FALSE(inOrder.empty());
    for (size_t i = 0; i < sorted.size(); ++i) {
      const std::string& path = sorted[i];
      int64_t offset = std::stoll(FirstField(offsets[i], ';'));
      ASSERT_LE(offset, int64_t(a.cat.size()));
      ASSERT_GE(offset, 2);
      ASSERT_EQ(a.cat.substr(size_t(offset) - 2, 2), "\r\n") << "mid-line offset for " << path;
      size_t lineStart = a.cat.rfind("\r\n", size_t(offset) - 3);
      lineStart = lineStart == std::string::npos ? 0 : lineStart + 2;
      std::string before = a.cat.substr(lineStart, size_t(offset) - 2 - lineStart);
      if (!path.empty()) {
        EXPECT_EQ(before, "\xAF" + path);
      }
      // The readers take the block as it stands.
      catalogBase.ListFolder(int32_t(offset), a.record.CatEnd);
    }
    // The counters of the record are those of the lines from the root's first
    // entry line on.
    int32_t rootOffset = -1;
    for (size_t i = 0; i < sorted.size(); ++i)
      if (sorted[i].empty()) rootOffset = int32_t(std::stoll(FirstField(offsets[i], ';')));
    ASSERT_GE(rootOffset, 0);
    TkxRangeTotals totals;
    if (rootOffset <= a.record.CatEnd)
      catalogBase.RangeTotals(rootOffset, a.record.CatEnd, false, totals);
    EXPECT_EQ(totals.Files, a.record.Files);
    EXPECT_EQ(totals.Folders, a.record.Folders);
  }

  // Entry lines whose name is `name`.
  static int Count(const Added& a, const std::string& name) {
    int n = 0;
    for (const std::string& line : a.lines)
      if (static_cast<uint8_t>(line[0]) != 0xAF && line.find(';') != std::string::npos &&
          FirstField(line, ';') == name)
        ++n;
    return n;
  }

  TempDir data, media;
  std::string base;
  TkxPlugins plugins;
  TkxCatalogBase catalogBase{plugins};
  TkxMediaBase mediaBase;
};

TEST_P(HostileTrees, DeepNestingIsWalkedToTheBottom) {
  // 2,500 levels, made through descriptors: the path exceeds PATH_MAX, so
  // the walk must reach the bottom without ever naming it by full path.
  // Deeper trees only make the block lines longer.
  const int depth = 2500;
  int fd = ::open(media.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ::close(file);
  ::close(fd);
  Added a = Add();
  EXPECT_EQ(a.record.Folders, depth);
  EXPECT_EQ(a.record.Files, 1);
  EXPECT_EQ(Count(a, "bottom.txt"), 1);
  RemoveTree(media / "d");
}

TEST_P(HostileTrees, SoakAWideFolderIsListedWhole) {
  // 20,000 entries here; DORV_HOSTILE_WIDE=200000 runs the full-size case.
  const char* env = std::getenv("DORV_HOSTILE_WIDE");
  const int n = env != nullptr ? std::atoi(env) : 20000;
  ::mkdir((media / "wide").c_str(), 0755);
  for (int i = 0; i < n; ++i) Touch(media / ("wide/f" + std::to_string(i)));
  Added a = Add();
  EXPECT_EQ(a.record.Files, n);
}

TEST_P(HostileTrees, EveryByteLongAndInvalidNamesMakeSafeLines) {
  std::vector<std::string> names;
  for (int b = 1; b < 256; ++b)
    if (b != '/') names.push_back(std::string(3, char(b)));  // "..." is a valid name
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != '/') all += char(b);
  names.push_back(all);                       // 254 bytes
  names.push_back(std::string(255, 'L'));     // the longest name
  names.push_back("bad\xC3\x28utf\xFF\xFE");  // invalid UTF-8
  // Sizes differ, so no two lines are identical (identical lines are kept once).
  for (size_t i = 0; i < names.size(); ++i) Touch(media / names[i], i + 10);
  ::mkdir((media / std::string(255, 'F')).c_str(), 0755);
  Touch(media / (std::string(255, 'F') + "/" + std::string(255, 'G')), 2);
  ::mkdir((media / "\xAF;dir\\x\r\n").c_str(), 0755);
  Touch(media / "\xAF;dir\\x\r\n/inner", 3);
  Added a = Add();
  EXPECT_EQ(a.record.Files, int32_t(names.size()) + 2);
  EXPECT_EQ(a.record.Folders, 2);
  for (const std::string& line : a.lines) EXPECT_NE(line, "");
  EXPECT_EQ(Count(a, std::string(255, 'L')), 1);
  EXPECT_EQ(Count(a, std::string(255, 'G')), 1);
  EXPECT_EQ(Count(a, "inner"), 1);
}

TEST_P(HostileTrees, LinksAreRecordedAndNeverFollowed) {
  ::mkdir((media / "sub").c_str(), 0755);
  Touch(media / "sub/file", 4);
  ASSERT_EQ(::symlink(".", (media / "sub/self").c_str()), 0);
  ASSERT_EQ(::symlink("..", (media / "sub/parent").c_str()), 0);
  ASSERT_EQ(::symlink("loopB", (media / "loopA").c_str()), 0);
  ASSERT_EQ(::symlink("loopA", (media / "loopB").c_str()), 0);
  ASSERT_EQ(::symlink("/etc", (media / "outside").c_str()), 0);
  ASSERT_EQ(::symlink(data.Path().c_str(), (media / "catalogs").c_str()), 0);
  Added a = Add();
  EXPECT_EQ(a.record.Folders, 1);
  EXPECT_EQ(a.record.Files, 7);
  EXPECT_EQ(Count(a, "file"), 1);
  EXPECT_EQ(Count(a, "passwd"), 0);
  EXPECT_EQ(Count(a, "Hostile.cat"), 0);
}

TEST_P(HostileTrees, AFolderVanishingAndAFileGrowingDuringTheWalk) {
  for (const char* d : {"a", "b", "c", "zz"}) {
    ::mkdir((media / d).c_str(), 0755);
    Touch(media / d + "/in", 1);
  }
  ::mkdir((media / "zz/deeper").c_str(), 0755);
  Touch(media / "zz/deeper/x", 1);
  Touch(media / "c/growing", 10);
  HookProgress progress;
  progress.afterFolder = [&](int n) {
    if (n == 1) RemoveTree(media / "zz");
    test::WriteFile(media / "c/growing", std::string(size_t(10 + 1000 * n), 'g'));
  };
  Added a = Add(&progress);
  EXPECT_GE(progress.folders, 1);
  EXPECT_EQ(Count(a, "growing"), 1);
  // The vanished folder keeps the line read before it went, with nothing below.
  // (On several threads another one may have walked it before the first
  // folder was done.)
  if (GetParam() == 1) {
    EXPECT_EQ(Count(a, "x"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, HostileTrees, ::testing::Values(1u, 4u));

}  // namespace
}  // namespace dorv
