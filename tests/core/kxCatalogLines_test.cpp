/*
 * Builds the text lines of a catalog and reads them back: media headers, blocks, entries, tree
 * lines and search results. Entries are read in two ways, a strict split that refuses a line with
 * too few fields and a lenient reading that makes something of any line given here; the damaged
 * cases pin down where they differ. The split fields are views, so the line they came from has to
 * outlive them. Most checks run over tables of cases, with the line or value in the failure
 * message.
 */
#include "engine/store/kxCatalogLines.h"

#include <gtest/gtest.h>

#include "engine/store/kxFields.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv {
namespace {

TEST(CatalogLines, LineKindByFirstByte) {
  // The literals are split after the marker because a hex escape takes every hex digit that
  // follows: "\x1ED" would be read as one escape, not as the marker and a D.
  struct Case {
    std::string line;
    TkxLineKind kind;
  } cases[] = {
      {"\x1E"
       "Disc 1     ",
       TkxLineKind::Header},
      {"\x1F"
       "Disc 1     ",
       TkxLineKind::DeletedHeader},
      {"\xAF"
       "Data\\Photos",
       TkxLineKind::Block},
      {"\xAF", TkxLineKind::Block},
      {"a.txt;1;2", TkxLineKind::Other},
      {"-", TkxLineKind::Other},
      {"", TkxLineKind::Other},
      {"x\x1E;1;2", TkxLineKind::Other},  // a marker byte inside a line is no marker
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineKindOf(c.line), c.kind) << c.line;
    // A deleted header still counts as a header line, so code that must skip deleted medias has to
    // ask for the kind.
    EXPECT_EQ(IsHeaderLine(c.line),
              c.kind == TkxLineKind::Header || c.kind == TkxLineKind::DeletedHeader);
    EXPECT_EQ(IsBlockLine(c.line), c.kind == TkxLineKind::Block);
  }
}

TEST(CatalogLines, HeaderLinesPadToElevenAndReadBackTrimmed) {
  // Blanks fill a name up to 11 bytes: "A" gets ten, "Holidays" three. A longer name is written
  // whole, not cut, so the header has no fixed width.
  struct Case {
    std::string name;
    std::string line;
  } cases[] = {
      {"A",
       "\x1E"
       "A          "},
      {"Holidays",
       "\x1E"
       "Holidays   "},
      {"Eleven char",
       "\x1E"
       "Eleven char"},
      {"Twelve chars",
       "\x1E"
       "Twelve chars"},
      {" lead",
       "\x1E"
       " lead      "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MediaHeaderLine(c.name), c.line) << c.name;
    // Trimming takes blanks on both sides, so " lead" comes back as "lead". The name comparison
    // has to overlook that, or a media would not be matched with its own header.
    EXPECT_EQ(HeaderName(c.line), TrimSpaces(c.name)) << c.name;
    EXPECT_TRUE(SameMediaName(c.name, HeaderName(c.line))) << c.name;
  }
  EXPECT_EQ(HeaderName(""), "");
  EXPECT_EQ(HeaderName("\x1E"), "");
  // A record keeps 32 bytes of a name; a header written before may hold more.
  const std::string longName(40, 'n');
  EXPECT_TRUE(SameMediaName(longName.substr(0, 32), longName));
  EXPECT_TRUE(SameMediaName("disc", "DISC"));
  EXPECT_FALSE(SameMediaName("Disc 1", "Disc 2"));
  EXPECT_FALSE(SameMediaName("Disc", ""));
}

// Every value that packs to an escaped byte must come back through a line.
TEST(CatalogLines, EntryLinesRoundTripThroughEveryEscape) {
  // 10 and 13 are the line end bytes, 59 is ';', 68 is 'D' and 175 the block marker, all with a
  // meaning of their own in a line. The large values go past 32 bits, and the last, 2^53 + 1,
  // would be rounded on a way through a double.
  const int64_t sizes[] = {0,   10,  13,  26,  30,         59,        68,
                           100, 110, 175, 255, 2147483647, 1LL << 40, 9007199254740993LL};
  for (int64_t size : sizes) {
    // Adding size % 60 varies the low part of the time as well: size 59 adds 59, size 68 adds 8.
    const std::string line = FileEntryLine("file.bin", 0x58CF6000u + uint32_t(size % 60), size);
    TkxEntryFields f;
    ASSERT_TRUE(SplitEntryLine(line, f)) << size;
    EXPECT_EQ(f.Name, "file.bin");
    EXPECT_EQ(UnpackNumber(f.Size), size);
    EXPECT_EQ(UnpackNumber(f.Time), int64_t(0x58CF6000u + uint32_t(size % 60)));
    // A file of 68 bytes must not be taken for a folder, whose size field is a bare D.
    EXPECT_FALSE(f.IsFolder()) << size;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << size;
    EXPECT_EQ(ReadEntryLine(line).Size, std::string(f.Size));
  }
  const std::string folder = FolderEntryLine("Docs", 1234);
  TkxEntryFields f;
  ASSERT_TRUE(SplitEntryLine(folder, f));
  EXPECT_TRUE(f.IsFolder());
  EXPECT_EQ(folder, "Docs;" + PackNumber(1234) + ";D");
  // A negative size (a damaged stat) is stored as 0, never with a sign.
  EXPECT_EQ(FileEntryLine("x", 1, -5), EntryLine("x", PackNumber(1), PackNumber(0)));
}

TEST(CatalogLines, NamesAreMadeSafeBeforeTheyAreWritten) {
  // A ';' left in a name would shift the fields after it, and a backslash would read as a step
  // into a folder.
  struct Case {
    std::string raw, safe;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"a;b", "a,b"},
      {"a\\b", "a_b"},
      {"tab\there", "tab_here"},
      {"cr\rlf\n", "cr_lf_"},
      {"del\x7F", "del_"},
      {"\xAF"
       "mark",
       "_mark"},
      {"in\xAF"
       "side",
       "in\xAF"
       "side"},  // only a first byte would read as a block
      {"\x1E"
       "head",
       "_head"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The raw name goes into FileEntryLine below as well, which shows that writing a line cleans
    // the name without the caller's help.
    EXPECT_EQ(SafeCatalogName(c.raw), c.safe) << c.raw;
    const std::string line = FileEntryLine(c.raw, 1, 2);  // the fields are views into it
    TkxEntryFields f;
    ASSERT_TRUE(SplitEntryLine(line, f));
    EXPECT_EQ(f.Name, c.safe) << c.raw;
  }
}

TEST(CatalogLines, DamagedEntryLines) {
  // The strict split wants at least two semicolons and takes the size from behind the last one, so
  // "a;1;2;3" gives size 3 and drops the 2. The lenient reading repeats the last field it found:
  // "a;D" has D as time and size, and "a;1;" has 1 as size where the strict one has nothing.
  struct Case {
    std::string line;
    bool entry;  // SplitEntryLine accepts it
    std::string name, time, size;
    // What the listings' lenient reading makes of it.
    std::string readName, readTime, readSize;
  } cases[] = {
      {"", false, "", "", "", "", "", ""},
      {"nosemicolon", false, "", "", "", "nosemicolon", "nosemicolon", "nosemicolon"},
      {"a;D", false, "", "", "", "a", "D", "D"},
      {";;", true, "", "", "", "", "", ""},
      {"a;1;", true, "a", "1", "", "a", "1", "1"},
      {"a;1;2;3", true, "a", "1", "3", "a", "1", "3"},
      {"a;1;D", true, "a", "1", "D", "a", "1", "D"},
  };
  for (const auto& c : cases) {
    TkxEntryFields f;
    EXPECT_EQ(SplitEntryLine(c.line, f), c.entry) << c.line;
    if (c.entry) {
      EXPECT_EQ(f.Name, c.name) << c.line;
      EXPECT_EQ(f.Time, c.time) << c.line;
      EXPECT_EQ(f.Size, c.size) << c.line;
    }
    const TkxEntryLine read = ReadEntryLine(c.line);
    EXPECT_EQ(read.Name, c.readName) << c.line;
    EXPECT_EQ(read.Time, c.readTime) << c.line;
    EXPECT_EQ(read.Size, c.readSize) << c.line;
  }
}

TEST(CatalogLines, TreeLinesRoundTrip) {
  // The same special byte values as for sizes, since an offset is packed into its line too. The
  // empty path is the root of a media.
  for (int64_t offset : {0LL, 10LL, 13LL, 26LL, 59LL, 68LL, 175LL, 2147483647LL}) {
    for (std::string path : {"", "Data", "Data\\b.zip\\docs"}) {
      TkxTreeLine t;
      ASSERT_TRUE(ReadTreeLine(TreeLine(path, offset), t));
      EXPECT_EQ(t.Path, path);
      EXPECT_EQ(t.Offset, offset);
    }
  }
  // A line that cannot be read must leave the caller's path as it was.
  TkxTreeLine untouched{"keep", 7};
  EXPECT_FALSE(ReadTreeLine("no offset here", untouched));
  EXPECT_EQ(untouched.Path, "keep");
  EXPECT_EQ(BlockPath(BlockLine("Data\\Photos")), "Data\\Photos");
}

TEST(CatalogLines, ResultLines) {
  const std::string entry = FileEntryLine("report.doc", 77, 20);
  const std::string line = ResultLine(entry, "DATA\\", "MYDISK", "Work\\Backups");
  EXPECT_EQ(line, entry + ";DATA\\;MYDISK;Work\\Backups");
  TkxResultFields r;
  // The return value is the number of fields found; six is a complete line.
  ASSERT_EQ(SplitResultLine(line, r), 6);
  EXPECT_EQ(r.Name, "report.doc");
  EXPECT_EQ(UnpackNumber(r.Time), 77);
  EXPECT_EQ(UnpackNumber(r.Size), 20);
  EXPECT_EQ(r.Folder, "DATA\\");
  EXPECT_EQ(r.Media, "MYDISK");
  EXPECT_EQ(r.Catalog, "Work\\Backups");
  EXPECT_FALSE(r.IsFolder());

  // A short line is no error: the missing fields stay empty and the count tells how far it went.
  // Splitting stops at the sixth field, so a ';' in the catalog name survives.
  struct Case {
    std::string line;
    int fields;
    std::string size, catalog;
  } cases[] = {
      {"", 1, "", ""},
      {"name", 1, "", ""},
      {"name;t", 2, "", ""},
      {"name;t;D", 3, "D", ""},
      {"d;t;D;;M;C", 6, "D", "C"},                 // a root folder: empty folder field
      {"n;t;s;f;m;Cat;alog", 6, "s", "Cat;alog"},  // the catalog takes the rest
  };
  for (const auto& c : cases) {
    TkxResultFields f;
    EXPECT_EQ(SplitResultLine(c.line, f), c.fields) << c.line;
    EXPECT_EQ(f.Size, c.size) << c.line;
    EXPECT_EQ(f.Catalog, c.catalog) << c.line;
  }
}

}  // namespace
}  // namespace dorv
