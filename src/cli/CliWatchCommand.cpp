// dorv-cli watch and update-mounted: tell which volumes come and go, and
// catalogue again the medias found on them.
//
// Each event is one line on stdout, flushed at once so that a pipe or a log
// sees it when it happens: fields separated by tabs, the event's name first
//   known     CATALOG  MEDIA  MOUNTPOINT
//   updated   CATALOG  MEDIA  added N  removed N  changed N
//   new       MOUNTPOINT  LABEL  SERIAL
//   unmounted MOUNTPOINT  LABEL  SERIAL
//   failed    CATALOG  MEDIA  REASON      (MEDIA empty when a catalog could not be read)
// or, with --json, one object a line with "event" and the same fields
// (catalog, media, mount_point, label, serial, added, removed, changed,
// reason). Added and removed count files and folders; changed counts files.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "cli/CliCommands.h"
#include "engine/export/kxJsonLine.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxNames.h"
#include "engine/update/kxMediaUpdate.h"
#include "engine/watch/kxKnownMediaUpdate.h"
#include "engine/watch/kxKnownMedias.h"
#include "engine/watch/kxMountWatch.h"
#include "engine/watch/kxUpdateLog.h"

namespace dorv::cli {

namespace {

std::string Field(std::string_view stored) {
  std::string text = NameToUtf8(stored);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

// Ctrl-C or SIGTERM stops a walk under way: its catalog stays as it was.
class WatchProgress final : public IkxScanProgress {
 public:
  void ShowProgress(const TkxScanLabels&) override {}
  bool CancelRequested() override { return Interrupted(); }
  void ClearCancel() override {}
  bool ConfirmCancel(const std::string&) override { return true; }
};

class EventPrinter {
 public:
  EventPrinter(std::FILE* out, bool json) : out_(out), json_(json) {}

  void Known(const TkxKnownMedia& m) {
    if (json_) {
      Put(Media(TkxJsonLine().Text("event", "known"), m).Text("mount_point", m.MountPoint));
    } else {
      Put({"known", Field(m.CatalogPath), Field(m.Record.Name), m.MountPoint});
    }
  }
  void Updated(const TkxKnownMedia& m, const TkxChangeTotals& t) {
    const int64_t added = t.FilesAdded + t.FoldersAdded,
                  removed = t.FilesRemoved + t.FoldersRemoved;
    if (json_) {
      Put(Media(TkxJsonLine().Text("event", "updated"), m)
              .Number("added", added)
              .Number("removed", removed)
              .Number("changed", t.FilesChanged));
    } else {
      Put({"updated", Field(m.CatalogPath), Field(m.Record.Name), "added " + std::to_string(added),
           "removed " + std::to_string(removed), "changed " + std::to_string(t.FilesChanged)});
    }
  }
  // Where an update's change list was kept (kxUpdateLog.h).
  void Kept(const TkxKnownMedia& m, const std::string& file) {
    if (json_) {
      Put(Media(TkxJsonLine().Text("event", "changes"), m).Text("file", file));
    } else {
      Put({"changes", Field(m.CatalogPath), Field(m.Record.Name), file});
    }
  }
  void Volume(const char* event, const TkxVolume& v) {
    if (json_) {
      Put(TkxJsonLine()
              .Text("event", event)
              .Text("mount_point", v.MountPoint)
              .Text("label", Field(v.Label))
              .Text("serial", v.Serial));
    } else {
      Put({event, v.MountPoint, Field(v.Label), v.Serial});
    }
  }
  void Failed(const std::string& catalog, const std::string& media, const std::string& reason) {
    if (json_) {
      Put(TkxJsonLine()
              .Text("event", "failed")
              .Text("catalog", Field(catalog))
              .Text("media", Field(media))
              .Text("reason", Field(reason)));
    } else {
      Put({"failed", Field(catalog), Field(media), Field(reason)});
    }
  }

 private:
  static TkxJsonLine& Media(TkxJsonLine& line, const TkxKnownMedia& m) {
    return line.Text("catalog", Field(m.CatalogPath)).Text("media", Field(m.Record.Name));
  }
  void Put(TkxJsonLine& line) { Write(line.Finish()); }
  void Put(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + f;
    Write(line + '\n');
  }
  void Write(const std::string& line) {
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
  }
  std::FILE* out_;
  bool json_;
};

// The catalog or folder NODE names, the tree read again from the disk.
TkxCatalog& FindNode(CliContext& context) {
  const std::string path =
      NormalizeCatalogPath(context.Options().args.empty() ? "" : context.Arg(0));
  TkxCatFolder& root = context.Program().CatalogsRoot();
  root.LoadCatalogFromDisk();
  TkxCatalog* node = root.FindByPathName(path);
  if (node == nullptr) throw EkxError("Catalog not found: " + path);
  return *node;
}

// The outcome of one media's update, told as an event; false when it failed.
bool UpdateOne(CliContext& context, EventPrinter& events, const TkxKnownMedia& media) {
  TkxProgram& program = context.Program();
  TkxMediaUpdater updater(program.CatalogBase(), program.MediaBase(), program.Plugins());
  WatchProgress progress;
  try {
    const auto result =
        UpdateKnownMedia(updater, program.MediaBase(), media, &progress, context.Volumes());
    if (!result) return true;
    events.Updated(media, result->Comparison.Totals);
    if (result->Written && result->Comparison.Totals.All() > 0) {
      try {
        events.Kept(media, KeepUpdateLog(context.DataDir(), media.CatalogPath, *result,
                                         std::time(nullptr)));
      } catch (const std::exception& e) {
        events.Failed(media.CatalogPath, media.Record.Name,
                      std::string("updated, but its change list was not kept: ") + e.what());
      }
    }
    return true;
  } catch (const ECancelUpdate&) {
    events.Failed(media.CatalogPath, media.Record.Name, "stopped; the catalog was not changed");
    return false;
  } catch (const ELockWaitCancelled&) {
    events.Failed(media.CatalogPath, media.Record.Name, "stopped; the catalog was not changed");
    return false;
  } catch (const std::exception& e) {
    events.Failed(media.CatalogPath, media.Record.Name, e.what());
    return false;
  }
}

// The watch a signal stops; set while RunWatch waits.
std::atomic<const TkxMountWatch*> stoppingWatch{nullptr};
volatile sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
  stopSignal = signal;
  RequestInterrupt();
  if (const TkxMountWatch* watch = stoppingWatch.load()) watch->Stop();
}

// While it lives, SIGINT and SIGTERM stop the watch instead of ending the process.
class TStopSignals {
 public:
  TStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, &oldInt_);
    ::sigaction(SIGTERM, &sa, &oldTerm_);
  }
  ~TStopSignals() {
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
  }

 private:
  struct sigaction oldInt_ {
  }, oldTerm_{};
};

}  // namespace

int RunWatch(CliContext& context) {
  const bool update = context.Options().Switch("update");
  EventPrinter events(context.Out(), context.Options().Switch("json"));
  // Made before the first event (loading the plug-ins then would delay it),
  // and NODE checked.
  TkxProgram& program = context.Program();
  FindNode(context);
  TkxMountWatch watch;
  stoppingWatch = &watch;
  TStopSignals signals;
  struct TForget {
    ~TForget() { stoppingWatch = nullptr; }
  } forget;
  std::fputs("dorv-cli: watching the mounts; Ctrl-C ends\n", stderr);
  std::fflush(stderr);
  TkxMountChanges changes;
  while (stopSignal == 0 && watch.WaitForChanges(changes)) {
    for (const TkxVolume& volume : changes.Unmounted) events.Volume("unmounted", volume);
    for (const TkxVolume& volume : changes.Mounted) {
      if (stopSignal != 0) break;
      // Catalogs added or moved while the watch runs count too; a NODE gone
      // meanwhile is told as a failure and the watch goes on.
      TkxKnownMediasFound found;
      try {
        found = FindKnownMedias(FindNode(context), program.MediaBase(), &volume);
      } catch (const std::exception& e) {
        events.Failed(NormalizeCatalogPath(context.Options().args.empty() ? "" : context.Arg(0)),
                      "", e.what());
        continue;
      }
      for (const auto& error : found.Errors) events.Failed(error.CatalogPath, "", error.Reason);
      if (found.Medias.empty()) events.Volume("new", volume);
      for (const TkxKnownMedia& media : found.Medias) events.Known(media);
      // One after another: a catalog's writer lock is taken by one update at a time.
      for (const TkxKnownMedia& media : found.Medias) {
        if (stopSignal != 0) break;
        // Without --update only the medias the user asked to keep current.
        if (update || media.AutoUpdate) UpdateOne(context, events, media);
      }
    }
  }
  if (stopSignal == SIGINT) return kExitInterrupted;
  return kExitDone;
}

int RunUpdateMounted(CliContext& context) {
  EventPrinter events(context.Out(), context.Options().Switch("json"));
  TkxCatalog& node = FindNode(context);
  TkxProgram& program = context.Program();
  const TkxKnownMediasFound found = FindKnownMedias(node, program.MediaBase(), nullptr);
  bool failed = false;
  for (const auto& error : found.Errors) {
    events.Failed(error.CatalogPath, "", error.Reason);
    failed = true;
  }
  TInterruptGuard guard;
  for (const TkxKnownMedia& media : found.Medias) {
    if (Interrupted()) return kExitInterrupted;
    failed = !UpdateOne(context, events, media) || failed;
  }
  if (Interrupted()) return kExitInterrupted;
  if (failed) return kExitFailure;
  if (found.Medias.empty()) {
    std::fputs("dorv-cli: no catalogued media is on a mounted volume\n", stderr);
    return kExitNothingFound;
  }
  return kExitDone;
}

}  // namespace dorv::cli
