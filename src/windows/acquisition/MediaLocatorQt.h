// Finding the real media of a catalogued one, asking for it while it is
// absent. The media explorer and the search window open entries through
// LocateEntryAsking; where an entry lies on a mounted volume is decided by
// the engine's locator (acquisition/kxMediaLocator.h), so both windows find
// the same file for the same entry.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "engine/acquisition/kxDrives.h"
#include "engine/acquisition/kxMediaLocator.h"

class QWidget;

namespace dorv {

class IDialogs;
class TFormImages;
class TkxMedia;
class TkxMediaBase;
class TkxMessages;
class TLanguageManager;

class IMediaLocator {
 public:
  virtual ~IMediaLocator() = default;
  // True with rootPath set to the media's root on the volume (the mount
  // point, or the folder the media was taken from) when a volume with the
  // media's serial is mounted. mediaBase must point at the media's catalog.
  virtual bool IsMounted(TkxMediaBase& mediaBase, const TkxMedia& media, std::string& rootPath) = 0;
  // Asks the user to insert the media (modal). True to look again, false when
  // the user gave up.
  virtual bool AskForMedia(QWidget* parent, const TkxMedia& media) = 0;
};

// The program's locator: the mounted volumes under a root ("/" in the
// program), and the "Media Unavailable" dialog.
class TInsertMediaLocator final : public IMediaLocator {
 public:
  // All must outlive the locator.
  TInsertMediaLocator(IDialogs& dialogs, const TFormImages& images, TkxMediaBase& mediaBase,
                      TkxVolumeRoot root = {})
      : dialogs_(dialogs), images_(images), mediaBase_(mediaBase), root_(std::move(root)) {}
  bool IsMounted(TkxMediaBase& mediaBase, const TkxMedia& media, std::string& rootPath) override;
  bool AskForMedia(QWidget* parent, const TkxMedia& media) override;

  // Puts the dialog in the chosen language; null leaves it in English.
  const TLanguageManager* Languages = nullptr;

 private:
  IDialogs& dialogs_;
  const TFormImages& images_;
  TkxMediaBase& mediaBase_;
  TkxVolumeRoot root_;
};

// Asks for the media until the locator finds it mounted; false when the user
// gave up. Then location tells where the entry (a catalog path, see
// kxMediaLocator.h) is on the volume: Found or Changed.
bool LocateEntryAsking(IMediaLocator& locator, QWidget* parent, TkxMediaBase& mediaBase,
                       const TkxMedia& media, std::string_view entryPath, TkxEntryKind kind,
                       TkxEntryLocation& location);

// A real path as a window text and for QUrl::fromLocalFile: the file
// system's bytes through the local file-name encoding, so the text names the
// same file again.
QString LocalPathText(const std::string& path);

// The error box for an entry that is no longer where it was catalogued.
// messages: the chosen language's texts; null shows English.
void ShowMediaChanged(IDialogs& dialogs, QWidget* parent, const QString& title,
                      const std::string& path, const TkxMessages* messages = nullptr);

// Opens a located entry with the desktop's program: a Found entry itself
// (telling the user when no program takes it, OpenFailedQt.h); an entry
// inside an archive is told as such and the archive opened instead; a
// Changed one gets ShowMediaChanged. Nothing for NotMounted.
void OpenLocatedEntry(IDialogs& dialogs, QWidget* parent, const QString& title,
                      const TkxEntryLocation& at, const TkxMessages* messages);

}  // namespace dorv
