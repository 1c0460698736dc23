#include "update/kxMediaComparison.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <unordered_map>

#include "kxEngine/kxCatalogLines.h"
#include "kxEngine/kxFields.h"

namespace dorv {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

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
  p.entries.reserve(section.size() / 32);
  size_t pos = 0;
  int lineNo = 0;
  uint32_t block = 0;
  while (pos < section.size()) {
    size_t nl = section.find('\n', pos);
    if (nl == std::string_view::npos) nl = section.size();
    std::string_view line = section.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (++lineNo <= 3) continue;  // header, label, serial
    if (IsBlockLine(line)) {
      block = uint32_t(p.blocks.size());
      p.blocks.push_back(BlockPath(line));
      continue;
    }
    TkxEntryFields f;
    if (!SplitEntryLine(line, f)) continue;
    p.entries.push_back({block, f.Name, f.Time, f.Size, f.IsFolder()});
  }
  return p;
}

struct Key {
  uint32_t block;
  std::string_view name;
  bool folder;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<std::string_view>()(k.name) ^ (size_t(k.block) * 0x9E3779B97F4A7C15ull) ^
           size_t(k.folder);
  }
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
    if (lastA != lastB) return lastA ? -1 : 1;  // an entry before a deeper one
    const std::string_view ca = a.substr(0, ea), cb = b.substr(0, eb);
    if (int c = CompareText(ca, cb); c != 0) return c;
    if (lastA) return 0;
    a.remove_prefix(ea + 1);
    b.remove_prefix(eb + 1);
  }
}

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
  }
  return '?';
}

bool IsFolderChange(TkxChangeKind kind) {
  return kind == TkxChangeKind::FolderAdded || kind == TkxChangeKind::FolderRemoved;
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
    oldCanonical[i] = oldBlock.emplace(before.blocks[i], i).first->second;
  }
  std::vector<uint32_t> newToOld(after.blocks.size(), kNone);
  for (uint32_t i = 0; i < after.blocks.size(); ++i) {
    auto it = oldBlock.find(after.blocks[i]);
    if (it != oldBlock.end()) newToOld[i] = it->second;
  }

  // The old entries by key; entries sharing a key are chained in order.
  std::unordered_map<Key, uint32_t, KeyHash> first;
  first.reserve(before.entries.size() * 2);
  std::vector<uint32_t> next(before.entries.size(), kNone);
  {
    std::unordered_map<Key, uint32_t, KeyHash> last;
    for (uint32_t i = 0; i < before.entries.size(); ++i) {
      const Entry& e = before.entries[i];
      const Key key{oldCanonical[e.block], e.name, e.folder};
      auto [it, inserted] = first.emplace(key, i);
      if (!inserted) {
        auto [lt, fresh] = last.emplace(key, it->second);
        // Walk to the end of the chain only once per key.
        next[lt->second] = i;
        lt->second = i;
        (void)fresh;
      }
    }
  }

  // Pair every new entry with the first unpaired old one of its key.
  std::vector<uint32_t> pairOfOld(before.entries.size(), kNone);
  std::vector<uint32_t> pairOfNew(after.entries.size(), kNone);
  for (uint32_t i = 0; i < after.entries.size(); ++i) {
    const Entry& e = after.entries[i];
    const uint32_t b = newToOld[e.block];
    if (b == kNone) continue;
    auto it = first.find(Key{b, e.name, e.folder});
    if (it == first.end()) continue;
    uint32_t o = it->second;
    if (o == kNone) continue;
    it->second = next[o];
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
  return n(t.FilesAdded) + (t.FilesAdded == 1 ? " file" : " files") + " added, " +
         n(t.FilesRemoved) + " removed, " + n(t.FilesChanged) + " changed; " + n(t.FoldersAdded) +
         (t.FoldersAdded == 1 ? " folder" : " folders") + " added, " + n(t.FoldersRemoved) +
         " removed";
}

}  // namespace dorv
