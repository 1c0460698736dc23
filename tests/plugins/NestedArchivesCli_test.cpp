// dorv-cli add over a folder of archives inside archives and hostile ones,
// made here by Debian's tools: the nested entries are browsed and found like
// folders, the counters count them, and the archives a bound cut short are
// named at the end of the add while the add goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "CliRunner.h"
#include "TestSupport.h"

namespace dorv::test {
namespace {

constexpr const char* kMakeMedia = R"(set -e
mkdir -p t/docs
printf 'hello\n' > t/docs/a.txt
printf 'cafe!\n' > t/docs/café.txt
tar -C t -czf inner.tar.gz docs
(cd t && 7z a -bso0 -bsp0 ../inner.7z docs)
zip -qj mid.zip inner.7z
zip -qj media/outer.zip inner.tar.gz mid.zip
printf deep > d.txt && p=d.txt && for i in $(seq 1 8); do zip -qj n$i.zip $p; p=n$i.zip; done
mv n8.zip media/deep8.zip
printf 'not a 7z' > media/damaged.7z
tar -C t -cJf full.tar.xz docs && head -c 200 full.tar.xz > media/truncated.tar.xz
gzip -c t/docs/a.txt > media/notes.gz
tar -C t -cf media/t.tar docs
tar -C t -cjf media/t.tbz2 docs
tar -C t --zstd -cf media/t.tar.zst docs
(cd t && 7z a -bso0 -bsp0 ../media/t.7z docs)
xorriso -as mkisofs -quiet -J -R -o media/t.iso t 2>/dev/null
(cd t && gcab -c ../media/t.cab docs/a.txt docs/café.txt)
mkdir s && cp -r t/docs s/ && head -c 150000 /dev/urandom > s/big.bin
(cd s && zip -qr -s 64k ../media/split.zip docs big.bin)
)";

TEST(NestedArchivesCli, BrowsedFoundCountedAndCutShortNamed) {
  TempDir scratch, data, work;
  const std::string media = work / "media";
  WriteFile(work / "make.sh", std::string("mkdir -p media\n") + kMakeMedia);
  ASSERT_EQ(std::system(("cd '" + work.Path() + "' && sh -e make.sh").c_str()), 0);
  // The nesting bound from the settings file: 4 levels.
  WriteFile(data / "Dorv.Ini", "[Archives]\nNestingDepth=4\n");
  auto cli = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data.Path()});
    return RunCli(scratch, std::move(args));
  };

  ASSERT_EQ(cli({"new-catalog", "Nest"}).status, 0);
  const CliRun added = cli({"add", "Nest", media, "--name", "M"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.err.find("was cut short"), std::string::npos) << added.err;
  EXPECT_NE(added.err.find("  " + media + "/deep8.zip\n"), std::string::npos) << added.err;
  EXPECT_EQ(added.err.find("outer.zip"), std::string::npos) << added.err;

  const CliRun inner = cli({"ls", "Nest", "M", "outer.zip/mid.zip/inner.7z/docs"});
  ASSERT_EQ(inner.status, 0) << inner.err;
  EXPECT_NE(inner.out.find("a.txt"), std::string::npos) << inner.out;
  EXPECT_NE(inner.out.find("café.txt"), std::string::npos) << inner.out;
  const CliRun deep = cli({"ls", "Nest", "M", "deep8.zip/n7.zip/n6.zip/n5.zip"});
  ASSERT_EQ(deep.status, 0) << deep.err;
  EXPECT_NE(deep.out.find("n4.zip"), std::string::npos) << deep.out;

  // Found inside every kind, nested ones included.
  const CliRun found = cli({"search", "--tsv", "Nest", "café"});
  ASSERT_EQ(found.status, 0) << found.err;
  for (const char* folder : {"outer.zip\\inner.tar.gz\\docs", "outer.zip\\mid.zip\\inner.7z\\docs",
                             "t.tar\\docs", "t.tbz2\\docs", "t.tar.zst\\docs", "t.7z\\docs",
                             "t.iso\\docs", "t.cab\\docs", "split.z01\\docs"}) {
    EXPECT_NE(found.out.find(std::string("\t") + folder + "\\\t"), std::string::npos)
        << folder << "\n"
        << found.out;
  }
  const CliRun props = cli({"props", "Nest", "M"});
  ASSERT_EQ(props.status, 0) << props.err;
  // Thirteen archives on the media (split.zip, the set's last volume, lists
  // nothing), each counted once; the nested ones are folders: outer.zip 5
  // (inner.tar.gz, its docs, mid.zip, inner.7z, its docs), deep8.zip 4 (n7
  // to n4, n3.zip a file past the bound), one docs in each of the other seven.
  const std::pair<const char*, const char*> fields[] = {
      {"Archives:", "13"},
      {"Folders in archives:", "16"},
      {"Files in archives:", "21"},
  };
  for (const auto& [label, value] : fields) {
    char line[64];
    std::snprintf(line, sizeof line, "%-20s %s\n", label, value);
    EXPECT_NE(props.out.find(line), std::string::npos) << line << props.out;
  }
}

}  // namespace
}  // namespace dorv::test
