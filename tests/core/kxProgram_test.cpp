/*
 * Tests the start-up of TkxProgram, which ties a data folder, its catalogs, the plug-ins and the
 * file operations together. The constructor does the work that matters here: it creates the
 * Catalogs folder, moves catalog files lying beside it into it, and fails when the data folder is
 * unusable. The tests then load the catalog tree, which stays unread until LoadCatalogFromDisk is
 * called, and check what the parts report.
 */
#include "engine/program/kxProgram.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/store/kxErrors.h"

using namespace dorv;
using dorv::test::TempDir;
using dorv::test::TestMedia;
using dorv::test::WriteCatalog;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

TEST(TkxProgram, CreatesCatalogsFolderAndMovesLegacyCatalogs) {
  TempDir dir;
  WriteCatalog(dir / "Old", {TestMedia{"Disc 1"}});
  WriteFile(dir / "Dorv.Ini", "[x]\r\n");
  {
    TkxProgram program(dir.Path());
    EXPECT_EQ(program.CatalogsDir(), dir / "Catalogs");
    // A catalog is a set of files sharing one base name, so all three have to move together. The
    // settings file must stay behind.
    for (const char* f : {"Old.dat", "Old.cat", "Old.tre"}) {
      EXPECT_TRUE(fs::exists(dir / (std::string("Catalogs/") + f))) << f;
      EXPECT_FALSE(fs::exists(dir / f)) << f;
    }
    EXPECT_TRUE(fs::exists(dir / "Dorv.Ini"));

    TkxCatFolder& root = program.CatalogsRoot();
    // Tree paths start at "Catalogs" and use backslashes, while the file names checked below are
    // native absolute paths.
    EXPECT_EQ(root.GetPathName(), "Catalogs");
    root.LoadCatalogFromDisk();
    ASSERT_EQ(root.GetItemsCount(), 1);
    EXPECT_EQ(root.GetMediaCount(), 1);

    // Both engine objects follow the active catalog, with native paths.
    program.ActiveCatalogSource().SetActiveCatalog(*root.GetItems(0));
    EXPECT_EQ(program.MediaBase().DatFileName(), dir / "Catalogs/Old.dat");
    EXPECT_EQ(program.CatalogBase().CatFileName(), dir / "Catalogs/Old.cat");
    EXPECT_FALSE(program.Plugins().IsArchiveFile("a.zip"));
  }
  // An existing Catalogs folder is left alone: later table files stay where they are.
  WriteFile(dir / "Stray.dat", "");
  // The move belongs to the creation of the folder. On this second start Catalogs exists, so
  // Stray.dat is not taken in.
  TkxProgram again(dir.Path());
  EXPECT_TRUE(fs::exists(dir / "Stray.dat"));
  EXPECT_FALSE(fs::exists(dir / "Catalogs/Stray.dat"));
}

TEST(TkxProgram, UsesTheGivenPluginsAndFileOperations) {
  // Counts the files handed to MoveFiles and passes the work on to the plain implementation, so
  // the move really happens and the catalog can be loaded afterwards.
  struct Ops : IkxFileOperations {
    bool MoveFiles(const std::vector<std::string>& s, const std::string& d) override {
      moved += s.size();
      return plain.MoveFiles(s, d);
    }
    bool DeleteFiles(const std::string& p, bool t) override { return plain.DeleteFiles(p, t); }
    TkxPlainFileOperations plain;
    size_t moved = 0;
  } ops;
  TempDir dir, plugins;
  fs::copy_file(dorv::test::BinDir() + "/../tests/fakeplugins/FakeArc.so", plugins / "FakeArc.so");
  WriteFile(dir / "A.dat", "");
  WriteFile(dir / "A.cat", "");
  // The program uses the caller's object itself, as the address check below shows, so ops is
  // declared first and outlives it.
  TkxProgram program(dir.Path(), &ops, plugins.Path());
  // A.dat and A.cat make two, which proves that the start-up move goes through the given
  // operations.
  EXPECT_EQ(ops.moved, 2u);
  EXPECT_EQ(&program.FileOperations(), &ops);
  EXPECT_TRUE(program.Plugins().IsArchiveFile("a.fak"));
  EXPECT_EQ(program.Plugins().Folder(), plugins.Path());
  program.CatalogsRoot().LoadCatalogFromDisk();
  EXPECT_EQ(program.CatalogsRoot().GetItems(0)->GetPathName(), "Catalogs\\A");
}

TEST(TkxProgram, MissingDataDirectoryIsAnError) {
  TempDir dir;
  WriteFile(dir / "file", "");
  // The path names an existing plain file, so no folder can be made there and the constructor
  // throws.
  EXPECT_THROW(TkxProgram(dir / "file"), EInOutError);
}

}  // namespace
