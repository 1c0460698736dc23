// The media table reader over arbitrary table files.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxMediaBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dorv;
  const std::string base = fuzz::ScratchDir() + "/media";
  fuzz::WriteBytes(base + ".dat", std::string_view(reinterpret_cast<const char*>(data), size));
  TkxMediaBase media;
  try {
    media.SetBaseName(base);
    int32_t count = media.RecordCount();
    fuzz::Require(count == int32_t(size / kMediaRecordSize), "RecordCount counts whole records");
    for (int32_t i = 0; i < count; ++i) {
      MediaRecord r = media.ReadRecord(i);
      fuzz::Require(r.Name.size() <= 32, "a name holds at most 32 bytes");
      media.IndexOfName(r.Name);
    }
    media.NextMediaNumber();
    media.IndexOfName("1");
    // Reading past the end is an error, never a crash.
    try {
      media.ReadRecord(count);
      fuzz::Require(false, "reading past the table raises");
    } catch (const EkxError&) {
    }
    // A compaction of arbitrary records keeps the live ones.
    int32_t live = 0;
    for (int32_t i = 0; i < count; ++i) live += media.ReadRecord(i).Deleted ? 0 : 1;
    media.Compact();
    fuzz::Require(media.RecordCount() == live, "Compact keeps the live records");
  } catch (const EkxError&) {
  }
  return 0;
}
