// dorv-cli tag, note, rate and tags: the user's marks of a media and its
// folders and files (kxUserMarks.h).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/export/kxJsonLine.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/marks/kxUserMarks.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxNames.h"

namespace dorv::cli {

namespace {

// Edits and counts the user's marks from the command line. The tag, note and rate commands check
// their arguments first and put the change in a TkxMarksEdit; FindMediaEntry then turns the typed
// names into a base, a record and a stored path, EditMarks applies the change, and Report prints
// the marks it returns. The tags command instead collects the catalogs at or below a node and sums
// the tag counts of their facts stores in one map. OneLine turns control bytes into spaces, so a
// line break or tab kept in a name or note cannot split an output line.
std::string OneLine(std::string_view stored) {
  std::string text = NameToUtf8(stored);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text.append(", ");
    text.append(w);
  }
  return text;
}

// What an edit of an entry's marks leaves, on one line.
int Report(CliContext& context, const TFoundEntry& found, const std::string& typedPath,
           const TkxMarks& marks) {
  std::string what;
  if (!found.StoredPath.empty()) what.append(OneLine(typedPath)).append(" on ");
  what.append("media ").append(OneLine(found.Record.Name));
  const std::string tags = marks.Tags.empty() ? std::string("-") : Joined(marks.Tags);
  const std::string note = marks.Note.empty() ? std::string("-") : OneLine(marks.Note);
  std::fprintf(context.Out(), "%s: tags %s; rating %d; note %s\n", what.c_str(), tags.c_str(),
               marks.Rating, note.c_str());
  return kExitDone;
}

}  // namespace

int RunTag(CliContext& context) {
  const std::vector<std::string>& args = context.Options().args;
  if (args.size() < 3) throw ECliUsage("tag needs CATALOG, MEDIA and at least one +WORD or -WORD");
  // The third argument is the entry unless it is already a tag to add or remove.
  size_t first = 2;
  std::string path;
  // For CATALOG MEDIA +work the path stays empty and the words start at 2, so the media itself is
  // tagged; for CATALOG MEDIA docs/a.txt +work they start at 3. An entry whose own name begins
  // with + or - needs a leading slash to be taken as a path.
  if (args[2].empty() || (args[2][0] != '+' && args[2][0] != '-')) {
    path = args[2];
    first = 3;
  }
  TkxMarksEdit edit;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& word = args[i];
    // The length is tested first, so an empty argument never reaches word[0], and a lone + or - is
    // refused because no tag follows it.
    if (word.size() < 2 || (word[0] != '+' && word[0] != '-')) {
      throw ECliUsage("a tag is given as +WORD (added) or -WORD (removed): " + word);
    }
    (word[0] == '+' ? edit.AddTags : edit.RemoveTags).push_back(word.substr(1));
  }
  // Reached with nothing gathered when the third argument was a path and no word came after it.
  if (edit.AddTags.empty() && edit.RemoveTags.empty()) {
    throw ECliUsage("tag needs at least one +WORD or -WORD");
  }
  const TFoundEntry found = FindMediaEntry(context, path, true);
  return Report(context, found, path, EditMarks(found.Base, found.Record, found.StoredPath, edit));
}

int RunNote(CliContext& context) {
  const std::vector<std::string>& args = context.Options().args;
  if (args.size() < 3 || args.size() > 4) {
    throw ECliUsage("note takes CATALOG MEDIA [PATH] TEXT (an empty TEXT clears the note)");
  }
  // TEXT is the last argument in both forms, so only a fourth argument makes the third one a path;
  // otherwise the note belongs to the media itself.
  const std::string path = args.size() == 4 ? args[2] : std::string();
  TkxMarksEdit edit;
  edit.Note = args.back();
  const TFoundEntry found = FindMediaEntry(context, path, true);
  return Report(context, found, path, EditMarks(found.Base, found.Record, found.StoredPath, edit));
}

int RunRate(CliContext& context) {
  const std::string& n = context.Arg(3);
  // Exactly one character is accepted, so "10", "-1" and an empty text are refused before the
  // digit is converted.
  if (n.size() != 1 || n[0] < '0' || n[0] > '5') {
    throw ECliUsage("rate takes a rating from 0 (none) to 5");
  }
  TkxMarksEdit edit;
  edit.Rating = n[0] - '0';
  // "/" rates the media itself.
  const TFoundEntry found = FindMediaEntry(context, context.Arg(2), true);
  return Report(context, found, context.Arg(2),
                EditMarks(found.Base, found.Record, found.StoredPath, edit));
}

int RunTags(CliContext& context) {
  const std::string path =
      NormalizeCatalogPath(context.Options().args.empty() ? "" : context.Arg(0));
  TkxCatFolder& root = context.ReadingProgram().CatalogsRoot();
  root.LoadCatalogFromDisk();
  TkxCatalog* node = root.FindByPathName(path);
  if (node == nullptr) throw EkxError("Catalog not found: " + path);
  std::vector<TkxCatCatalog*> catalogs;
  // The path may name one catalog or a folder; for a folder the iterator supplies the nodes and
  // the cast keeps the catalogs among them.
  if (auto* catalog = dynamic_cast<TkxCatCatalog*>(node)) {
    catalogs.push_back(catalog);
  } else {
    TkxCatalogIterator it(node);
    for (it.First(); !it.IsDone(); it.Next(false)) {
      if (auto* catalog = dynamic_cast<TkxCatCatalog*>(it.Current())) catalogs.push_back(catalog);
    }
  }
  // Counted over the catalogs as one; case ignored, the first spelling shown.
  std::map<std::string, std::pair<std::string, int64_t>> counts;
  for (TkxCatCatalog* catalog : catalogs) {
    const std::string base = catalog->GetNativePath();
    const std::unique_ptr<TkxFactsStore> store = TkxFactsStore::OpenToRead(base);
    // A catalog whose facts store does not open for reading adds nothing to the counts and does
    // not stop the others.
    if (!store) continue;
    const std::vector<MediaRecord> records = ReadMediaTable(TkxCatalogFiles::Of(base).Dat);
    for (const auto& [tag, count] : TagCounts(*store, records)) {
      // The folded tag is the key: "Work" counted 2 in one catalog and "work" 3 in the next give
      // one line, "Work" with 5. The map also puts the output in the order of the folded keys.
      std::string key = FoldName(tag, true);
      auto& entry = counts[key];
      if (entry.first.empty()) entry.first = tag;
      entry.second += count;
    }
  }
  const bool json = context.Options().Switch("json");
  for (const auto& [key, entry] : counts) {
    if (json) {
      std::fputs(
          TkxJsonLine().Text("tag", entry.first).Number("count", entry.second).Finish().c_str(),
          context.Out());
    } else {
      std::fprintf(context.Out(), "%s\t%lld\n", OneLine(entry.first).c_str(),
                   static_cast<long long>(entry.second));
    }
  }
  // The notice goes to stderr, so a script reading the output gets nothing, and the exit status
  // tells it why.
  if (counts.empty()) {
    std::fputs("dorv-cli: no tags\n", stderr);
    return kExitNothingFound;
  }
  return kExitDone;
}

}  // namespace dorv::cli
