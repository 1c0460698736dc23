#include "engine/archives/kxArchiveEntries.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "engine/archives/kxPlugins.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxRestrictFalsePositive.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

constexpr const char* kSuppliedFolderTime = "01011987000000";

struct Entry {
  std::string Name;  // clean path inside the archive, components joined by '\'
  std::string Time;  // timestamp field as listed
  std::string Size;  // size field as listed ("D" for a folder)
  bool IsFolder() const { return Size == "D"; }
};

// Every folder of an archive gets a block line holding its whole path, so the
// catalog text of one entry grows with the square of its depth: a 64 KiB name
// of 32,767 nested folders would cost a gigabyte. Components past this depth
// stay in the entry's last component, joined by '/' (which no archive allows
// inside a name), so the name is kept whole and the text stays linear.
constexpr size_t kMaxArchiveDepth = 64;

// The listed name made safe: components split at '\' and '/', empty, "." and
// ".." dropped, each component cleaned, joined by '\' (by '/' past
// kMaxArchiveDepth).
std::string CleanArchiveName(std::string_view raw) {
  std::string out;
  size_t depth = 0;
  size_t pos = 0;
  while (pos <= raw.size()) {
    size_t end = raw.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = raw.size();
    std::string_view part = raw.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == "." || part == "..") continue;
    if (!out.empty()) out += ++depth < kMaxArchiveDepth ? '\\' : '/';
    out += SafeCatalogName(part);
  }
  return out;
}

// name;time;size read from the right, so that a ';' inside the name stays
// part of the name. Returns false for a line that names nothing.
bool ParseLine(std::string_view line, Entry& entry) {
  size_t last = line.rfind(';');
  std::string_view name = line, time, size;
  if (last != std::string_view::npos) {
    size = line.substr(last + 1);
    size_t before = last == 0 ? std::string_view::npos : line.rfind(';', last - 1);
    if (before != std::string_view::npos) {
      name = line.substr(0, before);
      time = line.substr(before + 1, last - before - 1);
    } else {
      name = line.substr(0, last);
    }
  }
  entry.Name = CleanArchiveName(name);
  entry.Time = std::string(time);
  entry.Size = std::string(size);
  return !entry.Name.empty();
}

std::vector<Entry> ParseListing(std::string_view listing) {
  std::vector<Entry> entries;
  size_t pos = 0;
  while (pos < listing.size()) {
    size_t end = listing.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(pos, end - pos);
    pos = end + 1;
    if (end < listing.size() && listing[end] == '\r' && pos < listing.size() &&
        listing[pos] == '\n') {
      ++pos;
    }
    Entry e;
    if (!line.empty() && ParseLine(line, e)) entries.push_back(std::move(e));
  }
  return entries;
}

// A set of names that can be searched with a string_view.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

std::string_view ParentOf(std::string_view name) {
  size_t slash = name.rfind('\\');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

std::string_view LeafOf(std::string_view name) {
  size_t slash = name.rfind('\\');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string ArchivePrefix(const std::string& archivePath, const std::string& mediaRoot) {
  namespace fs = std::filesystem;
  std::string root = mediaRoot;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const fs::path archive = fs::absolute(archivePath).lexically_normal();
  const fs::path base = fs::absolute(root).lexically_normal();
  const fs::path rel = archive.lexically_relative(base);
  std::string prefix;
  bool outside = rel.empty();
  for (const auto& part : rel) {
    const std::string text = part.string();
    if (text == ".." || text == ".") outside = true;
    if (text.empty()) continue;
    if (!prefix.empty()) prefix += '\\';
    prefix += SafeCatalogName(text);
  }
  if (outside || prefix.empty()) {
    throw EkxError("The archive " + archivePath + " is not on the media " + mediaRoot);
  }
  return prefix;
}

DORV_RESTRICT_FALSE_POSITIVE_BEGIN
std::string ConvertArchiveTimestamp(std::string_view field) {
  TDateParts parts{1987, 1, 1, 0, 0, 0};
  if (field.size() == 14) {
    auto invalid = [&]() {
      const std::string f(field);
      return EkxError("'" + f.substr(0, 2) + "/" + f.substr(2, 2) + "/" + f.substr(4, 4) + " " +
                      f.substr(8, 2) + ":" + f.substr(10, 2) + ":" + f.substr(12, 2) +
                      "' is not a valid date and time");
    };
    if (!AllDigits(field)) throw invalid();
    auto num = [&](size_t at, size_t len) {
      int v = 0;
      for (size_t i = at; i < at + len; ++i) v = v * 10 + (field[i] - '0');
      return v;
    };
    parts = TDateParts{num(4, 4), num(2, 2), num(0, 2), num(8, 2), num(10, 2), num(12, 2)};
    if (!IsValidDate(parts)) throw invalid();
  }
  return PackNumber(static_cast<int64_t>(DosDateTimeFromParts(parts)));
}
DORV_RESTRICT_FALSE_POSITIVE_END

std::string ConvertArchiveSize(std::string_view field) {
  if (field == kFolderSize) return std::string(kFolderSize);
  if (AllDigits(field)) return PackDigits(field);
  return PackNumber(0);
}

TStringList ConvertArchiveListing(std::string_view listing, const std::string& prefix,
                                  int32_t& folders) {
  TStringList out;
  std::vector<Entry> entries = ParseListing(listing);
  if (entries.empty()) return out;

  // Supply the folders the archive does not list by themselves. Names are
  // compared exactly: "Docs" listed does not stand for "docs".
  NameSet known;
  for (const auto& e : entries) {
    if (e.IsFolder()) known.emplace(e.Name);
  }
  NameSet handled;  // folders whose ancestors are all known by now
  const size_t listed = entries.size();
  for (size_t i = 0; i < listed; ++i) {
    const std::string_view parent = ParentOf(entries[i].Name);
    if (parent.empty() || handled.find(parent) != handled.end()) continue;
    std::string ancestors(parent);  // entries may grow below: keep a copy
    for (size_t cut = ancestors.find('\\');; cut = ancestors.find('\\', cut + 1)) {
      const std::string_view ancestor = std::string_view(ancestors).substr(0, cut);
      if (known.find(ancestor) == known.end()) {
        known.emplace(ancestor);
        entries.push_back(Entry{std::string(ancestor), kSuppliedFolderTime, "D"});
        ++folders;
      }
      if (cut == std::string::npos) break;
    }
    handled.emplace(std::move(ancestors));
  }

  // Group by folder once instead of reading the whole listing per folder.
  std::unordered_map<std::string_view, std::vector<size_t>> children;
  children.reserve(known.size() + 1);
  out.reserve(entries.size() + known.size());
  for (size_t i = 0; i < entries.size(); ++i) children[ParentOf(entries[i].Name)].push_back(i);

  struct Child {
    std::string Line;
    size_t Index;
  };
  // Depth first with an explicit stack: a hostile listing may nest deeply.
  std::vector<std::string_view> stack{std::string_view()};
  while (!stack.empty()) {
    const std::string_view folder = stack.back();
    stack.pop_back();
    if (!folder.empty()) {
      std::string path = prefix;
      path += '\\';
      path += folder;
      out.push_back(BlockLine(path));
    }
    auto it = children.find(folder);
    if (it == children.end()) continue;
    std::vector<Child> kids;
    kids.reserve(it->second.size());
    for (size_t i : it->second) {
      const Entry& e = entries[i];
      kids.push_back(Child{
          EntryLine(LeafOf(e.Name), ConvertArchiveTimestamp(e.Time), ConvertArchiveSize(e.Size)),
          i});
    }
    std::sort(kids.begin(), kids.end(),
              [](const Child& a, const Child& b) { return CompareText(a.Line, b.Line) < 0; });
    std::vector<std::string_view> subFolders;
    std::unordered_set<std::string_view> folderNames;
    for (size_t k = 0; k < kids.size(); ++k) {
      if (k > 0 && kids[k].Line == kids[k - 1].Line) continue;  // identical lines only
      const Entry& e = entries[kids[k].Index];
      if (e.IsFolder()) {
        // One line and one block per folder, even when it is listed twice.
        if (!folderNames.insert(e.Name).second) continue;
        subFolders.push_back(e.Name);
      }
      out.push_back(kids[k].Line);
    }
    stack.insert(stack.end(), subFolders.rbegin(), subFolders.rend());
  }
  return out;
}

TStringList ArchiveEntries(const TkxPlugin& plugin, const std::string& archivePath,
                           const std::string& mediaRoot, int32_t& files, int64_t& bytes,
                           int32_t& folders, const kxListingBounds* bounds, bool* cutShort,
                           const volatile int32_t* cancel, bool* unreadable) {
  if (!plugin.Enabled || plugin.GetEntries == nullptr) return {};
  const std::string prefix = ArchivePrefix(archivePath, mediaRoot);
  if (cutShort != nullptr) *cutShort = false;
  if (unreadable != nullptr) *unreadable = false;
  // What the plug-in counts is not what is kept: identical lines are kept
  // once and missing folders are supplied. The totals are those of the lines
  // written.
  int32_t pluginFiles = 0, pluginFolders = 0;
  int64_t pluginBytes = 0;
  const char* text;
  if (plugin.GetEntriesCancellable != nullptr) {
    int32_t cut = 0, damaged = 0;
    text = plugin.GetEntriesCancellable(archivePath.c_str(), &pluginFiles, &pluginBytes,
                                        &pluginFolders, bounds, &cut, cancel, &damaged);
    if (cutShort != nullptr) *cutShort = cut != 0;
    if (unreadable != nullptr) *unreadable = damaged != 0;
  } else if (plugin.GetEntriesBounded != nullptr) {
    int32_t cut = 0;
    text = plugin.GetEntriesBounded(archivePath.c_str(), &pluginFiles, &pluginBytes, &pluginFolders,
                                    bounds, &cut);
    if (cutShort != nullptr) *cutShort = cut != 0;
  } else {
    text = plugin.GetEntries(archivePath.c_str(), &pluginFiles, &pluginBytes, &pluginFolders);
  }
  if (text == nullptr) return {};
  const std::string listing(text);  // copied at once: the text stays the plug-in's
  int32_t supplied = 0;
  TStringList lines = ConvertArchiveListing(listing, prefix, supplied);
  for (const std::string& line : lines) {
    if (IsBlockLine(line)) continue;
    TkxEntryFields entry;
    if (!SplitEntryLine(line, entry)) continue;
    // Archives state their own sizes: totals stop at the largest value
    // rather than wrap round.
    int32_t& count = entry.IsFolder() ? folders : files;
    if (count < INT32_MAX) ++count;
    const int64_t size = entry.IsFolder() ? 0 : std::max<int64_t>(0, UnpackNumber(entry.Size));
    bytes = size > INT64_MAX - bytes ? INT64_MAX : bytes + size;
  }
  return lines;
}

}  // namespace dorv
