// File types and their icons, by extension only: catalogued files are not on
// disk, so nothing here ever opens or stats a file unless a caller explicitly
// asks about a real one.
//
// The type name of an extension is the comment of its MIME type in the
// desktop's shared MIME database; its icon is the icon theme's icon for that
// MIME type, else the theme's generic icon of the type, else a picture bundled
// with the program. Icons live in one registry (TkxIconRegistry) and are
// passed around as plain integer indexes into it, the "system image list"
// indexes the engine stores; the same index gives the small (16 px) and the
// large (32 px) picture.
#pragma once

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QPixmap>
#include <QString>
#include <QVector>
#include <array>
#include <string>
#include <string_view>

namespace dorv {

class TkxMessages;

constexpr int kSmallIconSize = 16;
constexpr int kLargeIconSize = 32;

// Icons by index. An icon is registered under a key (the theme icon name or
// the bundled picture's name) so that every extension showing the same picture
// shares one index; indexes never change while the registry lives.
class TkxIconRegistry {
 public:
  // Index of the icon registered under key, adding it (from make) when new.
  int Register(const QString& key, const QIcon& icon);
  // -1 when nothing is registered under key.
  int IndexOf(const QString& key) const;
  int Count() const { return static_cast<int>(icons_.size()); }
  // Null icon / pixmap for an index out of range.
  QIcon Icon(int index) const;
  QPixmap Pixmap(int index, bool large) const;

 private:
  QVector<QIcon> icons_;
  QHash<QString, int> byKey_;
};

// One slot of the file type cache.
struct TFileInfo {
  QString TypeName;
  int LargeIcon = -1;
  int SmallIcon = -1;
};

// What ShellFileInfo is asked about.
enum TShellFileKind { sfkFile = 0, sfkOpenFolder = 1, sfkClosedFolder = 2, sfkDrive = 3 };

// The cache slot (1 to 20) of a file name by its extension (the part from its
// last '.', compared in upper case); slot 1 for an empty name (a folder); 0
// when the extension has no slot. A non-empty name without an extension has
// no slot either: it is a file, not a folder.
int FileTypeIndex(std::string_view fileName);

class TkxImages {
 public:
  // Fills the file type cache (slot 1 from a closed folder, then the common
  // extensions) and registers the bundled fallback pictures.
  TkxImages();

  // Index of the small closed-folder icon plus one: tree views whose pictures
  // start with one picture of the program's own use it directly.
  int FolderImageIndex() const { return folderImageIndex_; }

  // Type name (or, for a drive, the volume's display name) and icon index of
  // a path. kind sfkFile looks at the extension only unless askRealFile, when
  // the file's contents decide. large picks the large picture; the index is
  // the same either way, since the registry keeps both sizes per index.
  void ShellFileInfo(const QString& path, TShellFileKind kind, bool large, bool askRealFile,
                     QString& typeName, int& iconIndex);
  // The icon itself (owned by the caller, as every QIcon).
  QIcon ShellFileIcon(const QString& path, TShellFileKind kind, bool large, bool askRealFile);

  // Type names are in the language of QLocale's default as it is at the
  // call (shared-mime-info's translations).
  //
  // Type name and icon index of a catalogued name; an empty name is a folder.
  // A name without an extension is a plain file ("File", the generic file
  // icon); an extension nobody knows gives "XYZ File" and the generic icon.
  void FileTypeInfo(const std::string& fileName, bool large, QString& typeName, int& iconIndex);

  const TFileInfo& CacheSlot(int slot) const { return cache_.at(slot); }
  const TkxIconRegistry& Registry() const { return registry_; }
  QIcon Icon(int index) const { return registry_.Icon(index); }
  QPixmap Pixmap(int index, bool large) const { return registry_.Pixmap(index, large); }

  // Indexes of the bundled pictures, always present.
  int GenericFileIcon() const { return genericFile_; }
  int ArchiveIcon() const { return archive_; }
  int OpenFolderIcon() const { return openFolder_; }
  int ClosedFolderIcon() const { return closedFolder_; }

  // The type name of a file without an extension ("File"), and that of an
  // extension nobody knows ("XYZ File"), in the language of Messages.
  QString PlainFileTypeName() const;
  QString UnknownTypeName(const std::string& extension) const;
  // The chosen language's texts, read at each use (a language switch loads
  // them again); null: English.
  const TkxMessages* Messages = nullptr;

 private:
  // Reads the kept type names again when QLocale's default changed since.
  void FollowLocale();
  int IconForMime(const QMimeType& mime);
  // Index of a bundled picture (":/dorv/png/<name>_16.png" and _32), registered once.
  int Bundle(const QString& name);
  int ThemeOrBundled(const QString& themeName, const QString& genericName, int bundled);

  QMimeDatabase mimes_;
  TkxIconRegistry registry_;
  std::array<TFileInfo, 21> cache_{};  // slots 1..20; 0 unused
  int genericFile_ = -1;
  int archive_ = -1;
  int executable_ = -1;
  int openFolder_ = -1;
  int closedFolder_ = -1;
  int drive_ = -1;
  int folderImageIndex_ = 0;
  QString folderTypeName_;
  QString namesLocale_;  // the locale the kept type names are in
};

}  // namespace dorv
