#include "windows/acquisition/MediaLocatorQt.h"

#include <QFile>

#include "engine/store/kxCatalogs.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxMediaBase.h"
#include "windows/acquisition/frmInsertMedia.h"
#include "windows/common/DialogsQt.h"
#include "windows/settings/LanguageQt.h"

namespace dorv {

bool TInsertMediaLocator::IsMounted(TkxMediaBase& mediaBase, const TkxMedia& media,
                                    std::string& rootPath) {
  const TkxEntryLocation at =
      LocateCatalogEntry(RemoveFileExt(mediaBase.DatFileName()), mediaBase.ReadRecord(media.Index),
                         {}, TkxEntryKind::Folder, root_);
  rootPath = at.MediaRoot;
  return at.State != TkxEntryState::NotMounted;
}

bool TInsertMediaLocator::AskForMedia(QWidget* parent, const TkxMedia& media) {
  TFormInsertMedia form(dialogs_, images_, mediaBase_, parent);
  if (Languages) Languages->Translate(form, QStringLiteral("TFormInsertMedia"));
  return form.AskForMedia(media.Index);
}

bool LocateEntryAsking(IMediaLocator& locator, QWidget* parent, TkxMediaBase& mediaBase,
                       const TkxMedia& media, std::string_view entryPath, TkxEntryKind kind,
                       TkxEntryLocation& location) {
  std::string root;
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
                      const std::string& path) {
  dialogs.Error(parent, title,
                QStringLiteral("The media has changed since last catalog. \n"
                               "Cannot find path: \n") +
                    LocalPathText(path));
}

}  // namespace dorv
