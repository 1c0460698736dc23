// The plug-ins of the further archive kinds (Sedmik 7z, Balvik tarballs and
// single compressed files, Diskvik ISO 9660, Kabvik CAB, Zelvik split ZIP
// sets) and nested archives, on archives made here by Debian's own tools from
// one small tree, and the bounds that keep hostile archives cheap. Runs under
// TZ=UTC so DOS-time formats (CAB, ZIP) list the times the tree was given.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>

#include "PluginLibrary.h"
#include "TestSupport.h"

namespace dorv::test {
namespace {

// The tree every archive is made of: a UTF-8 name, a nested folder, fixed times.
constexpr const char* kMakeTree = R"(set -e
mkdir -p tree/docs/sub
printf 'hello\n' > tree/docs/a.txt
printf 'cafe!\n' > 'tree/docs/sub/café.txt'
printf 'x\n' > tree/readme.txt
find tree -exec touch -h -d '2020-02-01 10:20:30 UTC' {} +
)";

// Runs a shell script in `folder`; its exit status.
int RunScript(const std::string& folder, const std::string& script) {
  WriteFile(folder + "/make.sh", script);
  return std::system(("cd '" + folder + "' && sh -e make.sh").c_str());
}

struct TFormatCase {
  const char* plugin;
  const char* archive;
  const char* make;  // shell, run in the fixture folder after kMakeTree
  std::set<std::string> lines;
};

const std::set<std::string> kTree = {
    "docs;01022020102030;D",        "docs\\sub;01022020102030;D",
    "docs\\a.txt;01022020102030;6", "docs\\sub\\caf\xc3\xa9.txt;01022020102030;6",
    "readme.txt;01022020102030;2",
};

std::set<std::string> Under(const std::string& prefix, const std::set<std::string>& lines) {
  std::set<std::string> out;
  for (const std::string& l : lines) out.insert(prefix + "\\" + l);
  return out;
}

std::set<std::string> Join(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

const TFormatCase kFormats[] = {
    {"Balvik", "t.tar", "tar -C tree -cf t.tar docs readme.txt", kTree},
    {"Balvik", "t.tar.gz", "tar -C tree -czf t.tar.gz docs readme.txt", kTree},
    {"Balvik", "t.tgz", "tar -C tree -czf t.tgz docs readme.txt", kTree},
    {"Balvik", "t.tar.bz2", "tar -C tree -cjf t.tar.bz2 docs readme.txt", kTree},
    {"Balvik", "t.txz", "tar -C tree -cJf t.txz docs readme.txt", kTree},
    {"Balvik", "t.tar.zst", "tar -C tree --zstd -cf t.tar.zst docs readme.txt", kTree},
    {"Balvik", "t.tar.lz4", "tar -C tree -cf - docs readme.txt | lz4 -q > t.tar.lz4", kTree},
    // A single compressed file: the name stored in the gzip header wins over
    // the file's own; others drop the suffix; sizes where the format keeps one.
    {"Balvik",
     "renamed.gz",
     "gzip -c tree/readme.txt > renamed.gz",
     {"readme.txt;01022020102030;2"}},
    {"Balvik",
     "notes.txt.gz",
     "gzip -nc tree/readme.txt > notes.txt.gz; touch -d '2020-02-01 10:20:30 UTC' notes.txt.gz",
     {"notes.txt;01022020102030;2"}},
    {"Balvik",
     "notes.txt.zst",
     "zstd -q tree/readme.txt -o notes.txt.zst; touch -d '2020-02-01 10:20:30 UTC' notes.txt.zst",
     {"notes.txt;01022020102030;2"}},
    {"Balvik",
     "notes.txt.bz2",
     "bzip2 -c tree/readme.txt > notes.txt.bz2; touch -d '2020-02-01 10:20:30 UTC' notes.txt.bz2",
     {"notes.txt;01022020102030;0"}},
    {"Balvik",
     "notes.txt.xz",
     "xz -c tree/readme.txt > notes.txt.xz; touch -d '2020-02-01 10:20:30 UTC' notes.txt.xz",
     {"notes.txt;01022020102030;2"}},
    {"Balvik", "plain.gz", "cp tree/readme.txt plain.gz", {}},
    // A hard link is its target's file again, with its size; a '\\' in a tar
    // name is part of the name, not a folder.
    {"Balvik",
     "links.tar",
     "mkdir -p links/uni && printf hello > links/a.txt && ln links/a.txt links/b.txt && "
     "printf x > 'links/uni/back\\slash.txt' && "
     "find links -exec touch -h -d '2020-02-01 10:20:30 UTC' {} + && "
     "tar -C links -cf links.tar a.txt b.txt uni",
     {"a.txt;01022020102030;5", "b.txt;01022020102030;5", "uni;01022020102030;D",
      "uni\\back_slash.txt;01022020102030;1"}},
    // Compressed files inside an archive are read from memory the same way.
    {"Zelvik",
     "compressed.zip",
     "touch -d '2020-02-01 10:20:30 UTC' renamed.gz && zip -qj compressed.zip notes.txt.xz "
     "renamed.gz",
     {"notes.txt.xz;01022020102030;D", "notes.txt.xz\\notes.txt;01022020102030;2",
      "renamed.gz;01022020102030;D", "renamed.gz\\readme.txt;01022020102030;2"}},
    // Files that are ZIP archives under names of their own.
    {"Zelvik", "t.jar", "cd tree && zip -qr ../t.jar docs readme.txt", kTree},
    {"Zelvik", "t.docx", "cd tree && zip -qr ../t.docx docs readme.txt", kTree},
    // A Debian package: an ar archive whose tarballs are nested archives.
    {"Balvik",
     "t.deb",
     "mkdir -p pkg/DEBIAN pkg/usr/share/t && "
     "printf 'Package: t\\nVersion: 1.0\\nArchitecture: all\\nMaintainer: D <d@example.org>\\n"
     "Description: t\\n' > pkg/DEBIAN/control && printf x > pkg/usr/share/t/readme.txt && "
     "find pkg -exec touch -h -d '2020-02-01 10:20:30 UTC' {} + && "
     "SOURCE_DATE_EPOCH=1580552430 dpkg-deb -Zxz --root-owner-group --build pkg t.deb >/dev/null",
     {"debian-binary;01022020102030;4", "control.tar.xz;01022020102030;D",
      "control.tar.xz\\control;01022020102030;87", "data.tar.xz;01022020102030;D",
      "data.tar.xz\\usr;01022020102030;D", "data.tar.xz\\usr\\share;01022020102030;D",
      "data.tar.xz\\usr\\share\\t;01022020102030;D",
      "data.tar.xz\\usr\\share\\t\\readme.txt;01022020102030;1"}},
    // An RPM package: its cpio payload listed as the package's contents. The
    // package is a fixture (tests/fixtures/packages/make-rpm.sh made it), as
    // rpmbuild is no tool the tests need.
    {"Balvik",
     "t.rpm",
     "cp '" DORV_FIXTURES_DIR "/packages/t.rpm' t.rpm",
     {"usr\\share\\t;01022020102030;D", "usr\\share\\t\\docs;01022020102030;D",
      "usr\\share\\t\\docs\\a.txt;01022020102030;6", "usr\\share\\t\\readme.txt;01022020102030;2"}},
    {"Sedmik", "t.7z", "cd tree && 7z a -bso0 -bsp0 ../t.7z docs readme.txt", kTree},
    {"Diskvik", "t.iso", "xorriso -as mkisofs -quiet -J -R -o t.iso tree 2>/dev/null", kTree},
    {"Diskvik", "joliet.iso", "xorriso -as mkisofs -quiet -J -o joliet.iso tree 2>/dev/null",
     kTree},
    // CAB keeps no folders (the host supplies them) and DOS times.
    {"Kabvik",
     "t.cab",
     "cd tree && gcab -c ../t.cab readme.txt docs/a.txt",
     {"readme.txt;01022020102030;2", "docs\\a.txt;01022020102030;6"}},
    // A split set is listed through its first volume; the .zip closing it alone is not.
    {"Zelvik",
     "split.z01",
     "head -c 150000 /dev/urandom > tree/big.bin && touch -d '2020-02-01 10:20:30 UTC' "
     "tree/big.bin && "
     "cd tree && zip -qr -s 64k ../split.zip big.bin && rm big.bin",
     {"big.bin;01022020102030;150000"}},
    {"Zelvik", "split.zip", "true", {}},
    {"Zelvik", "split.z02", "true", {}},
    // Nested archives are folders holding their entries, at any depth.
    {"Zelvik", "outer.zip",
     "cp t.tar.gz inner.tar.gz && cp t.7z inner.7z && cp tree/readme.txt fake.zip && "
     "touch -d '2020-02-01 10:20:30 UTC' inner.tar.gz inner.7z fake.zip && "
     "zip -qj mid.zip inner.7z && touch -d '2020-02-01 10:20:30 UTC' mid.zip && "
     "zip -qj outer.zip inner.tar.gz mid.zip fake.zip",
     Join(Join(Under("inner.tar.gz", kTree), Under("mid.zip\\inner.7z", kTree)),
          {"inner.tar.gz;01022020102030;D", "mid.zip;01022020102030;D",
           "mid.zip\\inner.7z;01022020102030;D", "fake.zip;01022020102030;2"})},
};

class ArchiveFormats : public ::testing::TestWithParam<TFormatCase> {
 protected:
  static void SetUpTestSuite() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    dir_ = new TempDir();
    std::string script = kMakeTree;
    for (const TFormatCase& c : kFormats) script += std::string("(") + c.make + ")\n";
    ASSERT_EQ(RunScript(dir_->Path(), script), 0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static TempDir* dir_;
};
TempDir* ArchiveFormats::dir_ = nullptr;

TEST_P(ArchiveFormats, ListsEveryEntryWithNamesTimesAndSizes) {
  const TFormatCase& c = GetParam();
  TPluginLibrary plugin(c.plugin);
  const TListing listing = plugin.List(*dir_ / c.archive);
  const std::vector<std::string> lines = ListingLines(listing.text);
  const std::set<std::string> got(lines.begin(), lines.end());
  EXPECT_EQ(got, c.lines);
  EXPECT_EQ(lines.size(), got.size()) << "no entry listed twice";
  const auto folders = std::count_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.back() == 'D'; });
  EXPECT_EQ(listing.folders, folders);
  EXPECT_EQ(listing.files + listing.folders, static_cast<int64_t>(lines.size()));
}

// The listing the host can stop: with its cancel flag down it lists what
// kxGetEntries lists (reading the file through the plug-in's own reads); with
// the flag up it ends at once, cut short.
TEST_P(ArchiveFormats, ACancellableListingIsTheSameUntilCancelled) {
  const TFormatCase& c = GetParam();
  TPluginLibrary plugin(c.plugin);
  auto list = reinterpret_cast<TkxGetEntriesCancellable>(
      ::dlsym(plugin.Handle(), kKxGetEntriesCancellableName));
  ASSERT_NE(list, nullptr);
  const std::string path = *dir_ / c.archive;
  const TListing whole = plugin.List(path);
  for (const int32_t raised : {0, 1}) {
    const volatile int32_t cancel = raised;
    TListing got;
    int32_t cut = -1;
    int32_t unreadable = -1;
    const char* text = list(path.c_str(), &got.files, &got.bytes, &got.folders, nullptr, &cut,
                            &cancel, &unreadable);
    ASSERT_NE(text, nullptr);
    if (raised == 0) {
      EXPECT_EQ(std::string(text), whole.text);
      EXPECT_EQ(cut, 0);
      // Made whole by the tools: read to their end.
      if (!c.lines.empty()) {
        EXPECT_EQ(unreadable, 0);
      }
    } else {
      EXPECT_EQ(std::string(text), "");
      // (A later volume of a set lists nothing of its own: nothing to cut.)
      if (!c.lines.empty()) {
        EXPECT_EQ(cut, 1);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, ArchiveFormats, ::testing::ValuesIn(kFormats),
                         [](const auto& info) {
                           std::string name = info.param.archive;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Hostile archives under the bounds of one top-level archive: each ends in
// bounded time with what was read, says whether a bound cut it short, and
// every line keeps the listing's grammar.
struct TBoundsCase {
  const char* plugin;
  const char* archive;
  const char* make;
  kxListingBounds bounds;  // zeros: the defaults
  bool cutShort;
  size_t lines;  // how many lines are listed
};

constexpr kxListingBounds kDefaults{};

const TBoundsCase kBounds[] = {
    // 30 ZIPs one inside the next: listed 16 deep, the 16th holding the rest as a file.
    {"Zelvik", "deep30.zip",
     "printf deep > d.txt && p=d.txt && for i in $(seq 1 30); do zip -qj n$i.zip $p; p=n$i.zip; "
     "done && mv n30.zip deep30.zip",
     kDefaults, true, 17},
    {"Zelvik", "deep30.zip", "true", {3, 0, 0, 0}, true, 4},
    // A bomb: four 50 MB entries of zeros, each inside its own ZIP; reading
    // the nested ZIPs costs their packed bytes only, so the defaults hold it...
    {"Zelvik", "bomb.zip",
     "head -c 50000000 /dev/zero > zeros.bin && zip -qj b.zip zeros.bin && "
     "for i in 1 2 3 4; do cp b.zip c$i.zip; done && zip -qj bomb.zip c1.zip c2.zip c3.zip c4.zip",
     kDefaults, false, 8},
    // ...and a bytes bound below one nested ZIP ends the listing at the first,
    // listed as a plain file.
    {"Zelvik", "bomb.zip", "true", {0, 0, 0, 1000}, true, 1},
    {"Balvik",
     "many.tar",
     "mkdir many && (cd many && seq 1 500 | xargs touch) && tar -cf many.tar many",
     {0, 0, 100, 0},
     true,
     100},
    {"Sedmik", "damaged.7z",
     "mkdir d7 && printf x > d7/x.txt && 7z a -bso0 -bsp0 damaged.7z d7 && "
     "printf '\377\377\377\377\377\377\377\377' | dd of=damaged.7z bs=1 seek=12 conv=notrunc "
     "2>/dev/null",
     kDefaults, false, 0},
    // A cabinet (found by the fuzzer) holding a .tgz whose data read ends in
    // ARCHIVE_FATAL: asked for the next header after that, libarchive's
    // cabinet reader crashed. The listing ends with the entry as a plain file.
    {"Kabvik", "fatal.cab",
     "printf '"
     "\\115\\123\\103\\106\\000\\000\\000\\000\\172\\000\\000\\000\\000\\000\\000\\243"
     "\\054\\000\\000\\000\\000\\000\\000\\000\\003\\001\\001\\000\\002\\000\\000\\000"
     "\\000\\000\\000\\000\\150\\000\\000\\000\\001\\000\\000\\000\\007\\000\\000\\000"
     "\\000\\000\\000\\000\\000\\000\\042\\136\\114\\166\\040\\000\\104\\157\\143\\163"
     "\\134\\122\\145\\160\\157\\162\\057\\164\\056\\124\\147\\172\\000\\000\\062\\000"
     "\\000\\007\\000\\000\\000\\000\\000\\042\\136\\116\\166\\040\\163\\104\\143\\000"
     "\\157\\354\\354\\354\\354\\354\\354\\354\\354\\157\\007\\000\\007\\000\\162\\145"
     "\\160\\157\\162\\164\\012"
     "' > fatal.cab",
     kDefaults, false, 1},
    {"Balvik", "truncated.tar.xz",
     "mkdir tx && (cd tx && seq 1 300 | xargs touch) && tar -cJf full.tar.xz tx && "
     "head -c 600 full.tar.xz > truncated.tar.xz",
     kDefaults, false, 0},
};

std::string BoundsName(const ::testing::TestParamInfo<TBoundsCase>& info) {
  std::string name = std::to_string(info.index) + "_" + info.param.archive;
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

class ArchiveBounds : public ::testing::TestWithParam<TBoundsCase> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    std::string script;
    for (const TBoundsCase& c : kBounds) script += std::string("(") + c.make + ")\n";
    ASSERT_EQ(RunScript(dir_->Path(), script), 0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static TempDir* dir_;
};
TempDir* ArchiveBounds::dir_ = nullptr;

TEST_P(ArchiveBounds, EndsWithWhatWasReadAndSaysSo) {
  const TBoundsCase& c = GetParam();
  TPluginLibrary plugin(c.plugin);
  auto list =
      reinterpret_cast<TkxGetEntriesBounded>(::dlsym(plugin.Handle(), kKxGetEntriesBoundedName));
  ASSERT_NE(list, nullptr);
  int32_t files = 0, folders = 0, cut = -1;
  int64_t bytes = 0;
  const std::string path = *dir_ / c.archive;
  const char* text = list(path.c_str(), &files, &bytes, &folders, &c.bounds, &cut);
  ASSERT_NE(text, nullptr);
  const std::vector<std::string> lines = ListingLines(text);
  EXPECT_EQ(cut, c.cutShort ? 1 : 0);
  if (std::string(c.archive) == "truncated.tar.xz") {
    // What the first blocks hold, never more than the archive has.
    EXPECT_LT(lines.size(), 301u);
  } else {
    EXPECT_EQ(lines.size(), c.lines) << text;
  }
  EXPECT_EQ(static_cast<size_t>(files) + static_cast<size_t>(folders), lines.size());
}

INSTANTIATE_TEST_SUITE_P(Hostile, ArchiveBounds, ::testing::ValuesIn(kBounds), BoundsName);

// Each plug-in names every extension it serves, the one of kxGetExtension first.
TEST(ArchiveFormatsExtensions, EachPluginNamesItsExtensions) {
  const std::pair<const char*, const char*> cases[] = {
      {"Sedmik", "7Z"},
      {"Balvik", "TAR;TGZ;TBZ2;TBZ;TXZ;TZST;TLZ4;TAZ;GZ;BZ2;XZ;ZST;LZ4;DEB;RPM"},
      {"Diskvik", "ISO"},
      {"Kabvik", "CAB"},
      {"Zelvik", "ZIP;Z01;JAR;WAR;EAR;APK;WHL;EPUB;CBZ;ODT;ODS;ODP;ODG;DOCX;XLSX;PPTX"},
  };
  for (const auto& [name, extensions] : cases) {
    TPluginLibrary plugin(name);
    auto list = reinterpret_cast<TkxGetExtensions>(::dlsym(plugin.Handle(), kKxGetExtensionsName));
    ASSERT_NE(list, nullptr) << name;
    EXPECT_STREQ(list(), extensions);
    EXPECT_EQ(std::string(extensions).rfind(plugin.Extension(), 0), 0u) << name;
  }
}

}  // namespace
}  // namespace dorv::test
