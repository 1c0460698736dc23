// dorv-cli index NODE: builds the name index of a catalog, or of every
// catalog in a catalog folder, again (kxNameIndex.h).
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/search/kxNameIndexWriter.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"

namespace dorv::cli {

int RunIndex(CliContext& context) {
  const std::string nodePath = NormalizeCatalogPath(context.Arg(0));
  TkxCatFolder& root = context.ReadingProgram().CatalogsRoot();
  if (!NameIndexesEnabled()) {
    std::fprintf(stderr,
                 "dorv-cli: name indexes are switched off (NameIndex=0 in the [Dorv] section of "
                 "Dorv.Ini): nothing indexed\n");
    return kExitFailure;
  }
  root.LoadCatalogFromDisk();
  TkxCatalog* node = root.FindByPathName(nodePath);
  if (node == nullptr) throw EkxError("Catalog not found: " + nodePath);
  int status = 0;
  // One catalog that cannot be indexed does not keep the others from it.
  for (const TCatalogRef& catalog : CatalogsOf(*node)) {
    const auto start = std::chrono::steady_clock::now();
    try {
      const TNameIndexBuilt built = RebuildNameIndex(catalog.BasePath);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(context.Out(), "Indexed %s: %lld entries, %lld bytes, %s s\n",
                   catalog.Name.c_str(), static_cast<long long>(built.Entries),
                   static_cast<long long>(built.Bytes), ElapsedText(seconds).c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "dorv-cli: %s: %s\n", catalog.Name.c_str(), e.what());
      status = kExitFailure;
    }
  }
  return status;
}

}  // namespace dorv::cli
