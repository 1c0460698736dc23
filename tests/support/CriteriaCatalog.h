// A small catalog for the search criteria beyond words (sizes, dates, kinds,
// names to match by pattern, a folder inside an archive, a Windows-1252 name),
// and a plain reading of its contents file for the tests' own filters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace dorv::test {

// One entry as the tests read it from the contents file.
struct TEntry {
  std::string name, folder, media;
  bool isFolder = false;
  int64_t bytes = 0;  // a folder's: the files below it, archives not opened
  int day = 0;        // yyyymmdd
  std::string Path() const { return media + ":\\" + folder; }
  std::string Key() const { return media + "|" + folder + "|" + name; }
};

// Writes <dir>/Catalogs/Test (two medias, 18 entries) and reads it back.
struct TCriteriaCatalog {
  TempDir dir;
  std::string base = dir / "Catalogs/Test";
  std::vector<TEntry> entries;
  TCriteriaCatalog();
};

// The entries of a contents file, by a reading of its own.
std::vector<TEntry> ReadPlainEntries(const std::string& catFile);

// Lower-case extension ("" without a dot).
std::string Ext(const TEntry& e);
// The pictures of the catalog, by the extensions it uses.
bool Image(const TEntry& e);
// std::regex search, ASCII case ignored unless caseless is false.
bool Matches(const std::string& text, const char* pattern, bool caseless = true);
// text, ASCII letters upper-cased, contains word.
bool Upper(const std::string& text, const char* word);

}  // namespace dorv::test
