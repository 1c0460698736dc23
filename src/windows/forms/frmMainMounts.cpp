// The main window's part in noticing disks: each volume mounted while the
// program runs is looked up in the catalogs and told of in the mount bar
// and on the desktop, with what the user can do with it.
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTableView>
#include <QUrl>
#include <ctime>
#include <exception>
#include <memory>
#include <stop_token>

#include "engine/acquisition/kxScanProgress.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxPaths.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxTextOrder.h"
#include "engine/update/kxMediaUpdate.h"
#include "engine/watch/kxKnownMediaUpdate.h"
#include "engine/watch/kxKnownMedias.h"
#include "engine/watch/kxUpdateLog.h"
#include "windows/common/BackgroundJobsQt.h"
#include "windows/common/DesktopNotifierQt.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/MountWatchQt.h"
#include "windows/common/OpenFailedQt.h"
#include "windows/common/TextQt.h"
#include "windows/forms/MediaListModelQt.h"
#include "windows/forms/MountBarQt.h"
#include "windows/forms/frmMain.h"

namespace dorv {

namespace {

// The key a volume is remembered by: its UUID, else its serial.
std::string VolumeKey(const TkxVolume& volume) {
  // IsIgnored and Ignore both go through this key, so changing how it is chosen would make volumes
  // ignored earlier appear again.
  return volume.Uuid.empty() ? volume.Serial : volume.Uuid;
}

// The setting is one string of keys joined by ";". Splitting it first compares whole keys, so a
// key that is merely part of a longer one does not match.
bool IsIgnored(const TkxSettings& settings, const TkxVolume& volume) {
  const QStringList keys = FromCatalogText(settings.IgnoredVolumes).split(QLatin1Char(';'));
  return keys.contains(FromCatalogText(VolumeKey(volume)));
}

void Ignore(TkxSettings& settings, const TkxVolume& volume) {
  // A key already in the list is not added twice. Ignoring A and then B gives "A;B", with no
  // separator at the start.
  if (IsIgnored(settings, volume)) return;
  if (!settings.IgnoredVolumes.empty()) settings.IgnoredVolumes += ';';
  settings.IgnoredVolumes += VolumeKey(volume);
}

// "today", "12 days ago", "3 months ago", "2 years ago" for a date of the
// catalog (days since 1899-12-30).
QString AgoText(const TkxMessages& messages, double date) {
  const QDateTime now = QDateTime::currentDateTime();
  // Both sides are day counts with the time of day as a fraction: 86400000 is the milliseconds in
  // a day, so noon adds 0.5.
  const double today = double(QDate(1899, 12, 30).daysTo(now.date())) +
                       double(now.time().msecsSinceStartOfDay()) / 86400000.0;
  // Counts full 24-hour spans, not calendar dates: from 45000.75 to 45002.25 is 1.5 days, cut to
  // 1. A date in the future, as after a clock change, counts as 0.
  const int days = std::max(0, int(today - date));
  auto text = [&](std::string_view name, int n) {
    return FromCatalogText(FormatMessageText(messages.Text(name), {std::to_string(n)}));
  };
  if (days < 1) return FromCatalogText(messages.Text(msg::SAgoToday));
  // The limits keep the plural texts from getting a 1 for months and years: 62 / 30 is 2 months
  // and 730 / 365 is 2 years, while 31 to 61 days and 365 to 729 days have singular texts of their
  // own. The longest month text is 364 / 30, "12 months".
  if (days < 31) return text(msg::SAgoDays, days);
  if (days < 62) return FromCatalogText(messages.Text(msg::SAgoMonth));
  if (days < 365) return text(msg::SAgoMonths, days / 30);
  if (days < 730) return FromCatalogText(messages.Text(msg::SAgoYear));
  return text(msg::SAgoYears, days / 365);
}

// "USB stick", "Removable Disk", ... in the chosen language.
QString VolumeKindText(const TkxMessages& messages, const TkxVolume& volume) {
  // Tested before the list of kinds, because a removable USB volume has a text of its own whatever
  // its Kind.
  if (volume.Usb && volume.Removable) return FromCatalogText(messages.Text(msg::SMountUsbStick));
  const QStringList kinds =
      FromCatalogText(messages.Text(msg::SDriveKinds)).split(QLatin1Char('|'));
  // The numeric value of Kind is the position in the "|" separated message, so the order of the
  // enum and of every translation must agree. A code beyond the list gives an empty text.
  const int code = int(volume.Kind);
  return code >= 0 && code < kinds.size() ? kinds[code] : QString();
}

// The last name of a catalog path ("Home" of "Catalogs\\Home").
std::string CatalogName(const std::string& catalogPath) {
  const size_t slash = catalogPath.rfind('\\');
  return slash == std::string::npos ? catalogPath : catalogPath.substr(slash + 1);
}

// An update's progress that only asks whether the job was stopped.
class TStopProgress final : public IkxScanProgress {
 public:
  // The token shares its state with whoever started the job, so a stop requested on another thread
  // is seen at the next CancelRequested.
  explicit TStopProgress(std::stop_token stop) : stop_(std::move(stop)) {}
  void ShowProgress(const TkxScanLabels&) override {}
  bool CancelRequested() override { return stop_.stop_requested(); }
  // A stop request cannot be taken back, so there is nothing to clear.
  void ClearCancel() override {}
  // Nobody can be asked from a background job, so a cancel is confirmed at once.
  bool ConfirmCancel(const std::string&) override { return true; }

 private:
  std::stop_token stop_;
};

// A volume without a label is named by its mount point.
QString VolumeName(const TkxVolume& volume) {
  return FromCatalogText(volume.Label.empty() ? volume.MountPoint : volume.Label);
}

}  // namespace

void TFormMain::WatchMounts(TMountWatchQt& watch, IDesktopNotifier* notifier) {
  // May be null, which is why each use tests it first. Only the pointer is kept, so the notifier
  // must live as long as the window may use it.
  notifier_ = notifier;
  connect(&watch, &TMountWatchQt::Changed, this, &TFormMain::VolumesChanged);
  // The handlers capture this window and run when the user picks a button in the bar; each gets
  // the notice it belongs to, with the volume and media stored there by VolumesChanged or
  // UpdateInBackground.
  MountBar->OnIgnore = [this](const TMountNotice& notice) {
    Ignore(context_.Settings, notice.Volume);
  };
  MountBar->OnShowChanges = [this](const TMountNotice& notice) {
    OpenUrlOrTell(dialogs_, this, QUrl::fromLocalFile(FromCatalogText(notice.ChangesFile)),
                  &context_.Messages);
  };
  MountBar->OnUpdate = [this](const TMountNotice& notice) {
    // The action works on the selected media, so the media must be selected first. If its catalog
    // or its row is no longer found, nothing runs, rather than the action hitting another media.
    if (SelectKnownMedia(notice.Media.CatalogPath, notice.Media.Record.Name))
      Execute(acUpdateMedia, &TFormMain::acUpdateMediaExecute);
  };
  MountBar->OnExplore = [this](const TMountNotice& notice) {
    if (SelectKnownMedia(notice.Media.CatalogPath, notice.Media.Record.Name))
      Execute(acExploreMedia, &TFormMain::acExploreMediaExecute);
  };
  MountBar->OnAdd = [this](const TMountNotice& notice) {
    // The cast gives null both when nothing is selected and when the selected node is not a
    // catalog that holds medias, so both cases end in the message.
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
    // The loaded medias are dropped before the list is refreshed, so that the new one is read. The
    // count then tells whether the dialog added anything: 3 before and 4 after returns true, a
    // cancelled dialog leaves 3 and returns false.
    catalog->ClearMedias();
    RefreshMediaList();
    return catalog->GetMediaCount() > before;
  };
}

void TFormMain::VolumesChanged(const TkxMountChanges& changes) {
  // Unmounted volumes go first: if a mount point is in both lists, the notice added for the new
  // volume would otherwise be removed along with the old one.
  for (const TkxVolume& volume : changes.Unmounted) MountBar->Forget(volume.MountPoint);
  const TkxMessages& messages = context_.Messages;
  auto text = [&](std::string_view name) { return FromCatalogText(messages.Text(name)); };
  // In the language chosen now.
  MountBar->SetTexts({text(msg::SMountUpdate), text(msg::SMountExplore), text(msg::SMountAdd),
                      text(msg::SMountIgnore), text(msg::SMountShowChanges), text(msg::SClose)});
  // A media base of its own: the program's follows the windows' selection.
  TkxMediaBase mediaBase;
  for (const TkxVolume& volume : changes.Mounted) {
    // Declared outside the try because the loops below use it. One found media may bring one
    // notice, an update job, or neither when the volume is ignored.
    TkxKnownMediasFound found;
    try {
      found = FindKnownMedias(program_.CatalogsRoot(), mediaBase, &volume, Volumes);
    } catch (const std::exception&) {
      // A catalog that cannot be read now is told when the user opens it.
    }
    // The medias the user asked to keep current are updated unasked, also
    // on a volume whose notices are ignored.
    for (const TkxKnownMedia& media : found.Medias) {
      if (media.AutoUpdate) UpdateInBackground(media, volume);
    }
    if (IsIgnored(context_.Settings, volume)) continue;
    const QString kind = VolumeKindText(messages, volume);
    for (const TkxKnownMedia& media : found.Medias) {
      // An automatically updated media gets its notice from UpdateInBackground when the job ends,
      // so announcing it here would tell of it twice.
      if (media.AutoUpdate) continue;
      TMountNotice notice;
      notice.Kind = TMountNotice::Known;
      notice.Media = media;
      notice.Volume = volume;
      // The arguments fill the message by position: kind, volume, media, catalog, age. A change of
      // order has to be made in every translation too.
      notice.Text = FromCatalogText(
          FormatMessageText(messages.Text(msg::SMountKnown),
                            {ToCatalogText(kind), ToCatalogText(VolumeName(volume)),
                             media.Record.Name, CatalogName(media.CatalogPath),
                             ToCatalogText(AgoText(messages, media.Record.DateAdded))}));
      // Has to come before the move on the next line, which may leave the notice's text empty.
      if (notifier_) notifier_->Notify(QStringLiteral("Dorv"), notice.Text);
      MountBar->Add(std::move(notice));
    }
    // The "new volume" notice is only for volumes without a found media. A volume whose medias are
    // all updated automatically also stops here.
    if (!found.Medias.empty()) continue;
    TMountNotice notice;
    notice.Volume = volume;
    const int64_t total = DriveTotalBytes(volume.MountPoint);
    notice.Text = FromCatalogText(
        FormatMessageText(messages.Text(msg::SMountNew),
                          {ToCatalogText(VolumeName(volume)), ToCatalogText(ByteSizeText(total))}));
    if (notifier_) notifier_->Notify(QStringLiteral("Dorv"), notice.Text);
    MountBar->Add(std::move(notice));
  }
}

void TFormMain::UpdateInBackground(const TkxKnownMedia& media, const TkxVolume& volume) {
  // Created with the first automatic update and then shared by all later ones.
  if (autoUpdates_ == nullptr) autoUpdates_ = new TBackgroundJobs(this);
  struct TOutcome {
    // Three outcomes come out of these fields: Error set means the update failed, Updated means it
    // ran, and neither means it was left alone and no notice is shown.
    bool Updated = false;  // false: left alone, another updater came first
    TkxChangeTotals Totals;
    std::string ChangesFile, Error;
  };
  // The job works on engine objects of its own; the plug-ins only list.
  autoUpdates_->Run(
      [media, plugins = &program_.Plugins(), root = Volumes,
       dataDir = context_.Paths.DataDir()](std::stop_token stop) {
        // This part runs in the background, so it must not touch widgets or the window's members.
        // What it needs was copied into the capture, since the caller's media and volume are gone
        // when its loop moves on; the plug-ins are held by pointer only, so program_ must outlive
        // the job.
        TOutcome out;
        try {
          TkxCatalogBase catalogBase(*plugins);
          TkxMediaBase mediaBase;
          TkxMediaUpdater updater(catalogBase, mediaBase, *plugins);
          TStopProgress progress(stop);
          const auto result = UpdateKnownMedia(updater, mediaBase, media, &progress, root);
          // No result means there was nothing for this job to do, and the untouched outcome makes
          // the callback below return silently.
          if (!result) return out;
          out.Updated = true;
          out.Totals = result->Comparison.Totals;
          // The log is kept only when the update was written and changed something. Otherwise
          // ChangesFile stays empty and the notice has no file of changes to open.
          if (result->Written && out.Totals.All() > 0) {
            out.ChangesFile =
                KeepUpdateLog(dataDir, media.CatalogPath, *result, std::time(nullptr));
          }
        } catch (const std::exception& e) {
          // The failure travels as text in the outcome, so that the callback can tell it in a
          // notice instead of the exception leaving the job.
          out.Error = e.what();
        }
        return out;
      },
      [this, media, volume](const TOutcome& out) {
        // This callback fills the mount bar and the media list, so it has to run on the main
        // thread.
        if (!out.Updated && out.Error.empty()) return;
        const TkxMessages& messages = context_.Messages;
        TMountNotice notice;
        notice.Kind = TMountNotice::Updated;
        notice.Media = media;
        notice.Volume = volume;
        notice.ChangesFile = out.ChangesFile;
        const std::string catalog = CatalogName(media.CatalogPath);
        if (!out.Error.empty()) {
          notice.Text = FromCatalogText(FormatMessageText(messages.Text(msg::SMountUpdateFailed),
                                                          {media.Record.Name, catalog, out.Error}));
        } else {
          // Added and removed count files and folders together, changed counts files alone: 3 new
          // files in 1 new folder are told as 4 added.
          const TkxChangeTotals& t = out.Totals;
          notice.Text = FromCatalogText(FormatMessageText(
              messages.Text(msg::SMountUpdated),
              {media.Record.Name, catalog, std::to_string(t.FilesAdded + t.FoldersAdded),
               std::to_string(t.FilesRemoved + t.FoldersRemoved), std::to_string(t.FilesChanged)}));
          // The list shows the media as it now is.
          if (TkxCatalog* node = SelectedCatalog(false)) {
            // The user may have moved to another catalog while the job ran. Only when the updated
            // catalog is still the selected one are its medias dropped and read again; another
            // catalog's list is left as it is.
            if (auto* shown = dynamic_cast<TkxCatCatalog*>(node);
                shown != nullptr && SameTextAscii(shown->GetPathName(), media.CatalogPath)) {
              shown->ClearMedias();
              RefreshMediaList();
            }
          }
        }
        if (notifier_) notifier_->Notify(QStringLiteral("Dorv"), notice.Text);
        MountBar->Add(std::move(notice));
      });
}

bool TFormMain::SelectKnownMedia(const std::string& catalogPath, const std::string& mediaName) {
  // Selecting may fail, for instance when the catalog was removed after the notice appeared. The
  // path of the node then selected is compared with the wanted one, so that a media of the same
  // name in another catalog is not taken.
  SelectCatalogByPathName(catalogPath);
  TkxCatalog* node = SelectedCatalog(false);
  if (node == nullptr || !SameTextAscii(node->GetPathName(), catalogPath)) return false;
  // Searches the rows of the list, so the media must be shown there to be found; the name has to
  // match exactly. Returning false tells the caller not to run its action.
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
