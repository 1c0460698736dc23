// TkxMediaComparison: what changed between two walks of one media, read from
// the two contents sections (the one the catalog holds and the one a new
// walk built).
//
// An entry is known by its path (block path + '\' + name; the root's entries
// by their name) and by being a folder or not: a file that became a folder
// of the same name is a file removed and a folder added. A file present in
// both is changed when its size or its modification time differs; a folder
// present in both never counts as changed. Entries inside archives count like
// any other.
//
// The list is in catalog order, the order of the walk: a folder's entries
// in name order, then the entries of its sub-folders (and archives), folder
// by folder in name order; the removed entries stand where the old section
// held them among the others. Two entries that share path and kind (names
// that clean to the same text) are paired in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorv {

enum class TkxChangeKind : uint8_t {
  FileAdded,
  FileRemoved,
  FileChanged,
  FolderAdded,
  FolderRemoved,
  // A file of a hashed media that left OldPath and is at Path with the same
  // size and content hash (ApplyMoves).
  FileMoved,
};

struct TkxMediaChange {
  TkxChangeKind Kind = TkxChangeKind::FileAdded;
  std::string Path;     // catalog form: components joined by '\'
  std::string OldPath;  // where a moved file was; "" for every other change
  // The entry's size and DOS time before and after; 0 where it did not exist.
  int64_t OldSize = 0, NewSize = 0;
  uint32_t OldTime = 0, NewTime = 0;
};

// The sign a change is listed with: '+' added, '-' removed, '~' changed,
// '>' moved.
char ChangeSign(TkxChangeKind kind);
bool IsFolderChange(TkxChangeKind kind);
// The change as a line of a change list, without its line end: the sign, a
// blank and the path with '/' between names, a folder's ended by '/'
// ("+ Photos/2024/", "* notes.txt"); a move names both paths
// ("> old/a.jpg -> new/a.jpg").
std::string ChangeListLine(const TkxMediaChange& change);

struct TkxChangeTotals {
  int64_t FilesAdded = 0, FilesRemoved = 0, FilesChanged = 0;
  int64_t FoldersAdded = 0, FoldersRemoved = 0;
  int64_t FilesMoved = 0;
  int64_t All() const {
    return FilesAdded + FilesRemoved + FilesChanged + FoldersAdded + FoldersRemoved + FilesMoved;
  }
  bool operator==(const TkxChangeTotals&) const = default;
};

struct TkxMediaComparison {
  TkxChangeTotals Totals;
  std::vector<TkxMediaChange> Changes;
};

// Compares two media sections (header, label and serial lines, then entry and
// block lines, each ended by CR LF). Lines that are no entries are passed
// over.
TkxMediaComparison CompareMediaSections(std::string_view oldSection, std::string_view newSection);

// Turns each (old path, new path) of moves whose old path the comparison
// has removed and whose new path it has added (files both) into one move,
// listed where the added file stood; the others are left as they are.
// Returns the moves applied.
std::vector<std::pair<std::string, std::string>> ApplyMoves(
    TkxMediaComparison& comparison, const std::vector<std::pair<std::string, std::string>>& moves);

// The totals as one line of text: "3 files added, 1 removed, 2 changed; 1 folder
// added, 0 removed"; with moves, "...; 2 files moved" after.
std::string ChangeTotalsText(const TkxChangeTotals& totals);

}  // namespace dorv
