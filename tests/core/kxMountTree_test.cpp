// The mount's tree without the kernel: names that cannot be file names, node
// numbers across changes of the catalog (kept while it only grows, stale once
// it is rewritten, and the kernel told which names changed), and a damaged
// catalog that fails alone.
#include "engine/mountfs/kxMountTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "CatalogWriter.h"
#include "CliRunner.h"
#include "TestSupport.h"

using dorv::TkxDirEntry;
using dorv::TkxInvalidation;
using dorv::TkxMountTree;
using dorv::TkxNodeAttr;
using dorv::test::FileLine;
using dorv::test::FolderLine;
using dorv::test::RunCli;
using dorv::test::TempDir;
using dorv::test::TestMedia;
using dorv::test::WriteCatalog;
using dorv::test::WriteFile;

namespace {

std::vector<std::string> Names(TkxMountTree& tree, uint64_t node, int* status = nullptr) {
  std::vector<std::string> names;
  const int e = tree.ReadDir(node, 0, [&](const TkxDirEntry& d) {
    names.push_back(d.Name);
    return true;
  });
  if (status != nullptr) *status = e;
  return names;
}

uint64_t Walk(TkxMountTree& tree, const std::vector<std::string>& path) {
  uint64_t node = dorv::kMountRootNode;
  for (const std::string& name : path) {
    TkxNodeAttr a;
    if (tree.Lookup(node, name, a) != 0) return 0;
    node = a.Node;
  }
  return node;
}

TEST(kxMountTree, NamesThatCannotBeFileNames) {
  TempDir data;
  TestMedia m{"M/1"};
  m.root = {FileLine("a/b", 1), FileLine(".", 2), FileLine("..", 3), FolderLine("Caf\xE9"),
            FileLine("ok", 4)};
  m.blocks = {{"Caf\xE9", {FileLine("x", 5)}}};
  WriteCatalog(data / "Catalogs/C", {m});
  TkxMountTree tree(data.Path(), "Catalogs\\C");
  tree.Refresh();
  EXPECT_EQ(Names(tree, 1), (std::vector<std::string>{".", "..", "M_1"}));
  const uint64_t media = Walk(tree, {"M_1"});
  ASSERT_NE(media, 0u);
  EXPECT_EQ(Names(tree, media), (std::vector<std::string>{".", "..", "a_b", "Café", "ok"}));
  EXPECT_EQ(Names(tree, Walk(tree, {"M_1", "Café"})), (std::vector<std::string>{".", "..", "x"}));
  TkxNodeAttr a;
  EXPECT_EQ(tree.Lookup(media, "a/b", a), ENOENT);
}

TEST(kxMountTree, LooksUpEveryNameOfALargeFolder) {
  TempDir data;
  TestMedia m{"M"};
  // Enough names for the folder's name table, "Big" and "big" among them.
  for (int i = 0; i < 600; ++i) m.root.push_back(FileLine("f" + std::to_string(i), i));
  m.root.push_back(FileLine("Big", 1000));
  m.root.push_back(FileLine("big", 1001));
  WriteCatalog(data / "Catalogs/C", {m});
  TkxMountTree tree(data.Path(), "Catalogs\\C");
  tree.Refresh();
  const uint64_t media = Walk(tree, {"M"});
  for (int round = 0; round < 2; ++round) {  // the first reads the listing, the second the table
    for (int i = 0; i < 600; i += 37) {
      TkxNodeAttr a;
      ASSERT_EQ(tree.Lookup(media, "f" + std::to_string(i), a), 0) << i;
      EXPECT_EQ(a.Size, i);
    }
    TkxNodeAttr a;
    ASSERT_EQ(tree.Lookup(media, "big", a), 0);
    EXPECT_EQ(a.Size, 1001);
    ASSERT_EQ(tree.Lookup(media, "Big", a), 0);
    EXPECT_EQ(a.Size, 1000);
    EXPECT_EQ(tree.Lookup(media, "f600", a), ENOENT);
  }
}

TEST(kxMountTree, NodeNumbersLastWhileTheCatalogGrows) {
  TempDir scratch, data, media;
  WriteFile(media / "a.txt", "a");
  auto cli = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data.Path()});
    return RunCli(scratch, std::move(args)).status;
  };
  ASSERT_EQ(cli({"new-catalog", "C"}), 0);
  ASSERT_EQ(cli({"add", "C", media.Path(), "--name", "one"}), 0);
  ASSERT_EQ(cli({"add", "C", media.Path(), "--name", "two"}), 0);
  TkxMountTree tree(data.Path(), "Catalogs");
  tree.Refresh();
  const uint64_t catalog = Walk(tree, {"C"});
  const uint64_t file = Walk(tree, {"C", "two", "a.txt"});
  ASSERT_NE(file, 0u);
  EXPECT_TRUE(tree.Refresh().empty());

  // An add only appends: every number still means the same entry.
  ASSERT_EQ(cli({"add", "C", media.Path(), "--name", "three"}), 0);
  std::vector<TkxInvalidation> changes = tree.Refresh();
  TkxNodeAttr a;
  EXPECT_EQ(tree.GetAttr(file, a), 0);
  EXPECT_EQ(a.Size, 1);
  auto told = [&](const std::string& name) {
    for (const TkxInvalidation& c : changes) {
      if (c.Node == catalog && c.Name == name) return true;
    }
    return false;
  };
  EXPECT_TRUE(told("three"));
  EXPECT_FALSE(told("two"));

  // A deletion rewrites the catalog: the old numbers are stale, the kernel is
  // told of every media, and the same path has a new number.
  ASSERT_EQ(cli({"delete", "C", "one"}), 0);
  changes = tree.Refresh();
  EXPECT_EQ(tree.GetAttr(file, a), ESTALE);
  EXPECT_TRUE(told("one") && told("two") && told("three"));
  const uint64_t again = Walk(tree, {"C", "two", "a.txt"});
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, file);
  EXPECT_EQ(Names(tree, catalog), (std::vector<std::string>{".", "..", "two", "three"}));
}

TEST(kxMountTree, ADamagedCatalogFailsAlone) {
  TempDir data;
  TestMedia m{"M"};
  m.root = {FileLine("a", 1)};
  WriteCatalog(data / "Catalogs/Good", {m});
  WriteCatalog(data / "Catalogs/Bad", {m});
  // The header no longer names the record's media.
  std::string cat = dorv::test::ReadFile(data / "Catalogs/Bad.cat");
  cat[1] = 'X';
  WriteFile(data / "Catalogs/Bad.cat", cat);
  std::vector<std::string> logged;
  TkxMountTree tree(data.Path(), "Catalogs", [&](const std::string& l) { logged.push_back(l); });
  tree.Refresh();
  int status = 0;
  Names(tree, Walk(tree, {"Bad"}), &status);
  EXPECT_EQ(status, EIO);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("damaged"), std::string::npos) << logged[0];
  EXPECT_EQ(Names(tree, Walk(tree, {"Good"})), (std::vector<std::string>{".", "..", "M"}));
  // Told once, not at every look.
  tree.Refresh();
  EXPECT_EQ(logged.size(), 1u);
}

}  // namespace
