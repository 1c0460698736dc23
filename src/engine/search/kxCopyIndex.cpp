/*
 * Splits medias into two kinds when the index is built and looks a file up in both. A hashed media
 * leaves only its identity and name here, and its files stay in the catalog's side store, which
 * every lookup queries again. The files of other medias are copied into one map shared by all
 * catalogs. A lookup lists the content matches of every catalog first, then the name matches.
 */
#include "engine/search/kxCopyIndex.h"

#include <map>
#include <utility>

#include "engine/facts/kxFactsStore.h"
#include "engine/hashes/kxCataloguedFiles.h"
#include "engine/hashes/kxHashStore.h"
#include "engine/search/kxDuplicates.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

namespace {

// The zero byte keeps name and size apart: without it "a1" of 2 bytes and "a" of 12 bytes would
// both give "a12".
std::string NameSizeKey(std::string_view name, int64_t size) {
  return CopyNameKey(name) + '\0' + std::to_string(size);
}

// Every file entry of a media's section, inside archives too: path, name
// and size.
template <class Fn>
void ForEachFileEntry(std::string_view section, Fn&& fn) {
  ForEachSectionEntry(section,
                      [&](const std::string& block, const TkxEntryFields& f, std::string_view) {
                        if (!f.IsFolder())
                          fn(EntryPath(block, f.Name), f.Name, UnpackNumber(f.Size));
                      });
}

}  // namespace

struct TkxCopyIndex::TCatalog {
  std::string Name;
  // May be null, so it is tested before each use.
  std::unique_ptr<TkxFactsStore> Store;
  // The hashed live medias by identity: their names.
  std::map<std::pair<std::string, double>, std::string> Hashed;
};

TkxCopyIndex::TkxCopyIndex(const std::vector<TCatalogRef>& catalogs) {
  for (const TCatalogRef& ref : catalogs) {
    auto catalog = std::make_unique<TCatalog>();
    catalog->Name = ref.Name;
    const std::vector<TkxCataloguedMedia> medias = ReadCataloguedMedias(ref.BasePath);
    catalog->Store = TkxFactsStore::OpenToRead(ref.BasePath);
    for (const TkxCataloguedMedia& media : medias) {
      const MediaRecord& r = media.Record;
      // A media goes either into Hashed or into byName_, never both, so a lookup can't report one
      // of its files twice.
      if (catalog->Store != nullptr && TkxHashStore(*catalog->Store).HasHashes(r)) {
        catalog->Hashed[{r.SerialNumber, r.DateAdded}] = r.Name;
        ++hashedMedias_;
        continue;
      }
      unhashed_.push_back(ref.Name + " / " + r.Name);
      // Every file entry, inside archives too: a name and a size are all
      // that is known of them.
      ForEachFileEntry(
          media.Section, [&](const std::string& path, std::string_view name, int64_t size) {
            byName_[NameSizeKey(name, size)].push_back(TkxFoundCopy{ref.Name, r.Name, path, false});
          });
    }
    catalogs_.push_back(std::move(catalog));
  }
}

// Defined here because destroying the unique_ptr elements needs the complete TCatalog, which the
// header only declares.
TkxCopyIndex::~TkxCopyIndex() = default;

std::vector<TkxFoundCopy> TkxCopyIndex::CopiesOf(std::string_view name, int64_t size,
                                                 const TkxContentHash& hash) const {
  std::vector<TkxFoundCopy> copies;
  for (const auto& catalog : catalogs_) {
    if (catalog->Store == nullptr || catalog->Hashed.empty()) continue;
    for (TkxHashStore::TkxHashHit& hit : TkxHashStore(*catalog->Store).RowsWith(hash, size)) {
      // Serial and date must both match exactly, as the same pair was the key on insertion.
      auto media = catalog->Hashed.find({hit.Serial, hit.DateAdded});
      // Rows of medias that are no live record are never shown.
      if (media == catalog->Hashed.end()) continue;
      copies.push_back({catalog->Name, media->second, std::move(hit.Row.Path), true});
    }
  }
  // The hash plays no part here: a file with other content but the same folded name and size is
  // listed too, with ByContent false.
  auto named = byName_.find(NameSizeKey(name, size));
  if (named != byName_.end())
    copies.insert(copies.end(), named->second.begin(), named->second.end());
  return copies;
}

}  // namespace dorv
