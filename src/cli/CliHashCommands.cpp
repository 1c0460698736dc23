// dorv-cli hash, verify and where: the content hashes of a media's files, taken
// while it is mounted, the check of the media against them, and the copies
// of local files.
//
//   dorv-cli hash CATALOG MEDIA [ROOT] [--threads N]
//   dorv-cli verify CATALOG MEDIA [ROOT] [--threads N]
//   dorv-cli where FILE... [--in NODE] [--tsv]    (a FILE that is a folder: all below it)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/hashes/kxHashPass.h"
#include "engine/search/kxCopyIndex.h"
#include "engine/search/kxLocalCopies.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxNames.h"
#include "engine/update/kxMediaUpdate.h"
#include "engine/update/kxMediaVerify.h"

namespace dorv::cli {

namespace {

// The reading's line on a terminal, rewritten in place; Ctrl-C stops it.
class THashProgress {
 public:
  // Tests stderr, where the line is written, so redirecting stdout keeps the progress visible.
  // Without a terminal nothing is drawn, but Ctrl-C still works, as Into sets Cancel in either
  // case.
  THashProgress() : show_(::isatty(STDERR_FILENO) == 1) {}
  // Overwrites the line with blanks and returns to its start, so the next message begins on an
  // empty line. width_ is still 0 if nothing was drawn.
  ~THashProgress() {
    if (width_ > 0) std::fprintf(stderr, "\r%*s\r", int(width_), "");
  }
  THashProgress(const THashProgress&) = delete;
  THashProgress& operator=(const THashProgress&) = delete;
  // The Progress handler captures this, so the reading must be over before this object is
  // destroyed. The callers ensure that by running both in one inner block.
  void Into(TkxHashReadOptions& reading) {
    reading.Progress = [this](const TkxHashProgress& p) {
      if (!show_) return;
      const std::string line = HashProgressText(p);
      // Pads to the longest line so far, so a shorter text covers the old one: after 30
      // characters, a line of 22 is followed by 8 blanks.
      std::fprintf(stderr, "\r%-*s", int(width_), line.c_str());
      width_ = std::max(width_, line.size());
      std::fflush(stderr);
    };
    reading.Cancel = [] { return Interrupted(); };
  }

 private:
  // Lives exactly as long as the object, so the callers' inner block bounds the interrupt handling
  // too.
  TInterruptGuard guard_;
  bool show_;
  size_t width_ = 0;
};

// The walk of verify: quiet, Ctrl-C stops it.
class TQuietWalk final : public IkxScanProgress {
 public:
  void ShowProgress(const TkxScanLabels&) override {}
  // Reads the same flag as THashProgress, so one Ctrl-C stops either the walk or the reading. This
  // class holds no guard itself and relies on the THashProgress beside it.
  bool CancelRequested() override { return Interrupted(); }
  void ClearCancel() override { TInterruptGuard::Clear(); }
  // Agrees without asking, so a cancel takes effect at once.
  bool ConfirmCancel(const std::string&) override { return true; }
};

// Replaces after the conversion, because in UTF-8 a byte below 0x80 is always a character of its
// own. Control characters become '?', which keeps a path on one line and tabs out of the TSV
// columns: "a\b" followed by a tab and "c" gives "a/b?c".
std::string Shown(std::string_view path) {
  std::string text = NameToUtf8(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  for (char& c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and every
    // non-ASCII letter would turn into '?'.
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return text;
}

// An empty root means that no folder was typed. record is a copy, so it does not depend on the
// list it was found in.
struct TMediaArgs {
  std::string base, catalogName, media, root;
  MediaRecord record;
};

// Neither hashing nor verifying opens archives: the program without its
// plug-ins.
TMediaArgs MediaArgs(CliContext& context) {
  TkxCatFolder& root = context.ReadingProgram().CatalogsRoot();
  root.LoadCatalogFromDisk();
  const std::string path = NormalizeCatalogPath(context.Arg(0));
  // The cast gives null both for an unknown path and for a folder, so both end in the same error.
  auto* catalog = dynamic_cast<TkxCatCatalog*>(root.FindByPathName(path));
  if (catalog == nullptr) throw EkxError("Catalog not found: " + path);
  TMediaArgs args;
  args.base = catalog->GetNativePath();
  args.catalogName = catalog->GetPathName();
  TkxMediaBase& mediaBase = context.ReadingProgram().MediaBase();
  mediaBase.SetBaseName(args.base);
  const std::vector<MediaRecord> records = mediaBase.ReadAllRecords();
  const int i = FindTypedMedia(records, context.Arg(1));
  if (i < 0) throw EkxError("Media not found: " + context.Arg(1));
  args.record = records[size_t(i)];
  // The name comes from the record and not from the typed argument, so later calls get the
  // catalogued spelling.
  args.media = args.record.Name;
  if (context.Options().args.size() > 2) {
    args.root = context.Arg(2);
    // An empty argument, such as an unset shell variable in quotes, would otherwise look like an
    // omitted ROOT.
    if (args.root.empty()) throw EkxError("Not a folder: " + args.root);
  }
  return args;
}

// Gives 0 when the option is absent; std::stoi throws if the text does not start with a number.
unsigned ThreadsOption(const CliOptions& options) {
  return options.Has("threads") ? unsigned(std::stoi(options.Value("threads"))) : 0;
}

}  // namespace

// Takes the media and its root already resolved and reads just --threads from the command line, so
// it can also be called without the arguments of hash.
int HashCataloguedMedia(CliContext& context, const std::string& base, const std::string& media,
                        const std::string& root) {
  TkxHashPassRequest request;
  request.MediaName = media;
  request.RootPath = root;
  request.Reading.Threads = ThreadsOption(context.Options());
  TkxHashPassResult result;
  {
    // The inner block destroys the progress, and so clears its line, before the notes are printed.
    THashProgress progress;
    progress.Into(request.Reading);
    result = HashMedia(base, request);
  }
  for (const TkxHashNote& note : result.Notes) {
    std::fprintf(stderr, "dorv-cli: not hashed: %s: %s\n", Shown(note.Path).c_str(),
                 HashNoteText(note).c_str());
  }
  // The floor of a millisecond prevents a division by zero: 1000 bytes in 0 seconds show as about
  // 1,000,000 bytes per second.
  const double seconds = std::max(result.Seconds, 1e-3);
  std::fprintf(stderr,
               "%s %s files (%s, %s/s) of media %s; %s hashed before, %s not hashed, of %s\n",
               result.Cancelled ? "Stopped after hashing" : "Hashed",
               GroupThousands(std::to_string(result.Hashed)).c_str(),
               FormatByteSize(result.HashedBytes).c_str(),
               FormatByteSize(int64_t(double(result.HashedBytes) / seconds)).c_str(),
               Shown(result.Record.Name).c_str(),
               GroupThousands(std::to_string(result.AlreadyHashed)).c_str(),
               GroupThousands(std::to_string(result.Notes.size())).c_str(),
               GroupThousands(std::to_string(result.Files)).c_str());
  // Files that could not be hashed are listed above but do not change the exit code.
  return result.Cancelled ? kExitInterrupted : kExitDone;
}

int RunHash(CliContext& context) {
  const TMediaArgs args = MediaArgs(context);
  // The folder has to be settled before hashing, whereas verify hands the typed root and the
  // volumes to the engine in its request.
  const std::string root = MediaRescanRoot(args.base, args.record, args.root, context.Volumes());
  return HashCataloguedMedia(context, args.base, args.media, root);
}

int RunVerify(CliContext& context) {
  const TMediaArgs args = MediaArgs(context);
  TkxProgram& program = context.ReadingProgram();
  TkxVerifyRequest request;
  request.MediaName = args.media;
  request.RootPath = args.root;
  request.Volumes = context.Volumes();
  request.Reading.Threads = ThreadsOption(context.Options());
  TkxVerifyResult result;
  {
    THashProgress progress;
    progress.Into(request.Reading);
    TQuietWalk walk;
    // There are two ways to stop. ECancelAdd leaves no result, so nothing is listed; a result
    // marked Cancelled still has its lines and counts printed before the exit code reports the
    // stop.
    try {
      result = VerifyMedia(args.base, request, program.CatalogBase(), program.MediaBase(),
                           program.Plugins(), &walk);
    } catch (const ECancelAdd&) {
      std::fprintf(stderr, "dorv-cli: verifying stopped; nothing was compared\n");
      return kExitInterrupted;
    }
  }
  // Tallied from the lines, while the unchanged and unhashed files come from the result as plain
  // counts.
  size_t differ = 0, missing = 0, added = 0;
  for (const TkxVerifyLine& line : result.Lines) {
    std::fprintf(context.Out(), "%c %s\n", VerifySign(line.Kind), Shown(line.Path).c_str());
    // A file with a reason also keeps its line in the output and is counted under its kind.
    if (!line.Reason.empty()) {
      std::fprintf(stderr, "dorv-cli: cannot read %s: %s\n", Shown(line.Path).c_str(),
                   line.Reason.c_str());
    }
    switch (line.Kind) {
      case TkxVerifyKind::Differs:
        ++differ;
        break;
      case TkxVerifyKind::Missing:
        ++missing;
        break;
      case TkxVerifyKind::New:
        ++added;
        break;
    }
  }
  // The last argument may point into a temporary string, which lives until the end of this full
  // expression and so through the call.
  std::fprintf(
      stderr,
      "%s media %s of %s at %s: %s unchanged, %s differ, %s missing, %s new, %s not "
      "hashed%s\n",
      result.Cancelled ? "Stopped verifying" : "Verified", Shown(args.media).c_str(),
      args.catalogName.c_str(), result.RootPath.c_str(),
      GroupThousands(std::to_string(result.Unchanged)).c_str(),
      GroupThousands(std::to_string(differ)).c_str(),
      GroupThousands(std::to_string(missing)).c_str(),
      GroupThousands(std::to_string(added)).c_str(),
      GroupThousands(std::to_string(result.NotHashed)).c_str(),
      result.ChangedWhileRead == 0
          ? ""
          : (", " + GroupThousands(std::to_string(result.ChangedWhileRead)) + " changed while read")
                .c_str());
  // Comes first, since an incomplete comparison must not be reported as a match.
  if (result.Cancelled) return kExitInterrupted;
  return result.AllMatch() ? kExitDone : kExitNothingFound;
}

namespace {

std::string CopyText(const TkxFoundCopy& copy) {
  return NameToUtf8(copy.Catalog) + " / " + Shown(copy.Media) + " / " + Shown(copy.Path);
}

}  // namespace

int RunWhere(CliContext& context) {
  const CliOptions& options = context.Options();
  const bool tsv = options.Switch("tsv");
  TkxCatFolder& root = context.ReadingProgram().CatalogsRoot();
  root.LoadCatalogFromDisk();
  const std::string nodePath = NormalizeCatalogPath(options.Value("in"));
  TkxCatalog* node = root.FindByPathName(nodePath);
  if (node == nullptr) throw EkxError("Catalog not found: " + nodePath);

  // The files asked about; a folder stands for every file below it and
  // makes the answer a summary.
  const TkxLocalFiles local = LocalFilesOf(options.args);
  // Reported at once, and remembered for the exit code at the end.
  for (const std::string& problem : local.Unreadable) {
    std::fprintf(stderr, "dorv-cli: cannot read %s\n", problem.c_str());
  }
  const bool summary = local.FromFolder;
  const TkxCopyIndex index(CatalogsOf(*node));
  TkxHashReadOptions reading;
  reading.Threads = ThreadsOption(options);
  TkxLocalCopies found;
  {
    THashProgress progress;
    progress.Into(reading);
    found = FindLocalCopies(index, local.Files, reading);
  }
  // Unlike hash and verify, a stopped search prints no partial result.
  if (found.Cancelled) return kExitInterrupted;

  std::string out;
  for (const TkxLocalAnswer& a : found.Answers) {
    const std::string& path = a.File.Path;
    // Must precede the tests for copies: an unread file has no answer and would otherwise be
    // listed as existing nowhere else.
    if (!a.Read) {
      std::fprintf(stderr, "dorv-cli: cannot read %s: %s\n", path.c_str(), a.Problem.c_str());
      continue;
    }
    if (summary) {
      // The folder's answer: the files that exist nowhere else.
      if (a.Copies.empty()) out += (tsv ? path + "\t\t\t\tnone" : path) + "\n";
      continue;
    }
    // Five columns: local path, catalog, media, path in the media and kind of match. A file
    // without a copy keeps all five, the middle three empty and the last "none".
    if (tsv) {
      for (const TkxFoundCopy& c : a.Copies) {
        out += path + "\t" + NameToUtf8(c.Catalog) + "\t" + Shown(c.Media) + "\t" + Shown(c.Path) +
               "\t" + (c.ByContent ? "content" : "name,size") + "\n";
      }
      if (a.Copies.empty()) out += path + "\t\t\t\tnone\n";
      continue;
    }
    out += path + (a.Copies.empty() ? ": no copy\n" : "\n");
    for (const TkxFoundCopy& c : a.Copies) {
      out += "  " + CopyText(c) + (c.ByContent ? "" : "  (by name and size)") + "\n";
    }
  }
  std::fwrite(out.data(), 1, out.size(), context.Out());
  // These medias could match by name and size alone, so the reader is told that their answers are
  // less certain.
  const std::vector<std::string>& unhashed = index.MediasWithoutHashes();
  if (!unhashed.empty()) {
    std::fprintf(stderr,
                 "dorv-cli: %zu media%s without content hashes answered by name and size only "
                 "(dorv-cli hash makes them certain)\n",
                 unhashed.size(), unhashed.size() == 1 ? "" : "s");
  }
  // Unread files are taken out of the total: of 10 files with 2 unread and 3 without a copy, the
  // line says 3 of 8. A single file needs no total.
  if (summary || local.Files.size() > 1) {
    std::fprintf(stderr, "%s of %s files, %s, exist nowhere else\n",
                 GroupThousands(std::to_string(found.Alone)).c_str(),
                 GroupThousands(std::to_string(local.Files.size() - found.Unread)).c_str(),
                 FormatByteSize(found.AloneBytes).c_str());
  }
  // Failure outranks the other codes, because with unread files the answer is incomplete.
  if (found.Unread > 0 || !local.Unreadable.empty()) return kExitFailure;
  return found.Alone > 0 ? kExitNothingFound : kExitDone;
}

}  // namespace dorv::cli
