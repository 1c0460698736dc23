/*
 * Writes a one-media sample catalog to a temporary folder and checks how its files and bytes split
 * over the file kinds, first without the files inside the zip and then, through the last argument,
 * with them.
 */
#include "engine/kinds/kxKindBreakdown.h"

#include <gtest/gtest.h>

#include "CatalogWriter.h"
#include "TestSupport.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxErrors.h"

namespace dorv {
namespace {

TEST(KindBreakdown, FilesAndBytesPerKindWithArchiveContentsLeftToTheArchive) {
  test::TempDir dir;
  const std::string base = dir / "Catalogs/Test";
  const auto records = test::WriteCatalog(base, {test::SampleMediaCd1()});
  const TkxExtensionClassifier archives{{"ZIP"}};
  const TkxKindBreakdown counts =
      KindBreakdown(base + ".cat", records[0].CatStart, records[0].CatEnd, false, archives);
  std::string text;
  for (int k = 0; k < kFileKindCount; ++k) {
    text += std::string(FileKindKey(TkxFileKind(k))) + " " +
            std::to_string(counts[size_t(k)].Files) + "/" +
            std::to_string(counts[size_t(k)].Bytes) + (k + 1 < kFileKindCount ? ", " : "");
  }
  // The parts follow the enum's order, so reordering the kinds changes this string. The zip counts
  // with its own 1048576 bytes under archive.
  EXPECT_EQ(text,
            "image 2/300, audio 0/0, video 0/0, document 1/1000, archive 1/1048576, "
            "other 1/524288");
  // An archive's own contents: the range of Data\backup.zip and below.
  const TkxKindBreakdown inZip =
      KindBreakdown(base + ".cat", records[0].CatStart, records[0].CatEnd, false, archives, true);
  EXPECT_EQ(inZip[size_t(TkxFileKind::Document)].Files, 4);  // readme, z, d1, d2
  // A missing catalog is an error, not a breakdown of zeros.
  EXPECT_THROW(KindBreakdown(dir / "none.cat", 0, 10, false, archives), EkxError);
}

}  // namespace
}  // namespace dorv
