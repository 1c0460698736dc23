// Collections: named sets of entries across catalogs, kept in the data
// directory, beside the catalogs and not in any of them. A collection is
// either hand-picked (its entries named by catalog, media and path) or a
// saved search (the arguments of `dorv-cli search`, run when it is opened).
//
// The file Collections.txt (docs/file-formats.md, section 10) is replaced
// whole, through a temporary file and a rename, so a crash leaves the old or
// the new one; every change reads it again and writes it under an flock() of
// .Collections.lock, so that two programs changing collections at once lose
// neither change. A file that is not a collections file is never written
// over: reading it raises, and so does a change.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dorv {

// An entry of a hand-picked collection: the catalog's tree path
// ("Catalogs\Home"), the media's name as stored and the entry's path within
// it ("Rome\a.jpg", components joined by '\'; "" the media itself).
struct TkxCollectionEntry {
  std::string Catalog, Media, Path;
  bool operator==(const TkxCollectionEntry&) const = default;
};

struct TkxCollection {
  std::string Name;
  bool IsSearch = false;
  std::vector<TkxCollectionEntry> Entries;  // hand-picked, in the order added
  std::vector<std::string> SearchArgs;      // a saved search: NODE, then words and options
};

// dataDir + "/Collections.txt".
std::string CollectionsFile(const std::string& dataDir);

// The collections of a file's text. Raises EkxError naming file when the
// text does not start with the file's first line; lines it does not know,
// entries before any collection and a last line without its LF are ignored.
std::vector<TkxCollection> ParseCollections(const std::string& text, const std::string& file);
std::string FormatCollections(const std::vector<TkxCollection>& collections);

// The collections of dataDir; none when it has no file.
std::vector<TkxCollection> ReadCollections(const std::string& dataDir);

// The collection named name (ASCII case ignored); null when none.
TkxCollection* FindCollection(std::vector<TkxCollection>& collections, std::string_view name);

// Reads the collections under the lock, lets change change them and writes
// them back (unless change returns false). Raises what change raises, and
// EkxError when the file cannot be read or written; the file is then as it
// was.
void ChangeCollections(const std::string& dataDir,
                       const std::function<bool(std::vector<TkxCollection>&)>& change);

// Raises EkxError for a collection name that cannot be kept: empty, longer
// than 100 bytes or holding a control character.
void CheckCollectionName(std::string_view name);

}  // namespace dorv
