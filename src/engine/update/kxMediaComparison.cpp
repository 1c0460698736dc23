/*
 * Compares two sections of a media, the old and the new, and lists what was added, removed or
 * changed, with totals. Parse turns each section into entries that point into its bytes;
 * EntryTable then pairs new entries with old ones of the same folder path, name and kind. Unpaired
 * old entries are removals, unpaired new ones additions, and paired files with another size or
 * time are changes. ApplyMoves can afterwards fold a removal and an addition into one move, which
 * keeps list and totals in step. The remaining functions turn changes and totals into text.
 */
#include "engine/update/kxMediaComparison.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <unordered_map>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxSectionReader.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// An index that points at nothing: the end of a chain, an entry without a partner, or a new block
// whose path the old section lacks.
constexpr uint32_t kNone = UINT32_MAX;

// The views point into the section's bytes, which must outlive the entry. Time and size stay
// packed until a change has to report them.
struct Entry {
  uint32_t block;  // index into the section's block paths
  std::string_view name, time, size;
  bool folder;
};

// The entries and block paths of a section, as views into it. Block 0 is the
// root (path "").
struct Parsed {
  std::vector<std::string_view> blocks{std::string_view()};
  std::vector<Entry> entries;
};

Parsed Parse(std::string_view section) {
  Parsed p;
  // Only a capacity hint: 2,800 bytes reserve room for 100 entries, and the vector grows if there
  // are more.
  p.entries.reserve(section.size() / 28);
  uint32_t block = 0;
  TkxSectionReader reader(section);
  TkxSectionItem line;
  while (reader.Next(line)) {
    if (line.Kind == TkxSectionLine::Block) {
      // Taken before the push, so it is the index the new path gets. A path met twice gets two
      // indexes here; the canonical table in CompareMediaSections brings them together.
      block = uint32_t(p.blocks.size());
      p.blocks.push_back(BlockPath(line.Text));
      continue;
    }
    if (line.Kind != TkxSectionLine::Entry) continue;
    TkxEntryFields f;
    if (!SplitEntryLine(line.Text, f)) continue;
    p.entries.push_back({block, f.Name, f.Time, f.Size, f.IsFolder()});
  }
  return p;
}

// The old entries by (block, name, kind), in one flat table with open
// addressing: a million entries are looked up without a node per entry. A
// slot holds the first not yet paired entry of its key; entries sharing a key
// follow it through `next`.
class EntryTable {
 public:
  // canonical maps each block index to the first one with the same path, so entries under a
  // repeated block share keys. Both vectors are held by reference and must outlive the table.
  EntryTable(const std::vector<Entry>& entries, const std::vector<uint32_t>& canonical)
      : entries_(entries), canonical_(canonical), next_(entries.size(), kNone) {
    // A power of two lets the mask replace a modulo, and at least twice as many slots as entries
    // leaves empty ones to end each probe. 20 entries get 64 slots and mask 63.
    size_t capacity = 16;
    while (capacity < entries.size() * 2) capacity *= 2;
    slots_.assign(capacity, kEmpty);
    mask_ = capacity - 1;
    // Holds, at the index of a chain's head, the last entry of that chain, so that duplicates are
    // appended in section order without walking the chain.
    std::vector<uint32_t> tail(entries.size(), kNone);
    for (uint32_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      size_t s = Slot(canonical_[e.block], e.name, e.folder);
      for (;; s = (s + 1) & mask_) {
        const uint32_t head = slots_[s];
        if (head == kEmpty) {
          slots_[s] = i;
          tail[i] = i;
          break;
        }
        if (Same(head, canonical_[e.block], e.name, e.folder)) {
          next_[tail[head]] = i;
          tail[head] = i;
          break;
        }
      }
    }
  }
  // The first unpaired old entry of the key, now paired; kNone when none.
  uint32_t Take(uint32_t block, std::string_view name, bool folder) {
    for (size_t s = Slot(block, name, folder);; s = (s + 1) & mask_) {
      const uint32_t head = slots_[s];
      if (head == kEmpty) return kNone;
      // kTaken must be ruled out before Same, which would use it as an index into the entries.
      if (head == kTaken || !Same(head, block, name, folder)) continue;
      // The next duplicate moves into the slot; its key is the same, so lookups still find it.
      // With a chain 3, 8 the calls return 3, then 8, then kNone. A used-up slot becomes kTaken
      // and not kEmpty, because an empty slot would end the probe for other keys stored beyond it.
      slots_[s] = next_[head] == kNone ? kTaken : next_[head];
      return head;
    }
  }

 private:
  // The two highest values are reserved, so entry indexes have to stay below them.
  static constexpr uint32_t kEmpty = UINT32_MAX, kTaken = UINT32_MAX - 1;
  size_t Slot(uint32_t block, std::string_view name, bool folder) const {
    uint64_t h = std::hash<std::string_view>()(name) ^ (uint64_t(block) * 0x9E3779B97F4A7C15ull) ^
                 (folder ? 0x5BD1E995ull : 0);
    // The mask keeps only the low bits, so the shifts and the multiplication first mix the high
    // bits into them.
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return size_t(h) & mask_;
  }
  // Different keys can land on one slot, so the whole key is compared. Names must match byte for
  // byte: a file renamed only in case shows as one removed and one added.
  bool Same(uint32_t i, uint32_t block, std::string_view name, bool folder) const {
    const Entry& e = entries_[i];
    return canonical_[e.block] == block && e.folder == folder && e.name == name;
  }

  const std::vector<Entry>& entries_;
  const std::vector<uint32_t>& canonical_;
  std::vector<uint32_t> next_;
  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
};

std::string PathOf(std::string_view block, std::string_view name) {
  std::string path;
  path.reserve(block.size() + 1 + name.size());
  if (!block.empty()) {
    path.append(block);
    path.push_back('\\');
  }
  path.append(name);
  return path;
}

// Catalog order of two entry paths: a folder's entries come before the
// blocks of its sub-folders, and entries and sub-folders go in name order.
int CatalogOrder(std::string_view a, std::string_view b) {
  for (;;) {
    const size_t ea = a.find('\\'), eb = b.find('\\');
    const bool lastA = ea == std::string_view::npos, lastB = eb == std::string_view::npos;
    // Depth is decided before names: "b.txt" comes before "a\c.txt" although "a" sorts first. For
    // "a\x" and "a\y" the equal "a" is stripped and the next round compares "x" with "y".
    if (lastA != lastB) return lastA ? -1 : 1;  // an entry before a deeper one
    const std::string_view ca = a.substr(0, ea), cb = b.substr(0, eb);
    if (int c = CompareText(ca, cb); c != 0) return c;
    if (lastA) return 0;
    a.remove_prefix(ea + 1);
    b.remove_prefix(eb + 1);
  }
}

// A folder's size field holds no byte count, so it is reported as 0.
int64_t SizeOf(const Entry& e) { return e.folder ? 0 : UnpackNumber(e.size); }
uint32_t TimeOf(const Entry& e) { return uint32_t(UnpackNumber(e.time)); }

}  // namespace

char ChangeSign(TkxChangeKind kind) {
  switch (kind) {
    case TkxChangeKind::FileAdded:
    case TkxChangeKind::FolderAdded:
      return '+';
    case TkxChangeKind::FileRemoved:
    case TkxChangeKind::FolderRemoved:
      return '-';
    case TkxChangeKind::FileChanged:
      return '~';
    case TkxChangeKind::FileMoved:
      return '>';
  }
  // Reached only by a value outside the enum; without a default case the compiler can warn when a
  // new kind is not handled.
  return '?';
}

bool IsFolderChange(TkxChangeKind kind) {
  return kind == TkxChangeKind::FolderAdded || kind == TkxChangeKind::FolderRemoved;
}

std::string ChangeListLine(const TkxMediaChange& change) {
  std::string line{ChangeSign(change.Kind), ' '};
  if (change.Kind == TkxChangeKind::FileMoved) line += change.OldPath + " -> ";
  line += change.Path;
  // Starts after the sign and the blank. A move from "a\x" to "b\x" reads "> a/x -> b/x", an added
  // folder "docs\new" reads "+ docs/new/".
  std::replace(line.begin() + 2, line.end(), '\\', '/');
  if (IsFolderChange(change.Kind)) line += '/';
  return line;
}

TkxMediaComparison CompareMediaSections(std::string_view oldSection, std::string_view newSection) {
  const Parsed before = Parse(oldSection);
  const Parsed after = Parse(newSection);

  // Blocks of both sections by path: an old path met twice (a damaged or
  // hand-made section) keeps its first index, so its entries still pair.
  std::unordered_map<std::string_view, uint32_t> oldBlock;
  oldBlock.reserve(before.blocks.size() * 2);
  std::vector<uint32_t> oldCanonical(before.blocks.size());
  for (uint32_t i = 0; i < before.blocks.size(); ++i) {
    // emplace leaves an existing path alone and returns its element, so the blocks "", "a", "a"
    // give 0, 1, 1.
    oldCanonical[i] = oldBlock.emplace(before.blocks[i], i).first->second;
  }
  // A block that stays kNone has no old counterpart, and all its entries count as added without a
  // lookup.
  std::vector<uint32_t> newToOld(after.blocks.size(), kNone);
  for (uint32_t i = 0; i < after.blocks.size(); ++i) {
    auto it = oldBlock.find(after.blocks[i]);
    if (it != oldBlock.end()) newToOld[i] = it->second;
  }

  // Pair every new entry with the first unpaired old one of its key.
  EntryTable table(before.entries, oldCanonical);
  // Pairs are kept in both directions: the old side finds the removals, the new side the additions
  // and changes.
  std::vector<uint32_t> pairOfOld(before.entries.size(), kNone);
  std::vector<uint32_t> pairOfNew(after.entries.size(), kNone);
  for (uint32_t i = 0; i < after.entries.size(); ++i) {
    const Entry& e = after.entries[i];
    const uint32_t b = newToOld[e.block];
    if (b == kNone) continue;
    const uint32_t o = table.Take(b, e.name, e.folder);
    if (o == kNone) continue;
    pairOfOld[o] = i;
    pairOfNew[i] = o;
  }

  TkxMediaComparison result;
  TkxChangeTotals& t = result.Totals;
  std::vector<TkxMediaChange> removed;
  for (uint32_t o = 0; o < before.entries.size(); ++o) {
    if (pairOfOld[o] != kNone) continue;
    const Entry& e = before.entries[o];
    TkxMediaChange c;
    c.Kind = e.folder ? TkxChangeKind::FolderRemoved : TkxChangeKind::FileRemoved;
    // The conditional yields the counter itself, not a copy, so the increment reaches the totals.
    ++(e.folder ? t.FoldersRemoved : t.FilesRemoved);
    c.Path = PathOf(before.blocks[e.block], e.name);
    c.OldSize = SizeOf(e);
    c.OldTime = TimeOf(e);
    removed.push_back(std::move(c));
  }
  std::vector<TkxMediaChange> found;
  for (uint32_t i = 0; i < after.entries.size(); ++i) {
    const Entry& e = after.entries[i];
    const uint32_t o = pairOfNew[i];
    if (o == kNone) {
      TkxMediaChange c;
      c.Kind = e.folder ? TkxChangeKind::FolderAdded : TkxChangeKind::FileAdded;
      ++(e.folder ? t.FoldersAdded : t.FilesAdded);
      c.Path = PathOf(after.blocks[e.block], e.name);
      c.NewSize = SizeOf(e);
      c.NewTime = TimeOf(e);
      found.push_back(std::move(c));
    } else if (!e.folder) {
      const Entry& old = before.entries[o];
      // The packed fields are compared as they stand, and unpacked only for a file that differs.
      // Paired folders never get here, so a folder with a new time alone is not listed.
      if (old.size != e.size || old.time != e.time) {
        TkxMediaChange c;
        c.Kind = TkxChangeKind::FileChanged;
        ++t.FilesChanged;
        c.Path = PathOf(after.blocks[e.block], e.name);
        c.OldSize = SizeOf(old);
        c.OldTime = TimeOf(old);
        c.NewSize = SizeOf(e);
        c.NewTime = TimeOf(e);
        found.push_back(std::move(c));
      }
    }
  }
  // Both lists are in catalog order already (the old section's and the new
  // one's): one merge interleaves them.
  result.Changes.reserve(removed.size() + found.size());
  // On a tie std::merge takes from the first range, so where a file gave way to a folder of the
  // same name, the removal is listed before the addition.
  std::merge(std::make_move_iterator(removed.begin()), std::make_move_iterator(removed.end()),
             std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()),
             std::back_inserter(result.Changes),
             [](const TkxMediaChange& a, const TkxMediaChange& b) {
               return CatalogOrder(a.Path, b.Path) < 0;
             });
  return result;
}

std::string ChangeTotalsText(const TkxChangeTotals& t) {
  auto n = [](int64_t v) { return GroupThousands(std::to_string(v)); };
  std::string text = n(t.FilesAdded) + (t.FilesAdded == 1 ? " file" : " files") + " added, " +
                     n(t.FilesRemoved) + " removed, " + n(t.FilesChanged) + " changed; " +
                     n(t.FoldersAdded) + (t.FoldersAdded == 1 ? " folder" : " folders") +
                     " added, " + n(t.FoldersRemoved) + " removed";
  // Moves are mentioned only when there are some; the other counts appear even when 0, as in "1
  // file added, 2 removed, 0 changed; 0 folders added, 0 removed".
  if (t.FilesMoved > 0) {
    text += "; " + n(t.FilesMoved) + (t.FilesMoved == 1 ? " file" : " files") + " moved";
  }
  return text;
}

// The paths of a move must equal the Path of a removed and of an added file exactly; pairs that
// match no such files are skipped. Returns the moves applied, in the order given.
std::vector<std::pair<std::string, std::string>> ApplyMoves(
    TkxMediaComparison& comparison, const std::vector<std::pair<std::string, std::string>>& moves) {
  // The maps hold positions in Changes, so nothing may be shifted there until all moves are done.
  std::unordered_map<std::string, size_t> removed, added;
  for (size_t i = 0; i < comparison.Changes.size(); ++i) {
    const TkxMediaChange& c = comparison.Changes[i];
    if (c.Kind == TkxChangeKind::FileRemoved) removed.emplace(c.Path, i);
    if (c.Kind == TkxChangeKind::FileAdded) added.emplace(c.Path, i);
  }
  std::vector<std::pair<std::string, std::string>> applied;
  std::vector<bool> gone(comparison.Changes.size(), false);
  for (const auto& [from, to] : moves) {
    auto r = removed.find(from);
    auto a = added.find(to);
    // Each file takes part in one move at most: a source used before is marked gone, and a target
    // used before has left the added map.
    if (r == removed.end() || a == added.end() || gone[r->second] || gone[a->second]) continue;
    // The added entry becomes the move and keeps its place, new size and new time, so the list
    // stays ordered by Path.
    TkxMediaChange& c = comparison.Changes[a->second];
    const TkxMediaChange& old = comparison.Changes[r->second];
    c.Kind = TkxChangeKind::FileMoved;
    c.OldPath = old.Path;
    c.OldSize = old.OldSize;
    c.OldTime = old.OldTime;
    gone[r->second] = true;
    --comparison.Totals.FilesRemoved;
    --comparison.Totals.FilesAdded;
    ++comparison.Totals.FilesMoved;
    applied.emplace_back(from, to);
    // A move's file is no longer the one its added entry was.
    added.erase(a);
  }
  // Closes the gaps in one pass and keeps the order; the check on kept avoids moving an element
  // onto itself.
  size_t kept = 0;
  for (size_t i = 0; i < comparison.Changes.size(); ++i) {
    if (gone[i]) continue;
    if (kept != i) comparison.Changes[kept] = std::move(comparison.Changes[i]);
    ++kept;
  }
  comparison.Changes.resize(kept);
  return applied;
}

}  // namespace dorv
