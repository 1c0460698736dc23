// The user settings of one run, kept in "Dorv.Ini" in the data directory.
//
// The file is read once at start-up (LoadSettings), the windows read and change the values
// in memory, and the whole set is written back once at the end (SaveSettings). A program
// that does not end normally therefore keeps the settings of its previous run.
//
// Keys, in the order they are written (a new file gets this order; an existing file keeps
// its own order and every other key and section it holds):
//   [Dorv]            MediaExplorerViewStyle=3  LastDrive=-  IconPath=Icons  ContentIconSize=0
//   [ContentExplorer] GridLines=0  HotTrack=0  Split=1  ColumnToSort=0  AscendSort=1
//                     ColumnNameWidth=131  ColumnTypeWidth=136  ColumnSizeWidth=58
//                     ColumnDateWidth=63  ColumnMediaWidth=42  ColumnPathWidth=87
//                     ColumnSizeUncompressedWidth=66
//   [SearchExplorer]  ColumnToSort=0  AscendSort=1  ColumnNameWidth=131  ColumnTypeWidth=98
//                     ColumnSizeWidth=68  ColumnDateWidth=107  ColumnCatalogWidth=107
//                     ColumnMediaWidth=53  ColumnPathWidth=115
//   [MediaExplorer]   ColumnNameWidth=236  ColumnTypeWidth=159  ColumnSizeWidth=68
//                     ColumnDateWidth=89
//   [MainWindow]      ColumnNameWidth=0  ColumnTypeWidth=0  ColumnSizeWidth=0
//   [Dorv]            LanguageID=-1  LastDrive (again, same value)  CatalogPathName=
// Integers are decimal (0x-hexadecimal is read too), booleans "1"/"0" (any other integer
// reads as true), a value of the wrong form reads as its key's default.
//
// Read only, never written unless the user puts it there:
//   [Dorv]            LockTimeoutSeconds=60  how long a change waits for another program
//                     that is changing the same catalog before it gives up
//   [Dorv]            WalkThreads=0  the most threads that walk a media being added;
//                     0 chooses: one per core, one on optical discs and network shares
//   [Dorv]            NameIndex=1  0 switches the catalogs' name indexes off: none is
//                     written or used (LoadNameIndexSetting, search/kxNameIndex.h); the
//                     program's Tools menu writes it when the user switches them
//   [Dorv]            ArchiveFamiliesOff=  the archive families (archives/kxArchiveFamilies.h)
//                     not listed, their keys joined by ';' ("ZipFamily;Packages"); the
//                     plug-in window writes it when the user switches one
//   [Dorv]            IgnoredVolumes=  the volumes whose mounting the main window no longer
//                     tells of, each by its UUID (its serial when it has none), joined by
//                     ';'; written by the window's Ignore, only once it is not empty
//   [Dorv]            OemCodePage=CP850  the code page FAT volume labels are read in
//                     (an iconv name: CP437, CP850, CP866, ...)
//
// Written only once they are in the file or differ from their defaults:
//   [Dorv]            ReadMetadata=0  MakeThumbnails=0  HashContents=0  the add and update
//                     dialogs' check boxes "Read metadata", "Make thumbnails" and "Hash
//                     file contents", as last left
//   [MediaExplorer]   FactColumns=  the fact keys (facts/kxFacts.h) shown as columns of the
//                     explorer's list, in order, joined by ';' ("taken;camera;width")
//                     Preview=0  1 shows the preview pane beside the list
// Written only once the windows have set them (an older file lacks them; they read as
// empty):
//   [MainWindow]      Geometry=  the main window's last size and place, as hexadecimal bytes
//                     the windows make and read (empty: the window starts maximised)
//   [RecentSearches]  Search0=... Search9=  the texts last searched for, newest first
//   [SavedSearches]   Name0= Text0=  Name1= Text1= ...  searches the user named, in the
//                     order they were saved; a pair missing either half is left out
//
// LastDrive holds the mount point of the volume last chosen in the add-media dialog, or "-"
// for none. CatalogPathName is a catalog path such as "Catalogs\Music\Rock".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/kxFileSystem.h"

namespace dorv {

// Column indexes of TkxSettings::SearchExplorer.ColumnWidths, in the search window's order.
enum TkxSearchColumn {
  scName = 0,
  scSize = 1,
  scType = 2,
  scMedia = 3,
  scPath = 4,
  scModified = 5,
  scCatalog = 6,
};
// Column indexes of TkxSettings::MediaExplorer.ColumnWidths.
enum TkxMediaColumn { mcName = 0, mcSize = 1, mcType = 2, mcDate = 3 };

// The settings values, each holding its default until LoadSettings runs. The values marked
// "carried only" are read and written back unchanged; no window uses them.
class TkxSettings {
 public:
  // [Dorv]
  int MediaExplorerViewStyle = 3;
  std::string LastDrive = "-";
  std::string IconPath = "Icons";     // carried only
  uint8_t ContentIconSize = 0;        // carried only; one byte, so written modulo 256
  int LanguageID = -1;                // -1: no language chosen yet
  int LockTimeoutSeconds = 60;        // read only (see above); at least 1
  int WalkThreads = 0;                // read only (see above); 0 to 16
  bool NameIndex = true;              // written only once it is in the file or false
  std::string ArchiveFamiliesOff;     // written only once it is in the file or not empty
  std::string OemCodePage = "CP850";  // read only (see above)
  std::string IgnoredVolumes;         // written only once it is in the file or not empty
  std::string CatalogPathName;
  bool ReadMetadata = false;    // written only once it is in the file or true
  bool MakeThumbnails = false;  // written only once it is in the file or true
  bool HashContents = false;    // written only once it is in the file or true

  // [ContentExplorer], carried only
  struct {
    bool GridLines = false;
    bool HotTrack = false;
    uint8_t Split = 1;  // one byte, so written modulo 256
    int ColumnToSort = 0;
    bool AscendSort = true;
    int ColumnNameWidth = 131;
    int ColumnTypeWidth = 136;
    int ColumnSizeWidth = 58;
    int ColumnDateWidth = 63;
    int ColumnMediaWidth = 42;
    int ColumnPathWidth = 87;
    int ColumnSizeUncompressedWidth = 66;
  } ContentExplorer;

  // [SearchExplorer]: ColumnToSort and AscendSort carried only; the widths indexed by
  // TkxSearchColumn (Name, Size, Type, In Media, Path, Modified, Catalog).
  struct {
    int ColumnToSort = 0;
    bool AscendSort = true;
    std::array<int, 7> ColumnWidths{131, 68, 98, 53, 115, 107, 107};
  } SearchExplorer;

  // [MediaExplorer]: widths indexed by TkxMediaColumn (Name, Size, Type, Date).
  struct {
    std::array<int, 4> ColumnWidths{236, 68, 159, 89};
    std::string FactColumns;  // written only once it is in the file or not empty
    bool Preview = false;     // written only once it is in the file or true
  } MediaExplorer;

  // [MainWindow]: widths of the media list's name, type and size columns; 0 until the user
  // has run the program once (the columns then fit their content).
  struct {
    std::array<int, 3> ColumnWidths{0, 0, 0};
  } MediaList;
  std::string MainWindowGeometry;  // [MainWindow] Geometry

  // [RecentSearches], newest first, at most kMaxRecentSearches.
  std::vector<std::string> RecentSearches;
  static constexpr size_t kMaxRecentSearches = 10;
  // Puts text first among the recent searches (once, ignoring blanks around it), dropping
  // the oldest beyond the bound; an empty text changes nothing.
  void RememberSearch(const std::string& text);
  // [SavedSearches]: (name, search text) in the order saved.
  std::vector<std::pair<std::string, std::string>> SavedSearches;
  // Saves text under name, replacing a saved search of the same name (exact match).
  void SaveSearch(const std::string& name, const std::string& text);

  // Reads every key with its default into the values. A missing or unreadable file, section
  // or key gives the defaults; this never raises.
  void LoadSettings(const std::string& path);
  // Writes every key from the values, in the order above, keeping the file's other lines.
  // The file is replaced atomically: on failure it is left as it was and EInOutError
  // "Unable to write to <path>" is raised. An existing file that cannot be read is not
  // replaced either (its other keys would be lost): the same error is raised.
  void SaveSettings(const std::string& path, IkxFileSystem& fs = RealFileSystem()) const;
};

}  // namespace dorv
