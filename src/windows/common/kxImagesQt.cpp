/*
 * Turns file names, MIME types, folders and drives into a type name and an icon index in one
 * shared registry. The constructor registers the bundled pictures first, then fills a cache of
 * common extensions through the same lookup that later serves everything else. A catalogued name
 * is answered from its cache slot when it has one, and otherwise by a MIME lookup on the name
 * alone. Public lookups first check whether the default locale changed, so cached names follow a
 * language switch while icon indexes stay as they were.
 */
#include "windows/common/kxImagesQt.h"

#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include "engine/settings/kxMessages.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxTextOrder.h"
#include "windows/common/FormImages.h"
#include "windows/common/TextQt.h"

namespace dorv {

// ------------------------------------------------------------ registry ----

int TkxIconRegistry::Register(const QString& key, const QIcon& icon) {
  // The first icon under a key wins: a later call with the same key gets the old index and its
  // icon is ignored. Icons are only appended, which keeps indexes already handed out valid.
  auto found = byKey_.constFind(key);
  if (found != byKey_.constEnd()) return *found;
  icons_.push_back(icon);
  const int index = Count() - 1;
  byKey_.insert(key, index);
  return index;
}

int TkxIconRegistry::IndexOf(const QString& key) const { return byKey_.value(key, -1); }

QIcon TkxIconRegistry::Icon(int index) const {
  if (index < 0 || index >= Count()) return {};
  return icons_[index];
}

QPixmap TkxIconRegistry::Pixmap(int index, bool large) const {
  const int size = large ? kLargeIconSize : kSmallIconSize;
  QIcon icon = Icon(index);
  return icon.isNull() ? QPixmap() : icon.pixmap(size, size);
}

// ---------------------------------------------------------- file types ----

namespace {

// Unused places in extensions stay empty views, and FileTypeIndex skips them.
struct TSlotExtensions {
  int slot;
  std::string_view extensions[3];
};

// Which upper-case extensions select which cache slot.
constexpr TSlotExtensions kSlots[] = {
    {2, {".EXE", ".COM"}}, {3, {".TXT"}},           {4, {".BAT"}},  {5, {".MP3"}},
    {6, {".ZIP"}},         {7, {".INI"}},           {8, {".DOC"}},  {9, {".SYS", ".VXD", ".DRV"}},
    {10, {".DLL"}},        {11, {".HTM", ".HTML"}}, {12, {".REG"}}, {13, {".WAV"}},
    {14, {".MID"}},        {15, {".AVI"}},          {16, {".HLP"}}, {17, {".TTF"}},
    {18, {".JPG"}},        {19, {".BMP"}},          {20, {".GIF"}},
};

// The extension each slot from 2 on is filled from, in filling order.
constexpr std::string_view kFillFrom[] = {".exe", ".txt", ".bat", ".Mp3", ".Zip", ".Ini", ".Doc",
                                          ".Sys", ".Dll", ".Htm", ".Reg", ".Wav", ".Mid", ".Avi",
                                          ".Hlp", ".TTf", ".Jpg", ".Bmp", ".Gif"};

QIcon Bundled(const QString& name) {
  EnsureDorvResources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/dorv/png/%1_16.png").arg(name), QSize(16, 16));
  icon.addFile(QStringLiteral(":/dorv/png/%1_32.png").arg(name), QSize(32, 32));
  return icon;
}

// inherits also accepts types derived from those listed; types outside the list still count when
// their generic icon is the package one.
bool IsArchiveType(const QMimeType& mime) {
  static const char* const kArchives[] = {"application/zip",
                                          "application/x-archive",
                                          "application/x-tar",
                                          "application/gzip",
                                          "application/x-bzip",
                                          "application/x-xz",
                                          "application/vnd.rar",
                                          "application/x-rar",
                                          "application/x-7z-compressed",
                                          "application/x-cd-image",
                                          "application/x-compressed-tar",
                                          "application/x-lha",
                                          "application/x-arj",
                                          "application/x-cpio",
                                          "application/zstd"};
  for (const char* name : kArchives)
    if (mime.inherits(QString::fromLatin1(name))) return true;
  return mime.genericIconName() == QLatin1String("package-x-generic");
}

bool IsExecutableType(const QMimeType& mime) {
  return mime.inherits(QStringLiteral("application/x-executable")) ||
         mime.inherits(QStringLiteral("application/x-msdownload")) ||
         mime.inherits(QStringLiteral("application/x-ms-dos-executable")) ||
         mime.inherits(QStringLiteral("application/x-msdos-program")) ||
         mime.genericIconName() == QLatin1String("application-x-executable");
}

}  // namespace

// The comparison is exact after upper-casing: "song.mp3" gives ".MP3" and slot 5, while
// "photo.jpeg" gives ".JPEG", which is not listed, and so 0.
int FileTypeIndex(std::string_view fileName) {
  if (fileName.empty()) return 1;
  const std::string ext = UpperCaseAscii(ExtractFileExt(fileName));
  if (ext.empty()) return 0;
  for (const TSlotExtensions& s : kSlots)
    for (std::string_view e : s.extensions)
      if (!e.empty() && e == ext) return s.slot;
  return 0;
}

TkxImages::TkxImages() {
  // The bundled indexes must exist before the first ShellFileInfo call, since IconForMime and
  // ThemeOrBundled hand them out as fallbacks.
  genericFile_ = Bundle(QStringLiteral("type_file"));
  archive_ = Bundle(QStringLiteral("type_archive"));
  executable_ = Bundle(QStringLiteral("type_executable"));
  drive_ = Bundle(QStringLiteral("media_1"));
  closedFolder_ =
      ThemeOrBundled(QStringLiteral("folder"), QString(), Bundle(QStringLiteral("type_folder")));
  openFolder_ = ThemeOrBundled(QStringLiteral("folder-open"), QString(),
                               Bundle(QStringLiteral("type_folder_open")));
  FollowLocale();

  QString name;
  int index = 0;
  ShellFileInfo(QString(), sfkClosedFolder, false, false, name, index);
  cache_[1] = {name, index, index};
  // With the closed folder at index 4, for example, this is 5.
  folderImageIndex_ = index + 1;
  for (std::string_view ext : kFillFrom) {
    TFileInfo info;
    const QString path = QString::fromLatin1(ext.data(), static_cast<int>(ext.size()));
    // Both calls yield the same index, because ShellFileInfo ignores the size and each registry
    // entry serves both.
    ShellFileInfo(path, sfkFile, true, false, info.TypeName, info.LargeIcon);
    ShellFileInfo(path, sfkFile, false, false, info.TypeName, info.SmallIcon);
    // The type name is empty when the MIME database does not know the extension; ".Mp3" then
    // becomes "MP3 File".
    if (info.TypeName.isEmpty())
      info.TypeName =
          QString::fromStdString(UpperCaseAscii(ext.substr(1))) + QStringLiteral(" File");
    cache_[FileTypeIndex(ext)] = info;
  }
}

void TkxImages::FollowLocale() {
  // QMimeType::comment() speaks the language of QLocale's default, which the
  // language switch sets; the names kept since the start are read again in
  // the new language.
  const QString locale = QLocale().name();
  // This runs at each lookup, so the usual case ends after one string comparison. namesLocale_
  // starts empty, which lets the first call through.
  if (locale == namesLocale_) return;
  namesLocale_ = locale;
  folderTypeName_ = mimes_.mimeTypeForName(QStringLiteral("inode/directory")).comment();
  if (folderTypeName_.isEmpty()) folderTypeName_ = QStringLiteral("Folder");
  // The constructor's own call stops here with only the folder name set, as slot 1 gets its icon
  // index later.
  if (cache_[1].SmallIcon < 0) return;  // still being filled
  cache_[1].TypeName = folderTypeName_;
  for (std::string_view ext : kFillFrom) {
    const QString name =
        QStringLiteral("file") + QString::fromLatin1(ext.data(), static_cast<int>(ext.size()));
    const QMimeType mime = mimes_.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // Only the name is replaced. An extension the MIME database does not know keeps the name the
    // constructor gave it.
    if (mime.isValid() && !mime.isDefault()) cache_[FileTypeIndex(ext)].TypeName = mime.comment();
  }
}

int TkxImages::Bundle(const QString& name) {
  // The "bundled:" prefix keeps these keys apart from the "theme:" keys, so a theme icon of the
  // same name cannot take the place of a bundled picture.
  return registry_.Register(QStringLiteral("bundled:") + name, Bundled(name));
}

// Tries the specific theme name, then the generic one, and returns the bundled index when the
// theme has neither. That last result is not stored under the theme key, so the theme is asked
// again next time.
int TkxImages::ThemeOrBundled(const QString& themeName, const QString& genericName, int bundled) {
  for (const QString& name : {themeName, genericName}) {
    if (name.isEmpty()) continue;
    const QString key = QStringLiteral("theme:") + name;
    const int known = registry_.IndexOf(key);
    if (known >= 0) return known;
    if (QIcon::hasThemeIcon(name)) return registry_.Register(key, QIcon::fromTheme(name));
  }
  return bundled;
}

// Chooses the fallback picture, then lets the theme override it. The order of the tests decides
// for types that fit several: archives come before executables, and text comes last because many
// types inherit text/plain. An invalid or default type skips the theme and gets the generic file
// icon.
int TkxImages::IconForMime(const QMimeType& mime) {
  if (!mime.isValid() || mime.isDefault()) return genericFile_;
  int bundled = genericFile_;
  const QString name = mime.name();
  if (IsArchiveType(mime)) {
    bundled = archive_;
  } else if (IsExecutableType(mime)) {
    bundled = executable_;
  } else if (name.startsWith(QLatin1String("image/"))) {
    bundled = Bundle(QStringLiteral("type_image"));
  } else if (name.startsWith(QLatin1String("audio/"))) {
    bundled = Bundle(QStringLiteral("type_audio"));
  } else if (name.startsWith(QLatin1String("video/"))) {
    bundled = Bundle(QStringLiteral("type_video"));
  } else if (name.startsWith(QLatin1String("text/")) ||
             mime.inherits(QStringLiteral("text/plain"))) {
    bundled = Bundle(QStringLiteral("type_text"));
  }
  return ThemeOrBundled(mime.iconName(), mime.genericIconName(), bundled);
}

void TkxImages::ShellFileInfo(const QString& path, TShellFileKind kind, bool /*large*/,
                              bool askRealFile, QString& typeName, int& iconIndex) {
  FollowLocale();
  switch (kind) {
    case sfkOpenFolder:
      typeName = folderTypeName_;
      iconIndex = openFolder_;
      return;
    case sfkClosedFolder:
      typeName = folderTypeName_;
      iconIndex = closedFolder_;
      return;
    case sfkDrive: {
      const QStorageInfo volume(path);
      // When no valid volume is found for the path, the path itself serves as the name.
      typeName = volume.isValid() ? volume.displayName() : path;
      iconIndex = ThemeOrBundled(QStringLiteral("drive-harddisk"), QString(), drive_);
      return;
    }
    case sfkFile:
      break;
  }
  QMimeType mime;
  if (askRealFile) {
    // This branch may read the file's contents; the other one uses only the name and works for
    // files that do not exist.
    mime = mimes_.mimeTypeForFile(path);
  } else {
    // The MIME globs ("*.zip") want something before the extension, so a bare
    // extension such as ".Zip" is asked about as "file.Zip".
    QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1Char('.'))) name.prepend(QStringLiteral("file"));
    mime = mimes_.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  }
  iconIndex = IconForMime(mime);
  // An empty name tells the caller that the type is unknown, so that it can supply its own
  // wording.
  typeName = mime.isValid() && !mime.isDefault() ? mime.comment() : QString();
}

QIcon TkxImages::ShellFileIcon(const QString& path, TShellFileKind kind, bool large,
                               bool askRealFile) {
  QString typeName;
  int index = -1;
  ShellFileInfo(path, kind, large, askRealFile, typeName, index);
  return registry_.Icon(index);
}

// For example, "notes.txt" is answered from slot 3, "README" has no extension and gets the plain
// file name and generic icon, and an extension without a slot goes through ShellFileInfo. Only
// when that leaves the name empty is one built from the extension.
void TkxImages::FileTypeInfo(const std::string& fileName, bool large, QString& typeName,
                             int& iconIndex) {
  FollowLocale();
  const int slot = FileTypeIndex(fileName);
  if (slot > 0) {
    const TFileInfo& info = cache_[slot];
    typeName = info.TypeName;
    iconIndex = large ? info.LargeIcon : info.SmallIcon;
    return;
  }
  const std::string ext = ExtractFileExt(fileName);
  if (ext.empty()) {
    typeName = PlainFileTypeName();
    iconIndex = genericFile_;
    return;
  }
  ShellFileInfo(QString::fromStdString(ExtractFileName(fileName)), sfkFile, large, false, typeName,
                iconIndex);
  if (typeName.isEmpty()) typeName = UnknownTypeName(ext);
}

QString TkxImages::PlainFileTypeName() const { return MessageText(Messages, msg::SPlainFile); }

QString TkxImages::UnknownTypeName(const std::string& extension) const {
  // Drops the leading dot, so ".xyz" gives "XYZ". The test for empty is needed because substr(1)
  // on an empty string throws.
  return MessageText(Messages, msg::SExtensionFile,
                     {UpperCaseAscii(extension.substr(extension.empty() ? 0 : 1))});
}

}  // namespace dorv
