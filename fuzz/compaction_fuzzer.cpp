// The compaction over arbitrary catalogs (media table, contents and tree
// files): a catalog it refuses is left byte for byte as it was; one it
// accepts comes out as three files that a second compaction leaves alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRecord.h"

namespace {

std::string Read(const std::string& path) {
  try {
    return dorv::ReadWholeFile(path);
  } catch (const dorv::EkxError&) {
    return "<missing>";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dorv;
  FuzzedDataProvider in(data, size);
  const size_t records = in.ConsumeIntegralInRange<size_t>(0, 4);
  std::string dat = in.ConsumeBytesAsString(records * kMediaRecordSize);
  std::string tre = in.ConsumeRandomLengthString(2048);
  std::string cat = in.ConsumeRemainingBytesAsString();

  const std::string base = fuzz::ScratchDir() + "/compact";
  fuzz::WriteBytes(base + ".dat", dat);
  fuzz::WriteBytes(base + ".tre", tre);
  fuzz::WriteBytes(base + ".cat", cat);

  TkxExtensionClassifier archives({"ZIP", "RAR"});
  TkxCatalogBase catalog(archives);
  TkxMediaBase media;
  catalog.SetBaseName(base);
  try {
    catalog.CompactCatalog(media);
  } catch (const EInOutError&) {
    return 0;  // the system's failure, not the data's
  } catch (const EkxError&) {
    fuzz::Require(
        Read(base + ".dat") == dat && Read(base + ".tre") == tre && Read(base + ".cat") == cat,
        "a refused catalog is left as it was");
    return 0;
  }
  const std::string dat1 = Read(base + ".dat"), tre1 = Read(base + ".tre"),
                    cat1 = Read(base + ".cat");
  try {
    catalog.CompactCatalog(media);
  } catch (const EkxError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    fuzz::Require(false, "a compacted catalog compacts again");
  }
  fuzz::Require(
      Read(base + ".dat") == dat1 && Read(base + ".tre") == tre1 && Read(base + ".cat") == cat1,
      "a second compaction changes nothing");
  return 0;
}
