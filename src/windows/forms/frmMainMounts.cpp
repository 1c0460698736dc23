// The main window's part in noticing disks: each volume mounted while the
// program runs is looked up in the catalogs and told of in the mount bar
// and on the desktop, with what the user can do with it.
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTableView>
#include <exception>
#include <memory>

#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxTextOrder.h"
#include "engine/watch/kxKnownMedias.h"
#include "windows/common/DesktopNotifierQt.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/MountWatchQt.h"
#include "windows/common/TextQt.h"
#include "windows/forms/MediaListModelQt.h"
#include "windows/forms/MountBarQt.h"
#include "windows/forms/frmMain.h"

namespace dorv {

namespace {

// The key a volume is remembered by: its UUID, else its serial.
std::string VolumeKey(const TkxVolume& volume) {
  return volume.Uuid.empty() ? volume.Serial : volume.Uuid;
}

bool IsIgnored(const TkxSettings& settings, const TkxVolume& volume) {
  const QStringList keys = FromCatalogText(settings.IgnoredVolumes).split(QLatin1Char(';'));
  return keys.contains(FromCatalogText(VolumeKey(volume)));
}

void Ignore(TkxSettings& settings, const TkxVolume& volume) {
  if (IsIgnored(settings, volume)) return;
  if (!settings.IgnoredVolumes.empty()) settings.IgnoredVolumes += ';';
  settings.IgnoredVolumes += VolumeKey(volume);
}

// "today", "12 days ago", "3 months ago", "2 years ago" for a date of the
// catalog (days since 1899-12-30).
QString AgoText(const TkxMessages& messages, double date) {
  const QDateTime now = QDateTime::currentDateTime();
  const double today = double(QDate(1899, 12, 30).daysTo(now.date())) +
                       double(now.time().msecsSinceStartOfDay()) / 86400000.0;
  const int days = std::max(0, int(today - date));
  auto text = [&](std::string_view name, int n) {
    return FromCatalogText(FormatMessageText(messages.Text(name), {std::to_string(n)}));
  };
  if (days < 1) return FromCatalogText(messages.Text(msg::SAgoToday));
  if (days < 31) return text(msg::SAgoDays, days);
  if (days < 62) return FromCatalogText(messages.Text(msg::SAgoMonth));
  if (days < 365) return text(msg::SAgoMonths, days / 30);
  if (days < 730) return FromCatalogText(messages.Text(msg::SAgoYear));
  return text(msg::SAgoYears, days / 365);
}

// "USB stick", "Removable Disk", ... in the chosen language.
QString VolumeKindText(const TkxMessages& messages, const TkxVolume& volume) {
  if (volume.Usb && volume.Removable) return FromCatalogText(messages.Text(msg::SMountUsbStick));
  const QStringList kinds =
      FromCatalogText(messages.Text(msg::SDriveKinds)).split(QLatin1Char('|'));
  const int code = int(volume.Kind);
  return code >= 0 && code < kinds.size() ? kinds[code] : QString();
}

QString VolumeName(const TkxVolume& volume) {
  return FromCatalogText(volume.Label.empty() ? volume.MountPoint : volume.Label);
}

}  // namespace

void TFormMain::WatchMounts(TMountWatchQt& watch, IDesktopNotifier* notifier) {
  notifier_ = notifier;
  connect(&watch, &TMountWatchQt::Changed, this, &TFormMain::VolumesChanged);
  MountBar->OnIgnore = [this](const TMountNotice& notice) {
    Ignore(context_.Settings, notice.Volume);
  };
  MountBar->OnUpdate = [this](const TMountNotice& notice) {
    if (SelectKnownMedia(notice.Media.CatalogPath, notice.Media.Record.Name))
      Execute(acUpdateMedia, &TFormMain::acUpdateMediaExecute);
  };
  MountBar->OnExplore = [this](const TMountNotice& notice) {
    if (SelectKnownMedia(notice.Media.CatalogPath, notice.Media.Record.Name))
      Execute(acExploreMedia, &TFormMain::acExploreMediaExecute);
  };
  MountBar->OnAdd = [this](const TMountNotice& notice) {
    auto* catalog = dynamic_cast<TkxCatCatalog*>(SelectedCatalog(false));
    if (catalog == nullptr) {
      dialogs_.Information(this, windowTitle(),
                           FromCatalogText(context_.Messages.Text(msg::SMountPickCatalog)));
      return false;
    }
    const int before = catalog->GetMediaCount();
    // The add dialog starts on the volume last chosen.
    context_.Settings.LastDrive = notice.Volume.MountPoint;
    OpenAddMedia(*catalog);
    catalog->ClearMedias();
    RefreshMediaList();
    return catalog->GetMediaCount() > before;
  };
}

void TFormMain::VolumesChanged(const TkxMountChanges& changes) {
  for (const TkxVolume& volume : changes.Unmounted) MountBar->Forget(volume.MountPoint);
  const TkxMessages& messages = context_.Messages;
  // In the language chosen now.
  MountBar->SetTexts(FromCatalogText(messages.Text(msg::SMountUpdate)),
                     FromCatalogText(messages.Text(msg::SMountExplore)),
                     FromCatalogText(messages.Text(msg::SMountAdd)),
                     FromCatalogText(messages.Text(msg::SMountIgnore)));
  // A media base of its own: the program's follows the windows' selection.
  TkxMediaBase mediaBase;
  for (const TkxVolume& volume : changes.Mounted) {
    if (IsIgnored(context_.Settings, volume)) continue;
    TkxKnownMediasFound found;
    try {
      found = FindKnownMedias(program_.CatalogsRoot(), mediaBase, &volume, Volumes);
    } catch (const std::exception&) {
      // A catalog that cannot be read now is told when the user opens it.
    }
    const QString kind = VolumeKindText(messages, volume);
    for (const TkxKnownMedia& media : found.Medias) {
      TMountNotice notice;
      notice.Known = true;
      notice.Media = media;
      notice.Volume = volume;
      std::string catalog = media.CatalogPath;
      const size_t slash = catalog.rfind('\\');
      if (slash != std::string::npos) catalog.erase(0, slash + 1);
      notice.Text = FromCatalogText(FormatMessageText(
          messages.Text(msg::SMountKnown),
          {ToCatalogText(kind), ToCatalogText(VolumeName(volume)), media.Record.Name, catalog,
           ToCatalogText(AgoText(messages, media.Record.DateAdded))}));
      if (notifier_) notifier_->Notify(QStringLiteral("Dorv"), notice.Text);
      MountBar->Add(std::move(notice));
    }
    if (!found.Medias.empty()) continue;
    TMountNotice notice;
    notice.Volume = volume;
    const int64_t total = DriveTotalBytes(volume.MountPoint);
    notice.Text = FromCatalogText(FormatMessageText(
        messages.Text(msg::SMountNew), {ToCatalogText(VolumeName(volume)), FormatByteSize(total)}));
    if (notifier_) notifier_->Notify(QStringLiteral("Dorv"), notice.Text);
    MountBar->Add(std::move(notice));
  }
}

bool TFormMain::SelectKnownMedia(const std::string& catalogPath, const std::string& mediaName) {
  SelectCatalogByPathName(catalogPath);
  TkxCatalog* node = SelectedCatalog(false);
  if (node == nullptr || !SameTextAscii(node->GetPathName(), catalogPath)) return false;
  for (int row = 0; row < MediaList->rowCount(); ++row) {
    const TkxMedia* media = MediaList->MediaAt(row);
    if (media != nullptr && media->Name == mediaName) {
      lvMedias->selectRow(row);
      return true;
    }
  }
  return false;
}

}  // namespace dorv
