/*
 * Checks that the question which medias came from a folder is answered by the folder itself and
 * not by the spelling of its path. One temporary folder is scanned into a fresh catalog, then
 * looked up through several paths. The lookup needs a volume serial, so the test skips where there
 * is none.
 */
#include "engine/acquisition/kxCataloguedFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxMediaBase.h"

using namespace dorv;
using dorv::test::TempDir;
using dorv::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// A folder is catalogued already when a media of the catalog was taken from
// it, however the path names it; its parent and its subfolders are not.
TEST(kxCataloguedFolders, NamesTheMediasTakenFromTheSameFolder) {
  TempDir data, media;
  fs::create_directories(media / "Photos/2026");
  WriteFile(media / "Photos/2026/a.jpg", "a");
  fs::create_directory_symlink(media / "Photos", media / "link");
  if (VolumePlaceOf(media.Path()).Serial == kNoSerial) {
    GTEST_SKIP() << "the temporary folder's volume has no serial to tell it by";
  }
  TkxPlugins plugins;
  TkxCatalogBase catalogBase(plugins);
  TkxMediaBase mediaBase;
  const std::string base = data / "Home";
  catalogBase.CreateCatalogFiles(base);
  // The same folder goes in twice under two names, so the lookup has to return both medias, in the
  // order they were added.
  for (const auto& [folder, name] :
       {std::pair{media / "Photos", "Pictures"}, std::pair{media / "Photos", "Pictures again"}}) {
    TkxAddMediaRequest request;
    request.RootPath = folder;
    request.Name = name;
    TkxScanner(catalogBase, mediaBase, plugins).AddMediaToCatalog(base, request, nullptr);
  }
  using Names = std::vector<std::string>;
  // The trailing slash and the symbolic link lead to the same folder; a folder that does not exist
  // gives an empty list.
  const std::vector<std::pair<std::string, Names>> cases = {
      {media / "Photos", {"Pictures", "Pictures again"}},
      {media / "Photos/", {"Pictures", "Pictures again"}},
      {media / "link", {"Pictures", "Pictures again"}},
      {media / "Photos/2026", {}},
      {media.Path(), {}},
      {media / "gone", {}},
  };
  for (const auto& [folder, names] : cases) {
    EXPECT_EQ(MediasTakenFrom(base, folder), names) << folder;
  }
}

}  // namespace
