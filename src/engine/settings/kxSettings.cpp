/*
 * Moves the program's settings between a TkxSettings object and an ini file. Keys that are always
 * written go through VisitKeys, which takes a Reader or a Writer and so serves both directions;
 * keys that should appear only when they are in use are handled by hand in LoadSettings and
 * SaveSettings, and the search lists in ReadSearches and WriteSearches. Saving first loads the
 * present file, lays the object's values over it and writes the result, so keys unknown to this
 * code are carried along. A new setting needs both directions, either as one line in VisitKeys or
 * as a matching pair by hand.
 */
#include "engine/settings/kxSettings.h"

#include <algorithm>

#include "engine/settings/kxIniFile.h"
#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

// Section names used by both load and save. Changing one makes the values already stored in users'
// files unreachable, and they read as defaults.
constexpr const char* kDorv = "Dorv";
constexpr const char* kContent = "ContentExplorer";
constexpr const char* kSearch = "SearchExplorer";
constexpr const char* kMedia = "MediaExplorer";
constexpr const char* kMain = "MainWindow";
constexpr const char* kRecent = "RecentSearches";
constexpr const char* kSaved = "SavedSearches";

// Removes blanks and tabs at both ends but not line breaks. In "  a b " the first kept position is
// 2 and the last is 4, so 4 - 2 + 1 = 3 characters remain, "a b".
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void ReadSearches(const TkxIniFile& ini, TkxSettings& s) {
  s.MainWindowGeometry = ini.ReadString(kMain, "Geometry", "");
  // Both lists are emptied before filling, so loading into an object that already holds searches
  // replaces them and does not append.
  s.RecentSearches.clear();
  for (size_t i = 0; i < TkxSettings::kMaxRecentSearches; ++i) {
    std::string text = ini.ReadString(kRecent, "Search" + std::to_string(i), "");
    // Gaps close up: with Search0 and Search2 in the file but no Search1, the list holds two
    // entries and the next save numbers them 0 and 1.
    if (!text.empty()) s.RecentSearches.push_back(std::move(text));
  }
  s.SavedSearches.clear();
  for (const std::string& key : ini.Keys(kSaved)) {
    // At least one character must follow "Name", and the prefix is matched with its exact case.
    if (key.size() < 5 || key.compare(0, 4, "Name") != 0) continue;
    const std::string number = key.substr(4);
    std::string name = ini.ReadString(kSaved, key, "");
    // The text is found by the suffix of its name's key, so Name3 goes with Text3 wherever the two
    // stand in the section. The suffix is not parsed as a number. A pair with either half empty is
    // dropped.
    std::string text = ini.ReadString(kSaved, "Text" + number, "");
    if (!name.empty() && !text.empty()) s.SavedSearches.emplace_back(name, text);
  }
}

void WriteSearches(TkxIniFile& ini, const TkxSettings& s) {
  // The geometry shares its section with the media list's column widths, which VisitKeys has
  // already written. That is why it is set as a single key and the section is not erased like the
  // two below.
  if (!s.MainWindowGeometry.empty() || ini.ValueExists(kMain, "Geometry"))
    ini.WriteString(kMain, "Geometry", s.MainWindowGeometry);
  if (!s.RecentSearches.empty() || ini.SectionExists(kRecent)) {
    // Erasing first removes the tail of a longer old list: going from five searches to two would
    // otherwise leave Search2 to Search4 behind, and the next load would bring them back. An
    // emptied list has to pass here too, hence the test for an existing section.
    ini.EraseSection(kRecent);
    for (size_t i = 0; i < s.RecentSearches.size() && i < TkxSettings::kMaxRecentSearches; ++i)
      ini.WriteString(kRecent, "Search" + std::to_string(i), s.RecentSearches[i]);
  }
  if (!s.SavedSearches.empty() || ini.SectionExists(kSaved)) {
    ini.EraseSection(kSaved);
    for (size_t i = 0; i < s.SavedSearches.size(); ++i) {
      // Numbers are given afresh from 0 in list order, so a search loaded from Name3 may be saved
      // as Name0; its text gets the same number.
      ini.WriteString(kSaved, "Name" + std::to_string(i), s.SavedSearches[i].first);
      ini.WriteString(kSaved, "Text" + std::to_string(i), s.SavedSearches[i].second);
    }
  }
}

// A byte-sized value keeps the low eight bits of what the file holds, as the byte it is
// held in does; 300 becomes 44.
uint8_t LowByte(int value) { return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu); }

// Load and save walk the same list, so the two can never disagree on a key, its section,
// its default or its place in the order.
template <typename Ini, typename Settings, typename Visitor>
void VisitKeys(Ini& ini, Settings& s, Visitor&& v) {
  // The last argument is the default, used by Reader for a missing key and ignored by Writer. A
  // save therefore writes these keys even when they hold their defaults, which fixes today's
  // default in that file: changing one here later affects only files without the key.
  v.Int(ini, kDorv, "MediaExplorerViewStyle", s.MediaExplorerViewStyle, 3);
  v.Str(ini, kDorv, "LastDrive", s.LastDrive, "-");
  v.Str(ini, kDorv, "IconPath", s.IconPath, "Icons");
  v.Byte(ini, kDorv, "ContentIconSize", s.ContentIconSize, 0);

  // auto& takes on the constness of s: plain when loading, const when saving, since SaveSettings
  // is a const method. One body can thus serve both without a save being able to alter the
  // settings.
  auto& c = s.ContentExplorer;
  v.Bool(ini, kContent, "GridLines", c.GridLines, false);
  v.Bool(ini, kContent, "HotTrack", c.HotTrack, false);
  v.Byte(ini, kContent, "Split", c.Split, 1);
  v.Int(ini, kContent, "ColumnToSort", c.ColumnToSort, 0);
  v.Bool(ini, kContent, "AscendSort", c.AscendSort, true);
  v.Int(ini, kContent, "ColumnNameWidth", c.ColumnNameWidth, 131);
  v.Int(ini, kContent, "ColumnTypeWidth", c.ColumnTypeWidth, 136);
  v.Int(ini, kContent, "ColumnSizeWidth", c.ColumnSizeWidth, 58);
  v.Int(ini, kContent, "ColumnDateWidth", c.ColumnDateWidth, 63);
  v.Int(ini, kContent, "ColumnMediaWidth", c.ColumnMediaWidth, 42);
  v.Int(ini, kContent, "ColumnPathWidth", c.ColumnPathWidth, 87);
  v.Int(ini, kContent, "ColumnSizeUncompressedWidth", c.ColumnSizeUncompressedWidth, 66);

  auto& se = s.SearchExplorer;
  v.Int(ini, kSearch, "ColumnToSort", se.ColumnToSort, 0);
  v.Bool(ini, kSearch, "AscendSort", se.AscendSort, true);
  // The widths are picked by enumerator but stored under a key of their own, so the order of the
  // enumerators does not show in the file.
  v.Int(ini, kSearch, "ColumnNameWidth", se.ColumnWidths[scName], 131);
  v.Int(ini, kSearch, "ColumnTypeWidth", se.ColumnWidths[scType], 98);
  v.Int(ini, kSearch, "ColumnSizeWidth", se.ColumnWidths[scSize], 68);
  v.Int(ini, kSearch, "ColumnDateWidth", se.ColumnWidths[scModified], 107);
  v.Int(ini, kSearch, "ColumnCatalogWidth", se.ColumnWidths[scCatalog], 107);
  v.Int(ini, kSearch, "ColumnMediaWidth", se.ColumnWidths[scMedia], 53);
  v.Int(ini, kSearch, "ColumnPathWidth", se.ColumnWidths[scPath], 115);

  auto& m = s.MediaExplorer;
  v.Int(ini, kMedia, "ColumnNameWidth", m.ColumnWidths[mcName], 236);
  v.Int(ini, kMedia, "ColumnTypeWidth", m.ColumnWidths[mcType], 159);
  v.Int(ini, kMedia, "ColumnSizeWidth", m.ColumnWidths[mcSize], 68);
  v.Int(ini, kMedia, "ColumnDateWidth", m.ColumnWidths[mcDate], 89);

  auto& ml = s.MediaList;
  v.Int(ini, kMain, "ColumnNameWidth", ml.ColumnWidths[0], 0);
  v.Int(ini, kMain, "ColumnTypeWidth", ml.ColumnWidths[1], 0);
  v.Int(ini, kMain, "ColumnSizeWidth", ml.ColumnWidths[2], 0);

  v.Int(ini, kDorv, "LanguageID", s.LanguageID, -1);
  // Written twice by tradition; the second write leaves the file as the first one made it.
  v.Str(ini, kDorv, "LastDrive", s.LastDrive, "-");
  v.Str(ini, kDorv, "CatalogPathName", s.CatalogPathName, "");
}

// The loading half of VisitKeys: each method assigns its field, so whatever the object held before
// is overwritten, with the default where the file has no value.
struct Reader {
  void Int(const TkxIniFile& ini, const char* sec, const char* key, int& field, int def) {
    field = ini.ReadInteger(sec, key, def);
  }
  void Byte(const TkxIniFile& ini, const char* sec, const char* key, uint8_t& field, int def) {
    // Narrowing goes through LowByte, so a value outside the range wraps instead of being refused:
    // -1 is held as 255 and 256 as 0.
    field = LowByte(ini.ReadInteger(sec, key, def));
  }
  void Bool(const TkxIniFile& ini, const char* sec, const char* key, bool& field, bool def) {
    field = ini.ReadBool(sec, key, def);
  }
  void Str(const TkxIniFile& ini, const char* sec, const char* key, std::string& field,
           const char* def) {
    field = ini.ReadString(sec, key, def);
  }
};

// The saving half of VisitKeys. Its methods mirror Reader's names and parameters because VisitKeys
// calls either one with the same arguments; a new kind of value needs a method in both.
struct Writer {
  void Int(TkxIniFile& ini, const char* sec, const char* key, const int& field, int) {
    ini.WriteInteger(sec, key, field);
  }
  void Byte(TkxIniFile& ini, const char* sec, const char* key, const uint8_t& field, int) {
    ini.WriteInteger(sec, key, field);
  }
  void Bool(TkxIniFile& ini, const char* sec, const char* key, const bool& field, bool) {
    ini.WriteBool(sec, key, field);
  }
  void Str(TkxIniFile& ini, const char* sec, const char* key, const std::string& field,
           const char*) {
    ini.WriteString(sec, key, field);
  }
};

}  // namespace

void TkxSettings::LoadSettings(const std::string& path) {
  TkxIniFile ini;
  try {
    ini.LoadFromFile(path);
  } catch (const EkxError&) {
    // An unreadable file gives the defaults, exactly like a missing one.
    ini.SetText("");
  }
  VisitKeys(ini, *this, Reader{});
  // Zero and negative values become 1, so the timeout is at least one second. This key,
  // WalkThreads and OemCodePage are read but not written by SaveSettings; what the user put in the
  // file survives because saving starts from the file's content.
  LockTimeoutSeconds = std::max(1, ini.ReadInteger(kDorv, "LockTimeoutSeconds", 60));
  // Forced into 0 to 16: a stored 40 gives 16 and -2 gives 0.
  WalkThreads = std::clamp(ini.ReadInteger(kDorv, "WalkThreads", 0), 0, 16);
  NameIndex = ini.ReadInteger(kDorv, "NameIndex", 1) != 0;
  ArchiveFamiliesOff = ini.ReadString(kDorv, "ArchiveFamiliesOff", "");
  IgnoredVolumes = ini.ReadString(kDorv, "IgnoredVolumes", "");
  OemCodePage = ini.ReadString(kDorv, "OemCodePage", "CP850");
  ReadMetadata = ini.ReadInteger(kDorv, "ReadMetadata", 0) != 0;
  MakeThumbnails = ini.ReadInteger(kDorv, "MakeThumbnails", 0) != 0;
  HashContents = ini.ReadInteger(kDorv, "HashContents", 0) != 0;
  MediaExplorer.FactColumns = ini.ReadString(kMedia, "FactColumns", "");
  MediaExplorer.Preview = ini.ReadInteger(kMedia, "Preview", 0) != 0;
  // Catches a key that is present without a value, so a load does not leave the code page empty.
  if (OemCodePage.empty()) OemCodePage = "CP850";
  ReadSearches(ini, *this);
}

// Keeps the newest search first and each text once. With A, B, C in the list, remembering C
// removes it from the end and puts it in front, giving C, A, B. Texts are compared exactly after
// trimming, so two that differ in case are both kept. Blank text changes nothing.
void TkxSettings::RememberSearch(const std::string& text) {
  // A copy, which also keeps the text valid when the caller passes an element of RecentSearches:
  // the erase and insert below move or destroy the elements.
  const std::string search = Trimmed(text);
  if (search.empty()) return;
  RecentSearches.erase(std::remove(RecentSearches.begin(), RecentSearches.end(), search),
                       RecentSearches.end());
  RecentSearches.insert(RecentSearches.begin(), search);
  // The oldest entries are at the end, so cutting the list to its limit drops those.
  if (RecentSearches.size() > kMaxRecentSearches) RecentSearches.resize(kMaxRecentSearches);
}

// A name already in the list gets the new text and keeps its place; a new name goes to the end.
// Names are compared exactly after trimming. An empty name or text is refused without an error, in
// line with ReadSearches, which would drop such a pair at the next start.
void TkxSettings::SaveSearch(const std::string& name, const std::string& text) {
  const std::string key = Trimmed(name);
  const std::string search = Trimmed(text);
  if (key.empty() || search.empty()) return;
  for (auto& saved : SavedSearches) {
    if (saved.first == key) {
      saved.second = search;
      return;
    }
  }
  SavedSearches.emplace_back(key, search);
}

void TkxSettings::SaveSettings(const std::string& path, IkxFileSystem& fs) const {
  TkxIniFile ini;
  try {
    ini.LoadFromFile(path);
  } catch (const EInOutError& e) {
    // Unlike a load, a save does not carry on with defaults when the file cannot be read: the keys
    // it holds could not be carried over and would be lost. The error code is kept, but the
    // message speaks of writing, since that is what the user asked for.
    throw EInOutError(e.ErrorCode(), path, "Unable to write to " + path);
  }
  VisitKeys(ini, *this, Writer{});
  // This setting is on by default, so the test is the reverse of the flags below: it is written
  // when off, or when the key already exists. The second part matters when it is turned on again,
  // because a stored "off" has to be overwritten.
  if (!NameIndex || ini.ValueExists(kDorv, "NameIndex"))
    ini.WriteBool(kDorv, "NameIndex", NameIndex);
  if (!ArchiveFamiliesOff.empty() || ini.ValueExists(kDorv, "ArchiveFamiliesOff"))
    ini.WriteString(kDorv, "ArchiveFamiliesOff", ArchiveFamiliesOff);
  if (!IgnoredVolumes.empty() || ini.ValueExists(kDorv, "IgnoredVolumes"))
    ini.WriteString(kDorv, "IgnoredVolumes", IgnoredVolumes);
  // For settings that are off by default. An off value is written only over an existing key, so
  // turning one off takes effect, while a file that never had the key does not gain it.
  const auto flag = [&ini](const char* section, const char* key, bool value) {
    if (value || ini.ValueExists(section, key)) ini.WriteBool(section, key, value);
  };
  flag(kDorv, "ReadMetadata", ReadMetadata);
  flag(kDorv, "MakeThumbnails", MakeThumbnails);
  flag(kDorv, "HashContents", HashContents);
  flag(kMedia, "Preview", MediaExplorer.Preview);
  if (!MediaExplorer.FactColumns.empty() || ini.ValueExists(kMedia, "FactColumns"))
    ini.WriteString(kMedia, "FactColumns", MediaExplorer.FactColumns);
  WriteSearches(ini, *this);
  // The only step that is given the file system; an exception raised earlier leaves the file as it
  // was.
  ini.SaveToFile(path, fs);
}

}  // namespace dorv
