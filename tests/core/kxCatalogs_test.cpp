/*
 * Tests the tree of catalogs and folders built from the directory "Catalogs": loading, walking,
 * reading medias, and moving or deleting on disk. Fixture supplies a temporary directory and a
 * context shared by the nodes. A test first creates files, then calls root.LoadCatalogFromDisk,
 * then looks nodes up by path; after another load it looks them up again, because the children are
 * rebuilt. Disk changes go through the context's file operations, which are either the recorder,
 * touching no file, or the plain ones, which really move and delete.
 */
#include "engine/store/kxCatalogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaTypes.h"

using namespace dorv;
using dorv::test::FileLine;
using dorv::test::TempDir;
using dorv::test::TestMedia;
using dorv::test::WriteCatalog;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Records what the tree asks for; answers with ok (or fails the call number
// failAt, counting from 0).
class RecordingFileOperations : public IkxFileOperations {
 public:
  bool MoveFiles(const std::vector<std::string>& sources, const std::string& dest) override {
    // Adds one entry per source but gives a single answer, so failAt is compared with the index of
    // the last source.
    for (const auto& s : sources) calls.push_back("movefiles " + s + " -> " + dest);
    return Answer();
  }
  bool DeleteFiles(const std::string& path, bool toTrash) override {
    calls.push_back(std::string(toTrash ? "trash " : "delete ") + path);
    return Answer();
  }
  bool MoveFile(const std::string& source, const std::string& target) override {
    calls.push_back("move " + source + " -> " + target);
    return Answer();
  }
  std::vector<std::string> calls;
  // The default of -1 matches no index once an entry is recorded, so calls succeed until a test
  // sets it.
  int failAt = -1;

 private:
  // Runs after the entry is added, so size - 1 is the index of the current call. With failAt = 1
  // the second call has size 2, gives 1 and fails; the third gives 2 and succeeds. Tests clear
  // calls to restart the count.
  bool Answer() { return static_cast<int>(calls.size()) - 1 != failAt; }
};

// Names and comments count from 1, types from 0. The media at i = 1 with prefix "b" is thus "b2",
// 3072 bytes, type 1, "note 2", which are the values MediasOfCatalogsAndFolders looks for.
std::vector<TestMedia> Medias(const std::string& prefix, int count) {
  std::vector<TestMedia> medias;
  for (int i = 0; i < count; ++i) {
    TestMedia m{prefix + std::to_string(i + 1)};
    m.root = {FileLine("f.txt", 1536 * (i + 1))};
    m.record.MediaType = static_cast<uint8_t>(i);
    m.record.Comments = "note " + std::to_string(i + 1);
    medias.push_back(m);
  }
  return medias;
}

// Declaration order matters: context takes the addresses of mediaBase and recorder, and root is
// built from context, so each must exist before the next.
struct Fixture : ::testing::Test {
  TempDir dir;
  TkxMediaBase mediaBase;
  RecordingFileOperations recorder;
  TkxPlainFileOperations plain;
  // Nodes work with this object and not with a snapshot: one test replaces fileOps after root is
  // built and relies on the change taking effect.
  TkxCatalogContext context{dir.Path(), &mediaBase, &recorder};
  // With an empty parent path, the root's own path name is just "Catalogs".
  TkxCatFolder root{kCatalogsRootName, "", context};

  // Takes a native path with slashes, relative to the Catalogs directory. Catalog paths, as Node
  // expects them, start with "Catalogs" and use backslashes.
  std::string At(const std::string& rel) { return dir / ("Catalogs/" + rel); }
  // An empty .dat file is enough for the tree to list a catalog; its table is read when medias are
  // asked for.
  void Touch(const std::string& rel) {
    fs::create_directories(fs::path(At(rel)).parent_path());
    WriteFile(At(rel), "");
  }
  void Dir(const std::string& rel) { fs::create_directories(At(rel)); }
  // Every node below root as "<depth><PathName><F|C>", in walk order.
  std::vector<std::string> Walk(TkxCatalog& node) {
    std::vector<std::string> out;
    // The iterator belongs to the node and is reused, so First has to rewind it before each walk.
    // The starting node itself is not part of the result.
    TkxCatalogIterator& it = node.GetIterator();
    for (it.First(); !it.IsDone(); it.Next(false)) {
      TkxCatalog* c = it.Current();
      out.push_back(c->GetPathName() + (dynamic_cast<TkxCatFolder*>(c) ? " F" : " C"));
    }
    return out;
  }
  TkxCatalog& Node(const std::string& pathName) {
    TkxCatalog* node = root.FindByPathName(pathName);
    // Throwing makes a wrong path fail the test with its name instead of dereferencing null.
    if (node == nullptr) throw std::runtime_error("no node " + pathName);
    return *node;
  }
};

TEST(CatalogPath, ConvertsAndRejectsEscapes) {
  EXPECT_EQ(CatalogPathToNative("/d", "Catalogs"), "/d/Catalogs");
  EXPECT_EQ(CatalogPathToNative("/d", "Catalogs\\Music\\Rock"), "/d/Catalogs/Music/Rock");
  // "..x" is an ordinary name: a component is refused when it is exactly "." or "..", not for
  // starting with dots.
  EXPECT_EQ(CatalogPathToNative("/d", "Catalogs\\..x\\a b"), "/d/Catalogs/..x/a b");
  // Covers the empty path, dot components, empty components from a leading, doubled or trailing
  // backslash, a native slash, and a NUL byte. The last string needs its length of 12 spelled out,
  // or construction would stop at the NUL and give the valid "Catalogs\a".
  for (std::string bad :
       std::vector<std::string>{"", "..", "Catalogs\\..", "Catalogs\\..\\..\\etc", "Catalogs\\.",
                                "Catalogs\\\\x", "Catalogs\\", "\\Catalogs", "Catalogs\\a/b",
                                "/etc/passwd", std::string("Catalogs\\a\0b", 12)}) {
    try {
      CatalogPathToNative("/d", bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const EkxError& e) {
      // what() ends at a NUL byte: compare as C strings.
      EXPECT_STREQ(e.what(), ("Invalid catalog path: " + bad).c_str());
    }
  }
}

TEST_F(Fixture, LoadsTreeSortedWithCatalogsFoldersAndIgnoredFiles) {
  // Mixed-case names check two things at once: .DAT counts as a table just like .dat, and siblings
  // sort without regard to case, giving A, b, Dup.
  Touch("b.dat");
  Touch("A.DAT");
  Touch("a.CAT");
  // Only the last extension is cut off, which leaves "My.Disks" as the name.
  Touch("My.Disks.dat");
  Touch("Old.cat");  // no table: nothing
  Touch("CatFolder.ini");
  Touch("notes.txt");
  Touch(".dat");         // no name
  Touch("we\\ird.dat");  // a catalog path cannot hold '\'
  Dir("Photos.dat");     // a directory is a folder, whatever its name
  Touch("Music/Rock.dat");
  Touch("Music/CatFolder.ini");
  Touch("Music/Sub/Deep/x.dat");
  Dir("Empty");
  Touch("Dup/X.dat");  // both spell one catalog path
  Touch("Dup/X.DAT");
  // Following this link would descend without end. The expected walk contains neither it nor the
  // dangling link below.
  fs::create_directory_symlink("..", At("Music/loop"));  // back to Catalogs
  fs::create_symlink("nowhere.dat", At("broken.dat"));
  root.LoadCatalogFromDisk();

  // Folders and catalogs share one sort order, and a folder's contents come directly after it. X
  // appears once although two files spell it.
  EXPECT_EQ(Walk(root), (std::vector<std::string>{
                            "Catalogs\\A C", "Catalogs\\b C", "Catalogs\\Dup F",
                            "Catalogs\\Dup\\X C", "Catalogs\\Empty F", "Catalogs\\Music F",
                            "Catalogs\\Music\\Rock C", "Catalogs\\Music\\Sub F",
                            "Catalogs\\Music\\Sub\\Deep F", "Catalogs\\Music\\Sub\\Deep\\x C",
                            "Catalogs\\My.Disks C", "Catalogs\\Photos.dat F"}));
  // Sibling links follow Items.
  for (int i = 0; i + 1 < root.GetItemsCount(); ++i) {
    EXPECT_EQ(root.GetItems(i)->Next(), root.GetItems(i + 1));
  }
  EXPECT_EQ(root.GetItems(root.GetItemsCount() - 1)->Next(), nullptr);

  // The search includes the starting node and is case-sensitive, unlike the sorting.
  EXPECT_EQ(root.FindByPathName("Catalogs"), &root);
  EXPECT_EQ(root.FindByPathName("catalogs"), nullptr);
  // FindByName takes the bare name and searches all levels below.
  EXPECT_EQ(root.FindByName("x")->GetPathName(), "Catalogs\\Music\\Sub\\Deep\\x");
  EXPECT_EQ(Node("Catalogs\\Music\\Rock").GetRelativePathName(), "Music\\Rock");
  EXPECT_EQ(Node("Catalogs\\b").GetRelativePathName(), "b");
  // The relative name drops the leading "Catalogs\". The root has nothing to drop and keeps its
  // name.
  EXPECT_EQ(root.GetRelativePathName(), "Catalogs");
  EXPECT_EQ(root.GetImageIndex(), 3);
  EXPECT_EQ(Node("Catalogs\\b").GetImageIndex(), 0);

  // Reloading an emptied root gives no children.
  fs::remove_all(At(""));
  // remove_all took the Catalogs directory too, so it is made again to load an empty folder and
  // not a missing one.
  Dir("");
  root.LoadCatalogFromDisk();
  EXPECT_EQ(root.GetItemsCount(), 0);
  EXPECT_TRUE(Walk(root).empty());
}

TEST_F(Fixture, IteratorWalksDepthFirstAndStops) {
  Dir("Only/Inner");
  root.LoadCatalogFromDisk();
  TkxCatalog& only = Node("Catalogs\\Only");
  // A walk started at a subfolder lists what is below it and ends there, without climbing back to
  // the parent.
  EXPECT_EQ(Walk(only), std::vector<std::string>{"Catalogs\\Only\\Inner F"});
  TkxCatalogIterator it(&root);
  it.First();
  // Stop ends the walk although First had found a node.
  it.Stop();
  EXPECT_TRUE(it.IsDone());
  it.Next(false);  // a finished walk stays finished
  EXPECT_TRUE(it.IsDone());

  // Removing a middle child keeps the others linked.
  Dir("Only2");
  Dir("Only3");
  root.LoadCatalogFromDisk();
  // Sorted, the children are Only, Only2 and Only3, so index 1 is the middle one. Its removal has
  // to join Only's Next to Only3 and move Only3 to index 1.
  static_cast<TkxCatFolder&>(root).RemoveCatalog(root.GetItems(1));
  ASSERT_EQ(root.GetItemsCount(), 2);
  EXPECT_EQ(root.GetItems(0)->Next(), root.GetItems(1));
  EXPECT_EQ(root.GetItems(1)->Name(), "Only3");
}

TEST_F(Fixture, MediasOfCatalogsAndFolders) {
  WriteCatalog(At("Folder/A"), Medias("a", 2));
  WriteCatalog(At("Folder/B"), Medias("b", 3));
  WriteCatalog(At("Up"), Medias("u", 1));
  // A catalog made elsewhere: upper-case table, mixed-case others.
  WriteCatalog(At("Old"), Medias("o", 1));
  // The three files of one catalog now differ in extension case, so opening it by a fixed spelling
  // would fail on a case-sensitive file system.
  fs::rename(At("Old.dat"), At("Old.DAT"));
  fs::rename(At("Old.cat"), At("Old.Cat"));
  root.LoadCatalogFromDisk();

  TkxCatalog& folder = Node("Catalogs\\Folder");
  // A folder adds up the catalogs below it: 2 + 3 here, and 7 for the root with Up and Old.
  EXPECT_EQ(folder.GetMediaCount(), 5);
  EXPECT_EQ(root.GetMediaCount(), 7);
  // Folder indexes run on across catalogs. A holds 0 and 1, so 2 is the first media of B, whose
  // own Index is 0.
  EXPECT_EQ(folder.GetMedia(2)->Name, "b1");
  EXPECT_EQ(folder.GetMedia(2)->Catalog, &Node("Catalogs\\Folder\\B"));
  EXPECT_EQ(folder.GetMedia(2)->Index, 0);
  // Out of range, a folder answers null, whereas a catalog throws, as the check on up.GetMedia(2)
  // below shows.
  EXPECT_EQ(folder.GetMedia(5), nullptr);
  EXPECT_EQ(folder.GetMedia(-1), nullptr);
  EXPECT_EQ(Node("Catalogs\\Old").GetMedia(0)->Name, "o1");

  TkxMedia* m = FindMediaByName(root, "b2");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Comments, "note 2");
  EXPECT_EQ(m->GetMediaTypeName(), "Hard Disk (HD)");
  EXPECT_EQ(m->Size, 3072);
  EXPECT_EQ(m->GetSizeText(), FormatByteSize(3072));
  EXPECT_LT(m->CatStart, m->CatEnd);
  // Media names are matched case-sensitively.
  EXPECT_EQ(FindMediaByName(root, "B2"), nullptr);
  // A media can be built without a table record, which allows any type value: 8 still has a name,
  // 9 gives an empty text and no error.
  TkxMedia other(m->Catalog, 9);
  other.MediaType = 8;
  EXPECT_EQ(other.GetMediaTypeName(), "RAM DISK");
  other.MediaType = 9;
  EXPECT_EQ(other.GetMediaTypeName(), "");
  // The same object until the medias are cleared.
  EXPECT_EQ(Node("Catalogs\\Folder\\B").GetMedia(1), m);

  // Counts are learnt once; ClearMedias shows records added meanwhile.
  TkxCatalog& up = Node("Catalogs\\Up");
  // Rewrites the files with two medias. The node still answers 1 from memory until ClearMedias
  // makes it read again.
  WriteCatalog(At("Up"), Medias("u", 2));
  EXPECT_EQ(up.GetMediaCount(), 1);
  up.ClearMedias();
  EXPECT_EQ(up.GetMediaCount(), 2);
  EXPECT_THROW(up.GetMedia(2), EkxError);

  // A table gone since loading raises the media table's error.
  TkxCatalog& a = Node("Catalogs\\Folder\\A");
  // Without this the count could be answered from memory and the removed table would go unnoticed.
  a.ClearMedias();
  fs::remove(At("Folder/A.dat"));
  try {
    a.GetMediaCount();
    ADD_FAILURE();
  } catch (const EkxError& e) {
    // rfind with position 0 tests for a prefix, so the rest of the message stays free.
    EXPECT_EQ(std::string(e.what()).rfind("Dat file not found: ", 0), 0u) << e.what();
  }
}

TEST_F(Fixture, UnsupportedOperationsReport) {
  TkxCatCatalog catalog("Rock", "Catalogs", context);
  TkxCatFolder folder("Music", "Catalogs", context);
  // Turns the outcome into text: the exception's message, or "no error" when the call returns.
  // Each operation can then be checked in one line.
  auto message = [](const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // The message names the concrete class, which shows that the shared default implementation
  // reports for the object it was called on. The texts are compared letter for letter, spelling
  // included.
  const std::string c = "Catalog class TkxCatCatalog doesn't implement function '";
  const std::string f = "Catalog class TkxCatFolder doesn't implement function '";
  EXPECT_EQ(message([&] { catalog.GetItems(0); }), c + "GetItems'");
  EXPECT_EQ(message([&] { catalog.LoadCatalogFromDisk(); }), c + "LoadCatalogFromDisk'");
  EXPECT_EQ(message([&] { catalog.RemoveCatalog(&folder); }), c + "RemoveCatalog'");
  EXPECT_EQ(message([&] { catalog.ClearCatalogs(); }), c + "ClearCatalogs'");
  EXPECT_EQ(message([&] {
              catalog.AddCatalog(std::make_unique<TkxCatCatalog>("x", "Catalogs", context));
            }),
            c + "AddCatalog'");
  EXPECT_EQ(message([&] { folder.AddMedia(nullptr); }), f + "AddMedia'");
  EXPECT_EQ(message([&] { folder.LoadMediasFromDisk(); }), f + "LoadMediasFromDisk'");
  EXPECT_EQ(message([&] { TkxMedia(nullptr, 0); }), "Cannot create media whithout a catalog !");
  EXPECT_EQ(message([&] { folder.GetItems(0); }), "List index out of bounds (0)");
  EXPECT_EQ(message([&] { TkxActiveCatalogSource(dir.Path()).GetPathName(); }),
            "ActiveCatalog no set\r\nTkxActiveCatalogSource.GetPathName");
  // Asking a catalog for its item count is allowed and gives 0, so a loop over items works on both
  // node kinds even though GetItems throws here.
  EXPECT_EQ(catalog.GetItemsCount(), 0);
  EXPECT_EQ(message([&] { catalog.LoadMediasFromDisk(); }), "no error");
  EXPECT_EQ(message([&] { catalog.AddMedia(std::make_unique<TkxMedia>(&catalog, 0)); }),
            "no error");
  // The count is 1 because loading found no table on disk and added nothing; the one media is the
  // one added by hand.
  EXPECT_EQ(catalog.Medias().Count(), 1);
}

TEST_F(Fixture, ActiveCatalogTellsClientsInOrder) {
  struct Client : IkxCatalogClient {
    // Both clients keep a reference to the same log, which makes the order of notification
    // visible.
    Client(std::vector<std::string>& log, std::string id) : log(log), id(std::move(id)) {}
    void SetBaseName(const std::string& base) override { log.push_back(id + " " + base); }
    std::vector<std::string>& log;
    std::string id;
  };
  std::vector<std::string> log;
  Client first(log, "1"), second(log, "2");
  TkxActiveCatalogSource source(dir.Path());
  // Clients are registered by reference. They are declared before the source and therefore outlive
  // it.
  source.AddClient(first);
  source.AddClient(second);
  Touch("Music/Rock.dat");
  root.LoadCatalogFromDisk();
  // Clients receive the native path without an extension, from which they can form the names of
  // the single files.
  source.SetActiveCatalog(Node("Catalogs\\Music\\Rock"));
  EXPECT_EQ(log, (std::vector<std::string>{"1 " + At("Music/Rock"), "2 " + At("Music/Rock")}));
  // The path stays readable after the tree is rebuilt.
  root.LoadCatalogFromDisk();
  EXPECT_EQ(source.GetPathName(), "Catalogs\\Music\\Rock");
}

TEST_F(Fixture, DeleteAndMoveGoThroughFileOperations) {
  Touch("Rock.dat");
  Touch("Rock.TRE");  // no contents file: only what exists is deleted
  Dir("Music");
  Touch("Music/Rock.tre");  // takes the name in the target
  // Taken names are compared without case and by any catalog file: Rock.tre blocks "Rock" and this
  // one blocks "Rock (2)", so the move below ends at "Rock (3)".
  Touch("Music/rock (2).DAT");
  root.LoadCatalogFromDisk();
  auto& music = static_cast<TkxCatFolder&>(Node("Catalogs\\Music"));

  // The recorder leaves the files in place, so the same node can be deleted and moved repeatedly
  // in this test.
  Node("Catalogs\\Rock").DeleteFromDisk();
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"trash " + At("Rock.dat"), "trash " + At("Rock.TRE")}));
  recorder.calls.clear();
  music.DeleteFromDisk();
  // A folder goes as one directory, not file by file.
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"trash " + At("Music")});

  recorder.calls.clear();
  Node("Catalogs\\Rock").MoveToFolder(music);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{
                                "move " + At("Rock.dat") + " -> " + At("Music/Rock (3).dat"),
                                "move " + At("Rock.TRE") + " -> " + At("Music/Rock (3).TRE")}));

  // A failed second move puts the first file back and reports.
  recorder.calls.clear();
  // Call 0 moves the table, call 1 fails on the tree file, and call 2 is the table moving back. A
  // catalog is not left split between two folders.
  recorder.failAt = 1;
  EXPECT_THROW(Node("Catalogs\\Rock").MoveToFolder(music), EkxError);
  EXPECT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls[2], "move " + At("Music/Rock (3).dat") + " -> " + At("Rock.dat"));

  recorder.failAt = 0;
  recorder.calls.clear();
  EXPECT_THROW(Node("Catalogs\\Rock").DeleteFromDisk(), EkxError);
  EXPECT_EQ(recorder.calls.size(), 1u);  // stops at the first failure
}

TEST_F(Fixture, MovesRealFilesKeepingCatalogsWhole) {
  // Must precede the moves: the fixture starts with the recorder, which would change nothing on
  // disk.
  context.fileOps = &plain;
  WriteCatalog(At("Rock"), Medias("r", 2));
  fs::rename(At("Rock.dat"), At("Rock.DAT"));
  Dir("Music");
  // This file alone makes "Rock" unavailable in Music, so the whole catalog arrives as "Rock (2)",
  // each file keeping the case of its extension.
  WriteFile(At("Music/rock.CAT"), "other");  // a different catalog's file, other case
  Touch("Music/Sub/Jazz.dat");
  WriteFile(At("Rock.folders"), "Dorv media folders 1\n");  // the side file goes along
  Dir("Target/Sub");
  root.LoadCatalogFromDisk();
  auto& music = static_cast<TkxCatFolder&>(Node("Catalogs\\Music"));

  Node("Catalogs\\Rock").MoveToFolder(music);
  EXPECT_TRUE(fs::exists(At("Music/Rock (2).folders")));
  EXPECT_FALSE(fs::exists(At("Rock.folders")));
  EXPECT_TRUE(fs::exists(At("Music/Rock (2).DAT")));
  EXPECT_TRUE(fs::exists(At("Music/Rock (2).cat")));
  EXPECT_TRUE(fs::exists(At("Music/Rock (2).tre")));
  // The untouched content proves that the move did not overwrite the other catalog's file.
  EXPECT_EQ(dorv::test::ReadFile(At("Music/rock.CAT")), "other");
  EXPECT_FALSE(fs::exists(At("Rock.DAT")));
  // The move changed the disk, so the tree is loaded again before the catalog is looked up at its
  // new place.
  root.LoadCatalogFromDisk();
  EXPECT_EQ(Node("Catalogs\\Music\\Rock (2)").GetMediaCount(), 2);
  EXPECT_EQ(FindMediaByName(root, "r2")->Catalog->GetPathName(), "Catalogs\\Music\\Rock (2)");

  // Folders: a free name on collision, nothing when already there, never into itself.
  auto& sub = static_cast<TkxCatFolder&>(Node("Catalogs\\Music\\Sub"));
  auto& music2 = static_cast<TkxCatFolder&>(Node("Catalogs\\Music"));
  // Sub already lies in Music. Treating this as a collision would rename it to "Sub (2)".
  sub.MoveToFolder(music2);
  EXPECT_TRUE(fs::exists(At("Music/Sub/Jazz.dat")));
  EXPECT_THROW(music2.MoveToFolder(sub), EkxError);
  EXPECT_THROW(music2.MoveToFolder(music2), EkxError);
  // Target has a Sub of its own, so the moved folder takes the next free name and the two are not
  // merged.
  sub.MoveToFolder(static_cast<TkxCatFolder&>(Node("Catalogs\\Target")));
  EXPECT_TRUE(fs::exists(At("Target/Sub (2)/Jazz.dat")));
  EXPECT_TRUE(fs::is_directory(At("Target/Sub")));

  // Deleting with the plain operations removes for good.
  root.LoadCatalogFromDisk();
  Node("Catalogs\\Music\\Rock (2)").DeleteFromDisk();
  EXPECT_FALSE(fs::exists(At("Music/Rock (2).DAT")));
  EXPECT_FALSE(fs::exists(At("Music/Rock (2).cat")));
  EXPECT_FALSE(fs::exists(At("Music/Rock (2).folders")));
  EXPECT_TRUE(fs::exists(At("Music/rock.CAT")));
  // Target still holds both Sub folders and a file, so deletion has to work on a directory that is
  // not empty.
  Node("Catalogs\\Target").DeleteFromDisk();
  EXPECT_FALSE(fs::exists(At("Target")));
}

TEST_F(Fixture, CreatesFoldersWithMarker) {
  CreateCatalogFolder(dir.Path(), "Catalogs\\A\\B");
  EXPECT_EQ(dorv::test::ReadFile(At("A/B/CatFolder.ini")), "[CatFolder]\r\nCatFolder=\r\n");
  // Missing parents are created along the way, but the marker goes into the last folder alone.
  EXPECT_FALSE(fs::exists(At("A/CatFolder.ini")));
  CreateCatalogFolder(dir.Path(), "Catalogs\\A\\B");  // again: no error
  // A plain file at the folder's path is a file system failure and raises EInOutError, while a
  // ".." component is refused as an invalid path with EkxError.
  Touch("File");
  EXPECT_THROW(CreateCatalogFolder(dir.Path(), "Catalogs\\File"), EInOutError);
  EXPECT_THROW(CreateCatalogFolder(dir.Path(), "Catalogs\\..\\x"), EkxError);
}

}  // namespace
