// Archives built to hurt the lister: sizes at the edge of 64 bits, directories
// that claim millions of entries, names of 64 KiB, names that climb out of the
// archive. Each goes through the real ZIP plug-in and the host's conversion
// into catalog lines; the listing ends, its totals stay meaningful, and every
// produced line is a well-formed catalog line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "PluginLibrary.h"
#include "TestSupport.h"
#include "ZipBuilder.h"
#include "engine/archives/kxArchiveEntries.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"

namespace dorv::test {
namespace {

TZipEntry File(const std::string& name, uint64_t claimedSize = 0) {
  TZipEntry e;
  e.name = name;
  e.data = "data";
  e.claimedSize = claimedSize;
  e.dosDate = DosDate(2004, 3, 5);
  return e;
}

// Every line is a block line (0xAF + path without empty, "." or ".."
// components) or an entry "name;packed time;packed size or D" whose name is
// one safe component.
void ExpectWellFormed(const TStringList& lines) {
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 80));
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
    std::string path;
    if (static_cast<uint8_t>(line[0]) == 0xAF) {
      path = line.substr(1);
    } else {
      ASSERT_NE(line[0], '\x1E');
      ASSERT_NE(line[0], '\x1F');
      ASSERT_EQ(std::count(line.begin(), line.end(), ';'), 2);
      path = FirstField(line, ';');
      ASSERT_EQ(path.find('\\'), std::string::npos);
    }
    ASSERT_FALSE(path.empty());
    for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
      end = path.find('\\', start);
      const std::string part = path.substr(start, end == std::string::npos ? end : end - start);
      ASSERT_FALSE(part.empty());
      ASSERT_NE(part, "..");
      ASSERT_NE(part, ".");
    }
  }
}

class HostileArchives : public ::testing::Test {
 protected:
  HostileArchives() { ::mkdir((dir_ / "media").c_str(), 0755); }
  struct TResult {
    TStringList lines;
    int32_t files = 0, folders = 0;
    int64_t bytes = 0;
  };
  TResult List(const std::string& zipBytes) {
    WriteFile(dir_ / "media/hostile.zip", zipBytes);
    TResult r;
    r.lines = ArchiveEntries(*plugins_.FindByExtension("ZIP"), dir_ / "media/hostile.zip",
                             dir_ / "media", r.files, r.bytes, r.folders);
    return r;
  }
  TempDir dir_;
  TkxPlugins plugins_{PluginsDir()};
};

TEST_F(HostileArchives, SizesAtTheEdgeOf64BitsKeepTheTotalsMeaningful) {
  const uint64_t max = uint64_t(std::numeric_limits<int64_t>::max());
  struct Case {
    std::vector<uint64_t> sizes;  // claimed unpacked sizes
    int64_t bytes;                // the total: it stops at the largest value, never wraps
    std::string lastSize;         // the size field of the last entry line
  } cases[] = {
      {{max}, int64_t(max), PackNumber(int64_t(max))},
      {{max, max, max}, int64_t(max), PackNumber(int64_t(max))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizes.size());
    TZipBuilder zip;
    for (size_t i = 0; i < c.sizes.size(); ++i) zip.Add(File("f" + std::to_string(i), c.sizes[i]));
    TResult r = List(zip.Bytes());
    ExpectWellFormed(r.lines);
    EXPECT_EQ(r.files, int32_t(c.sizes.size()));
    EXPECT_EQ(r.bytes, c.bytes);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(LastField(r.lines.back(), ';'), c.lastSize);
  }
  // 2^63 and more do not fit the signed sizes of the reader: such a header
  // ends the listing, as damage does.
  {
    TZipBuilder zip;
    zip.Add(File("ok"));
    zip.Add(File("huge", max + 1));
    zip.Add(File("huger", ~uint64_t(0)));
    TResult r = List(zip.Bytes());
    ExpectWellFormed(r.lines);
    EXPECT_LE(r.files, 1);
    EXPECT_GE(r.bytes, 0);
  }
  // A running total already near the top stops there too.
  TZipBuilder zip;
  zip.Add(File("f", max));
  WriteFile(dir_ / "media/top.zip", zip.Bytes());
  int32_t files = 0, folders = 0;
  int64_t bytes = int64_t(max) - 1;
  ArchiveEntries(*plugins_.FindByExtension("ZIP"), dir_ / "media/top.zip", dir_ / "media", files,
                 bytes, folders);
  EXPECT_EQ(bytes, int64_t(max));
}

// The end record of `zip` rewritten to claim `count` entries through a ZIP64
// end record, while the central directory holds only what it holds.
std::string ClaimEntries(std::string zip, uint64_t count) {
  const size_t end = zip.size() - 22;
  auto get32 = [&](size_t at) {
    return uint32_t(uint8_t(zip[at])) | uint32_t(uint8_t(zip[at + 1])) << 8 |
           uint32_t(uint8_t(zip[at + 2])) << 16 | uint32_t(uint8_t(zip[at + 3])) << 24;
  };
  const uint64_t centralSize = get32(end + 12), centralOffset = get32(end + 16);
  std::string tail;
  auto put = [&](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) tail += char((v >> (8 * i)) & 0xFF);
  };
  const uint64_t zip64End = end;
  put(0x06064b50, 4), put(44, 8), put(0x031E, 2), put(45, 2), put(0, 4), put(0, 4);
  put(count, 8), put(count, 8), put(centralSize, 8), put(centralOffset, 8);
  put(0x07064b50, 4), put(0, 4), put(zip64End, 8), put(1, 4);
  put(0x06054b50, 4), put(0, 2), put(0, 2), put(0xFFFF, 2), put(0xFFFF, 2);
  put(0xFFFFFFFF, 4), put(0xFFFFFFFF, 4), put(0, 2);
  return zip.substr(0, end) + tail;
}

TEST_F(HostileArchives, ADirectoryClaimingTenMillionEntriesListsWhatItHolds) {
  TZipBuilder zip;
  for (int i = 0; i < 3; ++i) zip.Add(File("f" + std::to_string(i)));
  TResult r = List(ClaimEntries(zip.Bytes(), 10'000'000));
  ExpectWellFormed(r.lines);
  EXPECT_LE(r.files, 3);
  EXPECT_LE(r.lines.size(), 3u);
}

TEST_F(HostileArchives, SeventyThousandRealEntriesAreListed) {
  // Past the 65,535 entries of the classic end record (a ZIP64 directory);
  // the ten-million case above stays cheap by claiming instead of holding.
  TZipBuilder zip;
  const int n = 70'000;
  for (int i = 0; i < n; ++i) {
    TZipEntry e = File("d" + std::to_string(i % 100) + "/f" + std::to_string(i));
    e.data.clear();
    zip.Add(e);
  }
  TResult r = List(zip.Bytes());
  EXPECT_EQ(r.files, n);
  EXPECT_EQ(r.folders, 100);  // the folders the archive does not list itself
  EXPECT_EQ(r.lines.size(), size_t(n + 100 + 100));
  ExpectWellFormed(r.lines);
}

TEST_F(HostileArchives, NamesThatClimbOutOrAreHugeStayInsideTheArchive) {
  struct Case {
    std::string name;
    std::vector<std::string> expected;  // the lines' names / block paths, in order
  } cases[] = {
      {"../../etc/passwd",
       {"etc",
        "\xAF"
        "hostile.zip\\etc",
        "passwd"}},
      {"/abs/olute",
       {"abs",
        "\xAF"
        "hostile.zip\\abs",
        "olute"}},
      {"a/../../b",
       {"a",
        "\xAF"
        "hostile.zip\\a",
        "b"}},
      {"..\\..\\win", {"win"}},
      {"./.././/x;y", {"x,y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TZipBuilder zip;
    zip.Add(File(c.name));
    TResult r = List(zip.Bytes());
    ExpectWellFormed(r.lines);
    std::vector<std::string> names;
    for (const std::string& line : r.lines)
      names.push_back(static_cast<uint8_t>(line[0]) == 0xAF ? line : FirstField(line, ';'));
    EXPECT_EQ(names, c.expected);
  }
}

TEST_F(HostileArchives, NamesOf64KiBStayBounded) {
  // The longest name a ZIP can hold (65,535 bytes), once as one component and
  // once as 32,767 nested folders.
  std::string flat(65535, 'n');
  std::string deep;
  while (deep.size() + 2 <= 65535) deep += "d/";
  deep += "f";
  TZipBuilder zip;
  zip.Add(File(flat));
  zip.Add(File(deep));
  TResult r = List(zip.Bytes());
  ExpectWellFormed(r.lines);
  EXPECT_EQ(r.files, 2);
  size_t total = 0;
  for (const std::string& line : r.lines) total += line.size();
  // The catalog text stays of the order of the archive's names, not their
  // square: a path inside an archive is cut at a bounded depth.
  EXPECT_LT(total, 64u * 1024 * 1024);
}

}  // namespace
}  // namespace dorv::test
