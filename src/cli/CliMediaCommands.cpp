// dorv-cli commands over medias: list the volumes, add a media, list a folder
// of a media, show a media's record, rename, edit and delete a media, find a
// media's files on its mounted volume.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/acquisition/kxDrives.h"
#include "engine/acquisition/kxMediaLocator.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/export/kxJsonLine.h"
#include "engine/export/kxMediaJson.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/kinds/kxFileKinds.h"
#include "engine/marks/kxUserMarks.h"
#include "engine/settings/kxArchiveBounds.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogState.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDateText.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaEdit.h"
#include "engine/store/kxMediaRemoval.h"
#include "engine/store/kxMediaTypes.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"
#include "engine/store/kxUnreadItems.h"

namespace dorv::cli {

// Carries out the commands on the medias of a catalog, and lists volumes. A typed catalog path is
// resolved by FindCatalog, and a typed media name by FindMedia through FindTypedMedia, which gives
// the place of the match in the media table. The media base and catalog base belong to the program
// and are shared by the commands, so SetBaseName has to point them at the catalog before they are
// read. FindMediaEntry goes on from there to one folder or file, for info, thumbnail and the marks
// commands. Results are printed to context.Out() and notices to stderr.
int FindTypedMedia(const std::vector<MediaRecord>& records, std::string_view typed) {
  std::vector<std::string> names;
  std::vector<bool> deleted;
  for (const MediaRecord& r : records) {
    names.push_back(r.Name);
    deleted.push_back(r.Deleted);
  }
  return FindTypedName(names, typed, false, deleted);
}

namespace {

enum class TOutputForm { Text, Tsv, Json };

// The progress line on a terminal: one line on stderr, rewritten in place.
// Ctrl-C asks the walk to stop; on the command line that is the confirmation.
class TerminalProgress final : public IkxScanProgress {
 public:
  // Tested once, at the start: when stderr goes to a file or a pipe, ShowProgress returns at once
  // and no carriage returns end up there.
  TerminalProgress() : show_(::isatty(STDERR_FILENO) == 1) {}
  ~TerminalProgress() override {
    // Prints an empty text padded to the widest line shown, between two carriage returns, so the
    // next message starts on a blank line. Nothing is written if no progress was shown.
    if (shown_) std::fprintf(stderr, "\r%*s\r", int(width_), "");
  }
  void ShowProgress(const TkxScanLabels& labels) override {
    if (!show_) return;
    // After the walk: "Reading metadata: 3.412 of 10.000 files".
    if (!labels.Stage.empty()) {
      Show(labels.Stage);
      return;
    }
    std::string folder = labels.CurrentFolder;
    // A control byte in a folder name, such as a line break, would take the cursor off the line
    // that is being rewritten.
    for (char& c : folder) {
      if (static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    std::string line = labels.Folders + " folders, " + labels.Files + " files, " + labels.Size;
    // Keep the end of a long path: it tells the most.
    const size_t room = line.size() < 70 ? 78 - line.size() : 8;
    if (folder.size() > room) folder = "..." + folder.substr(folder.size() - room + 3);
    line += "  " + folder;
    Show(line);
  }
  void Show(const std::string& line) {
    // Padding to the widest line so far wipes what a longer line left behind. The line has no
    // newline, so it is flushed below by hand.
    std::fprintf(stderr, "\r%-*s", int(width_), line.c_str());
    width_ = std::max(width_, line.size());
    std::fflush(stderr);
    shown_ = true;
  }
  bool CancelRequested() override { return Interrupted(); }
  void ClearCancel() override { TInterruptGuard::Clear(); }
  // No question is asked, whatever the message: the walk takes the first Ctrl-C as final.
  bool ConfirmCancel(const std::string&) override { return true; }

 private:
  TInterruptGuard guard_;
  bool show_;
  bool shown_ = false;
  // The widest line written so far, in bytes. It never shrinks, since both the padding in Show and
  // the wiping in the destructor must cover the longest line.
  size_t width_ = 0;
};

// Loads the catalog tree, then looks the path up in it. A catalog folder at that path fails the
// cast and is reported just like a path that does not exist. The reference returned is to a node
// of the program's own tree, so the caller does not own it.
TkxCatCatalog& FindCatalog(CliContext& context, const std::string& text) {
  const std::string path = NormalizeCatalogPath(text);
  TkxCatFolder& root = context.Program().CatalogsRoot();
  root.LoadCatalogFromDisk();
  auto* catalog = dynamic_cast<TkxCatCatalog*>(root.FindByPathName(path));
  if (catalog == nullptr) throw EkxError("Catalog not found: " + path);
  return *catalog;
}

// The record number of the media named name (its live record); raises when
// the catalog has none of that name. The record comes from the same read of
// the table, which another program may replace meanwhile.
// A name typed in UTF-8 finds the media of a catalog made on Windows too.
int32_t FindMedia(TkxMediaBase& mediaBase, const std::string& name, MediaRecord* record = nullptr) {
  const std::vector<MediaRecord> records = mediaBase.ReadAllRecords();
  // The list holds deleted records too, with their flags passed along for the match, so a position
  // in it is the record number. Dropping the deleted ones beforehand would shift the numbers.
  const int i = FindTypedMedia(records, name);
  if (i < 0) throw EkxError("Media not found: " + name);
  if (record != nullptr) *record = records[size_t(i)];
  return int32_t(i);
}

// Output is UTF-8 whatever the catalog holds (kxNames.h), on one line.
std::string OneLine(std::string_view stored) {
  std::string text = NameToUtf8(stored);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

// A new media name that would break the fields it is written to is refused.
void CheckMediaName(const std::string& name) {
  // Trimming serves this test only: a name of nothing but spaces is refused, while spaces around
  // other names are left as typed.
  if (TrimSpaces(name).empty()) throw EkxError("A media needs a name.");
  const TkxNameFault fault = CheckFieldName(name);
  if (fault != TkxNameFault::None) throw EkxError(NameFaultMessage(fault, "media", name));
}

// In this pattern mm is the month and nn the minutes; swapping them would still give a believable
// but wrong date.
std::string DateAddedText(double value) {
  return FormatDateTime("yyyy-mm-dd hh:nn:ss", PartsFromDateTime(value));
}

std::string BytesText(int64_t bytes) {
  return FormatByteSize(bytes) + " (" + GroupThousands(std::to_string(bytes)) + " bytes)";
}

// A folder of a media as the user types it: '/' or '\' between names, none
// at either end.
std::string MediaFolderPath(const std::string& text) {
  std::string path = text;
  // "/Docs/Old/" becomes "\Docs\Old\"; the first other character is at 1 and the last at 8, so 8
  // characters from 1 give "Docs\Old". Separators doubled in the middle are kept.
  std::replace(path.begin(), path.end(), '/', '\\');
  size_t first = path.find_first_not_of('\\');
  // An empty text or one of separators only, such as "/", gives an empty path. Callers take it as
  // the top folder or the media itself. Past this line a last character other than a separator is
  // sure to exist.
  if (first == std::string::npos) return "";
  size_t last = path.find_last_not_of('\\');
  return path.substr(first, last - first + 1);
}

// The value of --type: one digit naming an offered media type.
// Where the folder typed (UTF-8, any case) starts in the media's contents: it
// names one of the media's folders as stored ("Docs" and "docs" are two). A
// tree line pointing outside the media is damage, not a folder.
int64_t FolderStart(TkxCatalogBase& catalogBase, const MediaRecord& r, const std::string& folder) {
  // ReadTreeLines fills the two lists side by side: the offset at a position belongs to the path
  // at the same position, so neither may be sorted or filtered alone.
  TStringList paths;
  std::vector<int64_t> offsets;
  catalogBase.ReadTreeLines(r.TreStart, r.TreEnd, paths, offsets);
  const int k = FindTypedName(paths, folder, true);
  if (k < 0) throw EkxError("Folder not found on media " + OneLine(r.Name) + ": " + folder);
  const int64_t start = offsets[size_t(k)];
  // For a media with CatStart 100 and CatEnd 250, starts from 101 to 251 pass; CatStart itself is
  // refused, and one past the end is allowed. CatEnd is widened before 1 is added, so the sum
  // cannot overflow 32 bits.
  if (start <= r.CatStart || start > int64_t(r.CatEnd) + 1) {
    throw CatalogDamage(catalogBase.TreFileName(), "the tree file places folder \"" + folder +
                                                       "\" outside media \"" + r.Name + "\"");
  }
  return start;
}

// The value is the digit's distance from '0', so "3" gives 3. The length test comes first, which
// refuses an empty text before text[0] is looked at, and also "03". One character can only cover
// the offered types while kOfferedMediaTypeCount is at most 10.
uint8_t MediaTypeOption(const std::string& text) {
  if (text.size() != 1 || text[0] < '0' || text[0] >= '0' + kOfferedMediaTypeCount) {
    throw ECliUsage("--type takes a number from 0 to " +
                    std::to_string(kOfferedMediaTypeCount - 1));
  }
  return uint8_t(text[0] - '0');
}

}  // namespace

namespace {

// --json and --tsv of a command that prints a table.
TOutputForm OutputForm(const CliOptions& options) {
  const bool json = options.Switch("json"), tsv = options.Switch("tsv");
  // Refused rather than letting one win, so a script never gets a format other than the one it
  // expects.
  if (json && tsv) throw ECliUsage("--tsv and --json exclude each other");
  return json ? TOutputForm::Json : tsv ? TOutputForm::Tsv : TOutputForm::Text;
}

}  // namespace

// Prints one line for each volume. The form is settled before the volumes are listed, so a wrong
// pair of switches fails before any drive is asked. JSON and TSV carry sizes as plain byte counts,
// the text form carries them as FormatByteSize writes them.
int RunVolumes(CliContext& context) {
  const TOutputForm form = OutputForm(context.Options());
  for (const TkxVolume& v : ListVolumes(context.Volumes())) {
    const int64_t total = DriveTotalBytes(v.MountPoint), free = DriveFreeBytes(v.MountPoint);
    if (form == TOutputForm::Json) {
      const std::string line = TkxJsonLine()
                                   .Text("mount_point", v.MountPoint)
                                   .Text("kind", DriveKindName(v.Kind))
                                   .Text("label", v.Label)
                                   .Text("serial", v.Serial)
                                   .Number("size", total)
                                   .Number("free", free)
                                   .Finish();
      std::fputs(line.c_str(), context.Out());
      continue;
    }
    if (form == TOutputForm::Tsv) {
      // The text columns go through OneLine, because a tab in a volume label would shift the
      // columns after it.
      std::fprintf(context.Out(), "%s\t%s\t%s\t%s\t%lld\t%lld\n", OneLine(v.MountPoint).c_str(),
                   DriveKindName(v.Kind).c_str(), OneLine(v.Label).c_str(),
                   OneLine(v.Serial).c_str(), static_cast<long long>(total),
                   static_cast<long long>(free));
      continue;
    }
    std::fprintf(context.Out(), "%s\t%s\t%s\t%s\t%s\t%s\n", OneLine(v.MountPoint).c_str(),
                 DriveKindName(v.Kind).c_str(), v.Label.empty() ? "-" : v.Label.c_str(),
                 v.Serial.c_str(), FormatByteSize(DriveTotalBytes(v.MountPoint)).c_str(),
                 FormatByteSize(DriveFreeBytes(v.MountPoint)).c_str());
  }
  return 0;
}

// What the reading of facts met, on stderr after the add's own report.
void ReportFacts(bool read, size_t withFacts, const std::vector<TkxFactsProblem>& problems,
                 const std::string& storeError) {
  // False when neither metadata nor thumbnails were asked for; a line about 0 files would then
  // only mislead.
  if (!read) return;
  std::fprintf(stderr, "dorv-cli: metadata or thumbnails of %s files kept\n",
               GroupThousands(std::to_string(withFacts)).c_str());
  if (!problems.empty()) {
    std::fprintf(stderr, "dorv-cli: the metadata or thumbnail of %zu file%s could not be read:\n",
                 problems.size(), problems.size() == 1 ? "" : "s");
    for (const TkxFactsProblem& p : problems) {
      std::fprintf(stderr, "  %s: %s\n", OneLine(p.Path).c_str(), OneLine(p.Reason).c_str());
    }
  }
  // Apart from the problems above, which concern single files, this one concerns keeping the
  // metadata as a whole.
  if (!storeError.empty()) {
    std::fprintf(stderr, "dorv-cli: the metadata was not kept: %s\n", OneLine(storeError).c_str());
  }
}

// Fills a request from the options, has the scanner walk the folder and add the media, and reports
// the outcome. The media added goes to context.Out(); folders not entered, archives skipped or cut
// short and facts not read go to stderr and do not change the exit status. Once the add has
// returned, only the --hash pass can give a status other than 0.
int RunAdd(CliContext& context) {
  const CliOptions& options = context.Options();
  TkxProgram& program = context.Program();
  TkxCatCatalog& catalog = FindCatalog(context, context.Arg(0));
  const std::string base = catalog.GetNativePath();
  const std::string root = context.Arg(1);
  if (!DriveReady(root)) throw EkxError("Not a folder: " + root);

  TkxMediaBase& mediaBase = program.MediaBase();
  // Has to come before NextMediaNumber and NameExists, which answer for the catalog the media base
  // points at.
  mediaBase.SetBaseName(base);
  TkxAddMediaRequest request;
  request.RootPath = root;
  request.Name = options.Value("name", std::to_string(mediaBase.NextMediaNumber()));
  // Without --name the number is taken again under the writer lock, so two
  // adds at once never both take it.
  request.NumberTheName = options.values.count("name") == 0;
  // The name, its uniqueness and the type are checked before the walk, which may take long, so a
  // mistyped option costs no scan.
  CheckMediaName(request.Name);
  if (mediaBase.NameExists(request.Name)) {
    throw EkxError("The catalog already holds a media named " + request.Name);
  }
  request.MediaType = MediaTypeOption(options.Value("type", "0"));
  // The default text is composed from the media type, so MediaType has to be set first.
  request.MediaTypeText = options.Value("type-text", ComposeMediaTypeText(request.MediaType, ""));
  request.Comments = options.Value("comments");
  request.DirectoriesOnly = options.Switch("dirs-only");
  request.UsePlugins = !options.Switch("no-archives");
  // The parser checked the range; without the option the walk chooses.
  request.Threads = options.Has("threads") ? unsigned(std::stoi(options.Value("threads"))) : 0;
  request.ArchiveBounds = LoadArchiveBounds(program.DataDir());
  request.Volumes = context.Volumes();
  request.ReadFacts = options.Switch("metadata");
  request.MakeThumbnails = options.Switch("thumbnails");

  TkxScanner scanner(program.CatalogBase(), mediaBase, program.Plugins());
  TkxAddMediaResult result;
  {
    // The inner block ends the progress object before anything is reported: its destructor blanks
    // the progress line, which would otherwise run into the first message. It does so as well when
    // the scan throws.
    TerminalProgress progress;
    result = scanner.AddMediaToCatalog(base, request, &progress, &catalog);
  }
  const MediaRecord& r = result.Record;
  std::fprintf(context.Out(), "Added media %s to %s: %s folders, %s files, %s\n",
               OneLine(r.Name).c_str(), OneLine(catalog.GetPathName()).c_str(),
               GroupThousands(std::to_string(r.Folders)).c_str(),
               GroupThousands(std::to_string(r.Files)).c_str(), FormatByteSize(r.Size).c_str());
  if (!result.NotEntered.empty()) {
    std::fprintf(stderr,
                 "dorv-cli: %zu folder%s %s the mount point of another volume and %s not "
                 "entered:\n",
                 result.NotEntered.size(), result.NotEntered.size() == 1 ? "" : "s",
                 result.NotEntered.size() == 1 ? "is" : "are",
                 result.NotEntered.size() == 1 ? "was" : "were");
    for (const std::string& path : result.NotEntered) {
      std::fprintf(stderr, "  %s\n", OneLine(path).c_str());
    }
  }
  // Skipped archives come with a reason each, as their contents could not be listed; those cut
  // short further down have a listing that stops at a bound, so only their paths are given.
  if (!result.Skipped.empty()) {
    std::fprintf(stderr, "dorv-cli: the contents of %zu archive%s could not be listed:\n",
                 result.Skipped.size(), result.Skipped.size() == 1 ? "" : "s");
    for (const TkxSkippedArchive& s : result.Skipped) {
      std::fprintf(stderr, "  %s: %s\n", OneLine(s.Path).c_str(), OneLine(s.Reason).c_str());
    }
  }
  if (!result.CutShort.empty()) {
    std::fprintf(stderr,
                 "dorv-cli: the listing of %zu archive%s was cut short by a bound (entries, size, "
                 "time or nesting depth):\n",
                 result.CutShort.size(), result.CutShort.size() == 1 ? "" : "s");
    for (const std::string& path : result.CutShort) {
      std::fprintf(stderr, "  %s\n", OneLine(path).c_str());
    }
  }
  ReportFacts(request.ReadFacts || request.MakeThumbnails, result.FilesWithFacts,
              result.FactsProblems, result.FactsStoreError);
  // Last, on one line: everything the catalog does not hold as it is.
  const std::string unread = UnreadItemsReport(root, result.Unread, result.Skipped);
  if (!unread.empty()) std::fprintf(stderr, "dorv-cli: %s\n", OneLine(unread).c_str());
  // After the add's commit: a stopped or failed pass leaves the media added,
  // and `hash` goes on from what it committed.
  if (options.Switch("hash")) return HashCataloguedMedia(context, base, r.Name, root);
  return 0;
}

// Lists one folder of a media, or its top folder when no path is given. The lines are gathered
// first and printed afterwards, so an error in finding or checking them comes before any output.
int RunLs(CliContext& context) {
  const TOutputForm form = OutputForm(context.Options());
  TkxProgram& program = context.Program();
  TkxCatCatalog& catalog = FindCatalog(context, context.Arg(0));
  const std::string base = catalog.GetNativePath();
  TkxMediaBase& mediaBase = program.MediaBase();
  TkxCatalogBase& catalogBase = program.CatalogBase();
  const std::string folder =
      context.Options().args.size() > 2 ? MediaFolderPath(context.Arg(2)) : std::string();
  // The record, the check and the listing of one committed state: another
  // program may replace the catalog's files between two of them.
  MediaRecord listed;
  const TStringList lines = ReadOneState(base, [&] {
    // Both bases need the same catalog: the record comes from the media base, and its tree and
    // contents ranges are then used on the files of the catalog base.
    mediaBase.SetBaseName(base);
    catalogBase.SetBaseName(base);
    MediaRecord r;
    FindMedia(mediaBase, context.Arg(1), &r);
    // A damaged boundary would list another media's lines, or none at all.
    catalogBase.VerifySections();
    // Needs the record filled by FindMedia, whose ranges limit the search to this media's folders.
    const int64_t start = FolderStart(catalogBase, r, folder);
    listed = r;
    // FolderStart has refused a start past CatEnd + 1, so the narrowing works on a value already
    // bounded by the record.
    return catalogBase.ListFolder(int32_t(start), r.CatEnd);
  });
  // The entries' marks, by their paths within the media.
  std::unordered_map<std::string, TkxMarks> marks;
  if (form == TOutputForm::Json) {
    // Marks appear only in the JSON form, so the store is not opened for the others. Without a
    // store the map stays empty, and the entries print as having no marks.
    if (auto store = TkxFactsStore::OpenToRead(base)) marks = AllMarksOf(*store, listed);
  }
  for (const std::string& line : lines) {
    const TkxEntryLine entry = ReadEntryLine(line);
    const int64_t time = UnpackNumber(entry.Time), size = UnpackNumber(entry.Size);
    if (form == TOutputForm::Json) {
      TkxJsonLine json;
      json.Text("name", entry.Name);
      if (entry.IsFolder()) {
        json.TextOrNull("size", "");
      } else {
        json.Number("size", size);
      }
      json.TextOrNull("modified", IsoLocalTimeOfDos(time)).Bool("is_folder", entry.IsFolder());
      // The key is built as a path within the media: folder "Docs\Old" and name "a.txt" give
      // "Docs\Old\a.txt", while in the top folder the name stands alone, without a separator in
      // front.
      std::string path = folder;
      if (!path.empty()) path.push_back('\\');
      path.append(entry.Name);
      const auto it = marks.find(path);
      // One side is an element of the map and the other a temporary, so the expression makes a
      // copy, and the reference keeps it alive to the end of this pass. An entry without marks
      // gets the default values.
      const TkxMarks& m = it != marks.end() ? it->second : TkxMarks{};
      const std::string object =
          json.Texts("tags", m.Tags).Text("note", m.Note).Number("rating", m.Rating).Finish();
      std::fputs(object.c_str(), context.Out());
      continue;
    }
    if (form == TOutputForm::Tsv) {
      std::fprintf(context.Out(), "%s\t%s\t%s\n", DosMinuteText(time).c_str(),
                   entry.IsFolder() ? "<DIR>" : std::to_string(size).c_str(),
                   OneLine(entry.Name).c_str());
      continue;
    }
    // Digits are grouped here for reading and set to the right in 15 columns; the TSV form above
    // keeps them plain, so a program can parse them.
    const std::string sizeText = entry.IsFolder() ? "<DIR>" : GroupThousands(std::to_string(size));
    std::fprintf(context.Out(), "%s  %15s  %s\n", DosMinuteText(time).c_str(), sizeText.c_str(),
                 OneLine(entry.Name).c_str());
  }
  return kExitDone;
}

// The form for commands whose first two arguments are CATALOG and MEDIA; only the path and the
// leave to name the media itself differ between them.
TFoundEntry FindMediaEntry(CliContext& context, const std::string& typedPath, bool mediaItself) {
  return FindMediaEntry(context, context.Arg(0), context.Arg(1), typedPath, mediaItself);
}

// Finds a folder or file by listing the folder that holds it and matching the last name of the
// path among the entries. It returns the catalog's base, the live record, the entry line and the
// path within the media. Raises when the catalog, the media, the folder or the entry is missing.
TFoundEntry FindMediaEntry(CliContext& context, const std::string& catalogText,
                           const std::string& mediaText, const std::string& typedPath,
                           bool mediaItself) {
  TkxProgram& program = context.ReadingProgram();
  TkxCatCatalog& catalog = FindCatalog(context, catalogText);
  const std::string base = catalog.GetNativePath();
  TkxMediaBase& mediaBase = program.MediaBase();
  TkxCatalogBase& catalogBase = program.CatalogBase();
  const std::string path = MediaFolderPath(typedPath);
  // "Docs\Old\a.txt" is split into folder "Docs\Old" and name "a.txt"; "a.txt" alone has no
  // separator, so its folder is empty, which means the top one.
  const size_t cut = path.rfind('\\');
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  // An empty path means the media itself, where the caller allows it. Line and StoredPath are then
  // empty, so such a caller must not read an entry from Line. The tree and contents files are not
  // needed for this.
  if (name.empty() && mediaItself) {
    mediaBase.SetBaseName(base);
    MediaRecord r;
    FindMedia(mediaBase, mediaText, &r);
    return {base, r, "", "", catalog.GetPathName(), catalog.GetRelativePathName()};
  }
  if (name.empty()) throw ECliUsage("the path of a folder or file of the media is needed");
  MediaRecord r;
  std::string line;
  // The record, the check and the listing of one committed state.
  ReadOneState(base, [&] {
    mediaBase.SetBaseName(base);
    catalogBase.SetBaseName(base);
    FindMedia(mediaBase, mediaText, &r);
    catalogBase.VerifySections();
    const int64_t start = FolderStart(catalogBase, r, folder);
    const TStringList lines = catalogBase.ListFolder(int32_t(start), r.CatEnd);
    // Built in the order of the lines, so the position found among the names also picks the line.
    TStringList names;
    for (const std::string& l : lines) names.push_back(std::string(ReadEntryLine(l).Name));
    const int e = FindTypedName(names, name, false);
    if (e < 0) throw EkxError("Not found on media " + OneLine(r.Name) + ": " + typedPath);
    // Copied out, because the list of lines ends with the lambda while the entry is read after it.
    line = lines[size_t(e)];
    // The value is not used; the results leave through r and line.
    return 0;
  });
  const TkxEntryLine entry = ReadEntryLine(line);
  const std::string storedPath =
      folder.empty() ? std::string(entry.Name) : folder + "\\" + std::string(entry.Name);
  return {base, r, line, storedPath, catalog.GetPathName(), catalog.GetRelativePathName()};
}

namespace {

// The marks an entry or a media has, one field each.
template <typename TField>
void PrintMarks(const TField& field, const TkxMarks& marks) {
  // The field argument is a callable, since info and props each print a field in their own way.
  // Marks that are not set print nothing.
  if (!marks.Tags.empty()) {
    std::string tags;
    for (const std::string& tag : marks.Tags) {
      if (!tags.empty()) tags.append(", ");
      tags.append(tag);
    }
    field("Tags", tags);
  }
  // 0 means no rating, as the rate command takes it, so it gets no line.
  if (marks.Rating > 0) field("Rating", std::to_string(marks.Rating));
  if (!marks.Note.empty()) field("Note", marks.Note);
}

}  // namespace

// Shows one folder or file: first what its catalog line holds, then its marks and the facts read
// from it. Without a facts store both stay empty and the rest is still printed. The JSON form
// returns early, and the text form follows it.
int RunInfo(CliContext& context) {
  const bool json = context.Options().Switch("json");
  const TFoundEntry found = FindMediaEntry(context, context.Arg(2));
  const std::string& base = found.Base;
  const MediaRecord& r = found.Record;
  const std::string& storedPath = found.StoredPath;
  const TkxEntryLine entry = ReadEntryLine(found.Line);
  TkxFactList facts;
  TkxMarks marks;
  // Only through the live record just read: facts of a media that is no
  // longer in the catalog are never shown.
  if (auto store = TkxFactsStore::OpenToRead(base)) {
    facts = store->FactsOf(r, storedPath);
    marks = MarksOf(*store, r, storedPath);
  }
  // A folder is settled first; a file's kind is judged from its name alone, without opening the
  // file.
  const std::string kind =
      entry.IsFolder() ? "folder" : std::string(FileKindKey(FileKindOfName(entry.Name)));
  const int64_t time = UnpackNumber(entry.Time);
  std::FILE* out = context.Out();
  if (json) {
    TkxJsonLine object;
    object.Text("name", entry.Name);
    if (entry.IsFolder()) {
      object.TextOrNull("size", "");
    } else {
      object.Number("size", UnpackNumber(entry.Size));
    }
    object.TextOrNull("modified", IsoLocalTimeOfDos(time)).Text("kind", kind);
    object.Texts("tags", marks.Tags).Text("note", marks.Note).Number("rating", marks.Rating);
    for (const TkxFact& fact : facts) {
      if (const auto* text = std::get_if<std::string>(&fact.Value)) {
        object.Text(fact.Key, *text);
      } else if (const auto* whole = std::get_if<int64_t>(&fact.Value)) {
        object.Number(fact.Key, *whole);
      } else {
        // What is neither text nor a whole number has to be a double here; std::get throws for
        // anything else, so a new type of fact value needs a branch of its own above.
        object.Real(fact.Key, std::get<double>(fact.Value));
      }
    }
    std::fputs(object.Finish().c_str(), out);
    return kExitDone;
  }
  auto field = [&](const std::string& label, const std::string& value) {
    std::fprintf(out, "%-20s %s\n", (label + ":").c_str(), OneLine(value).c_str());
  };
  field("Name", std::string(entry.Name));
  field("Size", entry.IsFolder() ? "<DIR>" : BytesText(UnpackNumber(entry.Size)));
  field("Modified", DosMinuteText(time));
  field("Kind", kind);
  PrintMarks(field, marks);
  for (const TkxFact& fact : facts) {
    // A key that FindFactKey does not know gives null, and the fact is then shown under its raw
    // key instead of being dropped.
    const TkxFactKey* key = FindFactKey(fact.Key);
    std::string value = FactValueText(fact.Value);
    // Units are added to the text form only; in JSON the same facts are bare values under their
    // keys.
    if (fact.Key == "duration") value += " s";
    if (fact.Key == "bitrate") value += " kbit/s";
    field(key != nullptr ? key->Label : fact.Key, value);
  }
  return kExitDone;
}

// Writes the thumbnail kept in the facts store to a file and does not make one. No store and no
// thumbnail both leave the text empty and end alike. The target is opened only after a thumbnail
// is found, so a miss does not empty a file that is already there.
int RunThumbnail(CliContext& context) {
  const TFoundEntry found = FindMediaEntry(context, context.Arg(2));
  std::string jpeg;
  if (auto store = TkxFactsStore::OpenToRead(found.Base)) {
    jpeg = store->ThumbnailOf(found.Record, found.StoredPath);
  }
  if (jpeg.empty()) {
    std::fprintf(stderr, "dorv-cli: no thumbnail of %s (made by add or update --thumbnails)\n",
                 OneLine(context.Arg(2)).c_str());
    return kExitNothingFound;
  }
  const std::string& out = context.Arg(3);
  std::FILE* file = std::fopen(out.c_str(), "wb");
  if (file == nullptr) RaiseLastOSError(out);
  const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
  // fclose stands first in the condition, so the file is closed even when fwrite fell short. Its
  // result counts too: buffered bytes may be written only now, and a full disk may show up here.
  if (std::fclose(file) != 0 || !written) RaiseLastOSError(out);
  return kExitDone;
}

int RunProps(CliContext& context) {
  TkxProgram& program = context.Program();
  TkxCatCatalog& catalog = FindCatalog(context, context.Arg(0));
  TkxMediaBase& mediaBase = program.MediaBase();
  mediaBase.SetBaseName(catalog.GetNativePath());
  MediaRecord r;
  const int32_t index = FindMedia(mediaBase, context.Arg(1), &r);
  std::FILE* out = context.Out();
  // Two kinds of marks: mediaMarks holds what only a media has, its location and automatic update,
  // and marks holds the tags, rating and note that folders and files can have too. Without a store
  // both keep their defaults.
  TkxMediaMarks mediaMarks;
  TkxMarks marks;
  if (auto store = TkxFactsStore::OpenToRead(catalog.GetNativePath())) {
    mediaMarks = MediaMarksOf(*store, r);
    // The empty path stands for the media itself, just as FindMediaEntry returns it.
    marks = MarksOf(*store, r, "");
  }
  if (context.Options().Switch("json")) {
    std::fputs(MediaJson(r, catalog.GetPathName(), mediaMarks, marks).c_str(), out);
    return kExitDone;
  }
  // Prints the value as it is given, unlike the field of RunInfo, so stored text has to pass
  // through OneLine before it comes here.
  auto field = [&](const char* label, const std::string& value) {
    std::fprintf(out, "%-20s %s\n", label, value.c_str());
  };
  auto count = [&](int64_t n) { return GroupThousands(std::to_string(n)); };
  field("Name:", OneLine(r.Name));
  field("Catalog:", OneLine(catalog.GetPathName()));
  field("Record:", std::to_string(index));
  field("Drive letter:", std::string(1, r.DriveLetter));
  field("Volume label:", OneLine(r.VolumeLabel));
  field("Serial number:", OneLine(r.SerialNumber));
  field("Media type:", std::to_string(r.MediaType) + " " + MediaTypeName(r.MediaType));
  field("Type text:", OneLine(r.MediaTypeText));
  field("Comments:", OneLine(r.Comments));
  field("Location:", OneLine(mediaMarks.Location));
  field("Auto update:", mediaMarks.AutoUpdate ? "on" : "off");
  // PrintMarks hands over labels without a colon and text as stored; this adapter adds the colon
  // and puts the text on one line.
  PrintMarks([&](const std::string& label,
                 const std::string& value) { field((label + ":").c_str(), OneLine(value)); },
             marks);
  field("Date added:", DateAddedText(r.DateAdded));
  field("Free space:", BytesText(r.FreeBytes));
  field("Folders:", count(r.Folders));
  field("Files:", count(r.Files));
  field("Size:", BytesText(r.Size));
  field("Archives:", count(r.Archives));
  field("Archive bytes:", BytesText(r.ArchiveBytes));
  field("Folders in archives:", count(r.FoldersInArchives));
  field("Files in archives:", count(r.FilesInArchives));
  field("Bytes in archives:", BytesText(r.BytesInArchives));
  field("Contents range:", std::to_string(r.CatStart) + "-" + std::to_string(r.CatEnd));
  field("Tree range:", std::to_string(r.TreStart) + "-" + std::to_string(r.TreEnd));
  // What the add or the last update could not read, kept with the media.
  for (const TkxUnreadNote& note : UnreadItemsOf(catalog.GetNativePath(), r)) {
    field("Could not read:", OneLine(note.Path) + ": " + OneLine(note.Reason));
  }
  return 0;
}

int RunRename(CliContext& context) {
  TkxProgram& program = context.Program();
  TkxCatCatalog& catalog = FindCatalog(context, context.Arg(0));
  TkxMediaBase& mediaBase = program.MediaBase();
  mediaBase.SetBaseName(catalog.GetNativePath());
  // Read before the change, because the report still needs the former name after the rename.
  MediaRecord old;
  FindMedia(mediaBase, context.Arg(1), &old);
  // RenameMedia finds the media again under the writer lock and refuses
  // names that would break fields (kxMediaEdit.h).
  const MediaRecord r = RenameMedia(program.CatalogBase(), mediaBase, catalog, old, context.Arg(2));
  std::fprintf(context.Out(), "Renamed media %s to %s in %s\n", OneLine(old.Name).c_str(),
               OneLine(r.Name).c_str(), OneLine(catalog.GetPathName()).c_str());
  return 0;
}

// Sorts the options into two edits: changes for the media's record, marks for the facts store.
// Option values are checked before the catalog is looked up, so a usage error leaves both as they
// were.
int RunEdit(CliContext& context) {
  const CliOptions& options = context.Options();
  TkxMediaChanges changes;
  // A field is set only when its option was given. An empty value still counts as given, so
  // --comments with an empty text is a change, while leaving the option out is none.
  if (options.values.count("type")) changes.MediaType = MediaTypeOption(options.Value("type"));
  if (options.values.count("type-text")) changes.MediaTypeText = options.Value("type-text");
  if (options.values.count("comments")) changes.Comments = options.Value("comments");
  TkxMarksEdit marks;
  if (options.Has("location")) marks.Location = options.Value("location");
  if (options.Has("auto-update")) {
    const std::string value = options.Value("auto-update");
    if (value != "on" && value != "off") throw ECliUsage("--auto-update takes on or off");
    marks.AutoUpdate = value == "on";
  }
  // Tells whether the record itself is to be written. With --location alone it is false: EditMedia
  // is not called, and the record just read is used further on.
  const bool record = changes.MediaType || changes.MediaTypeText || changes.Comments;
  if (!record && !marks.Location && !marks.AutoUpdate) {
    throw ECliUsage("edit needs --type, --type-text, --comments, --location or --auto-update");
  }
  TkxProgram& program = context.Program();
  TkxCatCatalog& catalog = FindCatalog(context, context.Arg(0));
  TkxMediaBase& mediaBase = program.MediaBase();
  mediaBase.SetBaseName(catalog.GetNativePath());
  MediaRecord seen;
  FindMedia(mediaBase, context.Arg(1), &seen);
  // The record's fields first: a refused one leaves the side store as it was too.
  const MediaRecord r =
      record ? EditMedia(program.CatalogBase(), mediaBase, catalog, seen, changes) : seen;
  // Takes the record as EditMedia returned it, not the one read before, and the empty path for the
  // media itself.
  if (marks.Location || marks.AutoUpdate) EditMarks(catalog.GetNativePath(), r, "", marks);
  std::fprintf(context.Out(), "Edited media %s in %s\n", OneLine(r.Name).c_str(),
               OneLine(catalog.GetPathName()).c_str());
  return 0;
}

int RunDelete(CliContext& context) {
  TkxProgram& program = context.Program();
  TkxCatCatalog& catalog = FindCatalog(context, context.Arg(0));
  const std::string base = catalog.GetNativePath();
  TkxMediaBase& mediaBase = program.MediaBase();
  mediaBase.SetBaseName(base);
  MediaRecord r;
  FindMedia(mediaBase, context.Arg(1), &r);
  std::string unfinished;
  // Only this exception is held back, since the deletion is already committed when it comes; its
  // message waits until the success line is out. Other errors pass through, and nothing is then
  // reported as deleted.
  try {
    DeleteMediaNamed(program.CatalogBase(), mediaBase, base, r.Name);
  } catch (const EkxCommittedUnfinished& e) {
    unfinished = e.what();
  }
  std::fprintf(context.Out(), "Deleted media %s from %s\n", OneLine(r.Name).c_str(),
               OneLine(catalog.GetPathName()).c_str());
  // Done, with files still to put in place: said, but no failure.
  if (!unfinished.empty()) std::fprintf(stderr, "dorv-cli: %s\n", unfinished.c_str());
  return 0;
}

}  // namespace dorv::cli

namespace dorv::cli {

// Tells where a media, or one of its entries, is on the volumes mounted now. Only a path that was
// found goes to context.Out(); the other outcomes explain themselves on stderr and return
// kExitNothingFound, so a script can tell them apart from an answer.
int RunLocate(CliContext& context) {
  TkxProgram& program = context.Program();
  TkxCatCatalog& catalog = FindCatalog(context, context.Arg(0));
  const std::string base = catalog.GetNativePath();
  TkxMediaBase& mediaBase = program.MediaBase();
  mediaBase.SetBaseName(base);
  MediaRecord r;
  FindMedia(mediaBase, context.Arg(1), &r);
  // Without a path the entry is empty and the media itself is looked for. MediaFolderPath only
  // tidies separators, so it serves files as well as folders.
  const std::string entry =
      context.Options().args.size() > 2 ? MediaFolderPath(context.Arg(2)) : std::string();
  const TkxEntryLocation at =
      LocateCatalogEntry(base, r, entry, TkxEntryKind::Either, context.Volumes());
  switch (at.State) {
    case TkxEntryState::Found:
      // The path as the file system has it, so a script can use it as it is.
      if (context.Options().Switch("json")) {
        std::fputs(TkxJsonLine().Text("path", at.RealPath).Finish().c_str(), context.Out());
      } else {
        std::fprintf(context.Out(), "%s\n", at.RealPath.c_str());
      }
      return kExitDone;
    case TkxEntryState::NotMounted:
      std::fprintf(stderr,
                   "dorv-cli: Media Unavailable: the media %s (serial %s) was not found on any "
                   "mounted volume.\n",
                   OneLine(r.Name).c_str(), OneLine(r.SerialNumber).c_str());
      return kExitNothingFound;
    // RealPath names the archive here and InnerPath the place within it, so no path of the entry
    // itself is printed as a result.
    case TkxEntryState::InArchive:
      std::fprintf(stderr, "dorv-cli: %s is inside the archive %s\n", OneLine(at.InnerPath).c_str(),
                   OneLine(at.RealPath).c_str());
      return kExitNothingFound;
    case TkxEntryState::Changed:
      // Leaves the switch for the message below it; a state added later without a case of its own
      // would end there too.
      break;
  }
  std::fprintf(stderr, "dorv-cli: The media has changed since last catalog. Cannot find path: %s\n",
               OneLine(at.RealPath).c_str());
  return kExitNothingFound;
}

}  // namespace dorv::cli
