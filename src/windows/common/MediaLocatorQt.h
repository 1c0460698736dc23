// Finding the real media of a catalogued one, and asking for it while it is
// absent. The media explorer and the search window run the same loop:
//
//   while (!locator.IsMounted(mediaBase, media, root))
//     if (!locator.AskForMedia(parent, media)) return;  // the user gave up
#pragma once

#include <string>

#include "acquisition/kxDrives.h"

class QWidget;

namespace dorv {

class IDialogs;
class TFormImages;
class TkxMedia;
class TkxMediaBase;
class TLanguageManager;

class IMediaLocator {
 public:
  virtual ~IMediaLocator() = default;
  // True with rootPath set to the mount point when a volume with the media's
  // serial is mounted. mediaBase must point at the media's catalog.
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

}  // namespace dorv
