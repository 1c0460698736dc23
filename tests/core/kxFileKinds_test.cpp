/*
 * Checks that a file's kind follows from its extension in any case, with Other for names without a
 * known one, and that each kind's key leads back to it.
 */
#include "engine/kinds/kxFileKinds.h"

#include <gtest/gtest.h>

using namespace dorv;

TEST(kxFileKinds, KindOfName) {
  const struct {
    const char* name;
    TkxFileKind kind;
  } cases[] = {
      {"IMG_0001.JPG", TkxFileKind::Image},
      {"song.Mp3", TkxFileKind::Audio},
      {"film.mkv", TkxFileKind::Video},
      {"report.pdf", TkxFileKind::Document},
      {"backup.tar.gz", TkxFileKind::Archive},
      {"photos.zip", TkxFileKind::Archive},
      {"README", TkxFileKind::Other},
      {".bashrc", TkxFileKind::Other},
      {"trailing.", TkxFileKind::Other},
      {"a.b.unknownext", TkxFileKind::Other},
      {"", TkxFileKind::Other},
      {"x.verylongextension", TkxFileKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(FileKindOfName(c.name), c.kind) << c.name;
}

TEST(kxFileKinds, KeysRoundTripAndIgnoreCase) {
  // Relies on the kinds being numbered from 0 without gaps up to kFileKindCount.
  for (int i = 0; i < kFileKindCount; ++i) {
    const auto kind = static_cast<TkxFileKind>(i);
    EXPECT_EQ(FileKindFromKey(FileKindKey(kind)), kind);
  }
  EXPECT_EQ(FileKindFromKey("IMAGE"), TkxFileKind::Image);
  // Unknown and empty keys give no kind at all, which differs from Other.
  EXPECT_EQ(FileKindFromKey("folder"), std::nullopt);
  EXPECT_EQ(FileKindFromKey(""), std::nullopt);
}
