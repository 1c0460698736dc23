// A Cancel pressed while one big archive is listed reaches the real plug-in
// inside that archive: the add walks a media holding a tar.bz2 made by tar,
// and the progress asks to cancel as soon as it names that archive.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>

#include "CatalogChecks.h"
#include "LoopVolume.h"
#include "TestSupport.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxMediaBase.h"

using namespace dorv;
namespace fs = std::filesystem;

namespace {

constexpr int kMembers = 256;

// Presses Cancel the moment the progress names the archive; answers the
// question with `confirm`.
struct CancelAtArchive final : IkxScanProgress {
  explicit CancelAtArchive(std::string archive, bool confirm)
      : archive(std::move(archive)), confirm(confirm) {}
  void ShowProgress(const TkxScanLabels& labels) override {
    if (labels.CurrentFolder == archive) {
      named = true;
      flag = true;
    }
  }
  bool CancelRequested() override { return flag; }
  void ClearCancel() override { flag = false; }
  bool ConfirmCancel(const std::string&) override {
    ++questions;
    return confirm;
  }
  const std::string archive;
  const bool confirm;
  std::atomic<bool> flag{false}, named{false};
  std::atomic<int> questions{0};
};

class ArchiveCancel : public ::testing::Test {
 protected:
  ArchiveCancel() {
    // Random members: bzip2 cannot shrink them, so the archive is big enough
    // to be shown and listing it means decompressing all of it.
    fs::create_directories(source / "m");
    std::mt19937_64 random(29);
    std::string data(64 * 1024, '\0');
    for (int i = 0; i < kMembers; ++i) {
      for (char& c : data) c = static_cast<char>(random());
      test::WriteFile(source / ("m/" + std::to_string(i) + ".bin"), data);
    }
    archive = media / "big.tar.bz2";
    EXPECT_TRUE(test::RunTool("tar", {"-cjf", archive, "-C", source.Path(), "m"}));
    base = data_ / "C";
    catalogBase.CreateCatalogFiles(base);
  }

  TkxAddMediaResult Add(IkxScanProgress& progress) {
    TkxAddMediaRequest request;
    request.RootPath = media.Path();
    request.Name = "M";
    request.UsePlugins = true;
    TkxScanner scanner(catalogBase, mediaBase, plugins);
    return scanner.AddMediaToCatalog(base, request, &progress);
  }

  test::TempDir source, media, data_;
  std::string archive, base;
  TkxPlugins plugins{test::PluginsDir()};
  TkxCatalogBase catalogBase{plugins};
  TkxMediaBase mediaBase;
};

// Declined, the add goes on with what the plug-in had listed when it saw the
// flag: fewer members than the archive has, named as cut short. Confirmed,
// the add ends as cancelled and the catalog is as it was.
TEST_F(ArchiveCancel, ACancelDuringABigArchiveStopsInsideIt) {
  CancelAtArchive declined(archive, false);
  const TkxAddMediaResult r = Add(declined);
  EXPECT_TRUE(declined.named);
  EXPECT_EQ(declined.questions, 1);
  EXPECT_EQ(r.CutShort, std::vector<std::string>{archive});
  EXPECT_LT(r.Record.FilesInArchives, kMembers);

  base = data_ / "D";
  catalogBase.CreateCatalogFiles(base);
  const test::CatalogFiles before = test::ReadCatalogFiles(base);
  CancelAtArchive confirmed(archive, true);
  EXPECT_THROW(Add(confirmed), ECancelAdd);
  EXPECT_TRUE(confirmed.named);
  EXPECT_EQ(confirmed.questions, 1);
  EXPECT_EQ(test::ReadCatalogFiles(base), before);
}

}  // namespace
