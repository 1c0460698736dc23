#include "engine/collections/kxCollectionHits.h"

#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogState.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxNames.h"

namespace dorv {

namespace {

struct TEntryParts {
  std::string Folder, Name;  // Folder without its trailing '\'
};

TEntryParts SplitPath(const std::string& path) {
  const size_t cut = path.rfind('\\');
  if (cut == std::string::npos) return {"", path};
  return {path.substr(0, cut), path.substr(cut + 1)};
}

std::string CatalogField(const std::string& treePath) {
  const std::string root = std::string(kCatalogsRootName) + '\\';
  return treePath.rfind(root, 0) == 0 ? treePath.substr(root.size()) : treePath;
}

std::string FolderField(const std::string& folder) { return folder.empty() ? "" : folder + '\\'; }

// The entry's line in its media's contents; empty when it is not there. The
// stored path names its folder and itself byte for byte as stored.
std::string EntryLine(const IkxArchiveClassifier& archives, TkxCatCatalog& catalog,
                      const TkxMedia& media, const TEntryParts& parts) {
  const std::string base = catalog.GetNativePath();
  return ReadOneState(base, [&]() -> std::string {
    TkxCatalogBase catalogBase(archives);
    catalogBase.SetBaseName(base);
    catalogBase.VerifySections();
    TStringList paths;
    std::vector<int64_t> offsets;
    catalogBase.ReadTreeLines(media.TreStart, media.TreEnd, paths, offsets);
    for (size_t k = 0; k < paths.size(); ++k) {
      if (paths[k] != parts.Folder) continue;
      const int64_t start = offsets[k];
      // A tree line pointing outside the media is damage: the entry reads as gone.
      if (start <= media.CatStart || start > int64_t(media.CatEnd) + 1) return {};
      for (const std::string& line : catalogBase.ListFolder(int32_t(start), media.CatEnd)) {
        if (ReadEntryLine(line).Name == parts.Name) return line;
      }
      return {};
    }
    return {};
  });
}

}  // namespace

std::vector<std::string> CollectionHitLines(TkxCatalog& root, const IkxArchiveClassifier& archives,
                                            const TkxCollection& collection) {
  std::vector<std::string> lines;
  for (const TkxCollectionEntry& e : collection.Entries) {
    const TEntryParts parts = SplitPath(e.Path);
    std::string line;
    try {
      auto* catalog = dynamic_cast<TkxCatCatalog*>(root.FindByPathName(e.Catalog));
      TkxMedia* media = catalog != nullptr ? FindMediaByName(*catalog, e.Media) : nullptr;
      if (media != nullptr && !parts.Name.empty())
        line = EntryLine(archives, *catalog, *media, parts);
    } catch (const EkxError&) {
      line.clear();  // a damaged or unreadable catalog: its entries are gone for now
    }
    if (line.empty()) {
      line = NameAsField(parts.Name) + ";;" + std::string(kGoneSize);
    }
    lines.push_back(ResultLine(line, FolderField(parts.Folder), NameAsField(e.Media),
                               NameAsField(CatalogField(e.Catalog))));
  }
  return lines;
}

}  // namespace dorv
