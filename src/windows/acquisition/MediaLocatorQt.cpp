/*
 * Finds the volume of a catalogued media, asks the user for it while it is absent, and opens the
 * entry found there. LocateEntryAsking alternates between the locator's IsMounted and AskForMedia
 * until one finds the root or the other gives up. OpenLocatedEntry then acts on the state of the
 * resulting location.
 */
#include "windows/acquisition/MediaLocatorQt.h"

#include <QFile>
#include <QUrl>

#include "engine/settings/kxMessages.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxMediaBase.h"
#include "windows/acquisition/frmInsertMedia.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/MountWatchQt.h"
#include "windows/common/OpenFailedQt.h"
#include "windows/common/TextQt.h"
#include "windows/settings/LanguageQt.h"

namespace dorv {

bool TInsertMediaLocator::IsMounted(TkxMediaBase& mediaBase, const TkxMedia& media,
                                    std::string& rootPath) {
  // The empty entry path asks for the media's own folder, so the answer depends on the volume and
  // not on a file in it. The record is read again by the media's index.
  const TkxEntryLocation at =
      LocateCatalogEntry(RemoveFileExt(mediaBase.DatFileName()), mediaBase.ReadRecord(media.Index),
                         {}, TkxEntryKind::Folder, root_);
  rootPath = at.MediaRoot;
  return at.State != TkxEntryState::NotMounted;
}

bool TInsertMediaLocator::AskForMedia(QWidget* parent, const TkxMedia& media) {
  TFormInsertMedia form(dialogs_, images_, mediaBase_, parent);
  if (Languages) Languages->Translate(form, QStringLiteral("TFormInsertMedia"));
  // The prompt goes on by itself once the volume is there: the user who
  // plugged the disk in need not also press Retry.
  if (TMountWatchQt* watch = TMountWatchQt::Instance()) {
    // The form is the connection's context, so the connection ends with it; the lambda's
    // references to the form and the media are not used after this call.
    QObject::connect(watch, &TMountWatchQt::Changed, &form,
                     [this, &form, &media](const TkxMountChanges& changes) {
                       std::string root;
                       // A change that only removes volumes cannot bring the media, and a form not
                       // on screen must not be accepted.
                       if (changes.Mounted.empty() || !form.isVisible()) return;
                       try {
                         if (IsMounted(mediaBase_, media, root)) form.accept();
                       } catch (const std::exception&) {
                         // Retry by hand reports it.
                       }
                     });
  }
  return form.AskForMedia(media.Index);
}

bool LocateEntryAsking(IMediaLocator& locator, QWidget* parent, TkxMediaBase& mediaBase,
                       const TkxMedia& media, std::string_view entryPath, TkxEntryKind kind,
                       TkxEntryLocation& location) {
  std::string root;
  // An accepted prompt is no proof that the media is there, so the volumes are searched again
  // after each one; root is filled by the search that ends the loop.
  while (!locator.IsMounted(mediaBase, media, root)) {
    if (!locator.AskForMedia(parent, media)) return false;
  }
  location = LocateEntryOnVolume(root, entryPath, kind);
  return true;
}

QString LocalPathText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

void ShowMediaChanged(IDialogs& dialogs, QWidget* parent, const QString& title,
                      const std::string& path, const TkxMessages* messages) {
  dialogs.Error(
      parent, title,
      MessageText(messages, msg::SMediaChanged) + QLatin1Char('\n') + LocalPathText(path));
}

void OpenLocatedEntry(IDialogs& dialogs, QWidget* parent, const QString& title,
                      const TkxEntryLocation& at, const TkxMessages* messages) {
  switch (at.State) {
    case TkxEntryState::Found:
      OpenUrlOrTell(dialogs, parent, QUrl::fromLocalFile(LocalPathText(at.RealPath)), messages);
      break;
    case TkxEntryState::InArchive:
      // The paths are the file system's bytes, decoded as paths are; marks
      // stand for them so that a name holding "%1:s" stays as it is.
      dialogs.Information(parent, title,
                          MessageText(messages, msg::SInsideArchive, {"\x01", "\x02"})
                              .replace(QLatin1Char('\x01'), LocalPathText(at.InnerPath))
                              .replace(QLatin1Char('\x02'), LocalPathText(at.RealPath)));
      // The desktop gets the archive's own path, since the inner path names nothing on the disk.
      OpenUrlOrTell(dialogs, parent, QUrl::fromLocalFile(LocalPathText(at.RealPath)), messages);
      break;
    case TkxEntryState::Changed:
      ShowMediaChanged(dialogs, parent, title, at.RealPath, messages);
      break;
    case TkxEntryState::NotMounted:
      break;
  }
}

}  // namespace dorv
