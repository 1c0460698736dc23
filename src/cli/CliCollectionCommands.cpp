// dorv-cli collection and collections: named sets of entries across
// catalogs, hand-picked or saved searches, kept in the data directory
// (kxCollections.h).
//
//   collection add NAME CATALOG MEDIA PATH     the entry joins NAME (made when missing)
//   collection remove NAME [CATALOG MEDIA PATH] the entry leaves NAME, or NAME goes
//   collection save NAME NODE WORDS... [search options]
//   collection show NAME [--tsv|--json]        one entry a line, in search's columns
//
// An entry whose catalog, media or path is no longer there is shown after the
// others as gone (size "<GONE>", "gone":true in JSON), never left out.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliSearchOutput.h"
#include "engine/collections/kxCollections.h"
#include "engine/export/kxJsonLine.h"
#include "engine/search/MoxLines.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxTextOrder.h"

namespace dorv::cli {

namespace {

// Keeps named collections, each a list of entries or a saved search, and prints them in the forms
// search uses. RunCollection picks the action: show reads the collections and hands one to Show,
// while save, add and remove edit them inside a callback given to ChangeCollections and raise from
// there when the change is not allowed. A saved search is stored as argument words, which
// SearchOptions parses back into a command line, once to check them on saving and again on
// showing. Hand-picked entries are looked up in their catalogs at every show, and those that fail
// go to PrintGone.
std::string OneLine(std::string_view stored) {
  std::string text = NameToUtf8(stored);
  for (char& c : text) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
    // count as below 0x20 and be blanked.
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

// The --tsv and --json of show; any other option belongs to a saved search only.
THitsForm OutputForm(const CliOptions& options, bool searchOptionsAllowed) {
  // Positional arguments are items with an empty option name and pass; only named options are
  // judged.
  for (const CliItem& item : options.items) {
    if (!item.option.empty() && item.option != "tsv" && item.option != "json" &&
        !searchOptionsAllowed) {
      throw ECliUsage("collection: --" + item.option + " belongs to a saved search (save)");
    }
  }
  const bool json = options.Switch("json"), tsv = options.Switch("tsv");
  if (json && tsv) throw ECliUsage("--tsv and --json exclude each other");
  return json ? THitsForm::Json : tsv ? THitsForm::Tsv : THitsForm::Columns;
}

// The search's own arguments as given after "save NAME", options in their places.
std::vector<std::string> SearchArgs(const CliOptions& options) {
  std::vector<std::string> args;
  size_t seen = 0;
  for (const CliItem& item : options.items) {
    if (item.option.empty()) {
      // The first two positional words are the action and NAME. From "save Trips NODE jpg" only
      // NODE and jpg are kept, while options are kept wherever they stand.
      if (++seen > 2) args.push_back(item.value);
      continue;
    }
    if (item.option == "tsv" || item.option == "json") continue;  // the form of show
    // Rebuilt as one word, "--name=value", or "--name" when there is no value, so an option cannot
    // be parted from its value when the words are parsed again.
    args.push_back("--" + item.option + (item.value.empty() ? "" : "=" + item.value));
  }
  return args;
}

// The options of `dorv-cli search ARGS...` over the same data directory; raises as the
// command line would.
CliOptions SearchOptions(const CliContext& context, const std::vector<std::string>& args,
                         THitsForm form) {
  // Starts with a program name and the command, as a real argv would, since ParseCommandLine is
  // given the same layout.
  std::vector<std::string> words = {"dorv-cli", "search"};
  words.insert(words.end(), args.begin(), args.end());
  if (form == THitsForm::Tsv) words.push_back("--tsv");
  if (form == THitsForm::Json) words.push_back("--json");
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must be complete before this loop and
  // stay unchanged until the parse is done.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::vector<CliCommandDef> defs(Commands().begin(), Commands().end());
  // The count leaves out the closing null pointer, as argc does.
  CliOptions options = ParseCommandLine(int(argv.size() - 1), argv.data(), defs);
  // The saved words are parsed apart from the current command line, so the data directory in use
  // has to be carried over.
  options.dataDir = context.Options().dataDir;
  return options;
}

void PrintGone(std::FILE* out, const TkxCollectionEntry& e, THitsForm form) {
  // The catalog as search results name it: its path below the tree's root.
  const std::string root = std::string(kCatalogsRootName) + '\\';
  const std::string catalog =
      e.Catalog.rfind(root, 0) == 0 ? e.Catalog.substr(root.size()) : e.Catalog;
  // Splits "a\b\c.txt" into the name "c.txt" and the folder "a\b\", which keeps its last
  // separator. A path without a separator is all name, with an empty folder.
  const size_t cut = e.Path.rfind('\\');
  const std::string name = cut == std::string::npos ? e.Path : e.Path.substr(cut + 1);
  const std::string folder = cut == std::string::npos ? "" : e.Path.substr(0, cut + 1);
  if (form == THitsForm::Json) {
    std::fputs(TkxJsonLine()
                   .Text("name", name)
                   .TextOrNull("size", "")
                   .Bool("is_folder", false)
                   .Text("media", e.Media)
                   .Text("path", folder)
                   .TextOrNull("modified", "")
                   .Text("catalog", catalog)
                   .Bool("gone", true)
                   .Finish()
                   .c_str(),
               out);
    return;
  }
  const char* separator = form == THitsForm::Tsv ? "\t" : "  ";
  // The two separators in a row after the folder leave the modified column empty, so the catalog
  // still lands in its own column.
  std::fprintf(out, "%s%s<GONE>%s%s%s%s%s%s%s\n", OneLine(name).c_str(), separator, separator,
               OneLine(e.Media).c_str(), separator, OneLine(folder).c_str(), separator, separator,
               OneLine(catalog).c_str());
}

// Shows one collection and returns the exit code. A saved search runs as a search of its own, with
// that command's result; for entries, the found ones are written first and the gone ones after
// them.
int Show(CliContext& context, const TkxCollection& collection, THitsForm form) {
  if (collection.IsSearch) {
    CliContext search(SearchOptions(context, collection.SearchArgs, form), context.Out());
    return RunSearch(search);
  }
  TMoxLines lines;
  std::vector<const TkxCollectionEntry*> gone;
  for (const TkxCollectionEntry& e : collection.Entries) {
    // Caught for each entry, so one missing catalog, media or path does not end the listing. The
    // pointers kept in gone lead into collection.Entries, which does not change here.
    try {
      const TFoundEntry found = FindMediaEntry(context, e.Catalog, e.Media, e.Path, false);
      const size_t cut = found.StoredPath.rfind('\\');
      const std::string folder =
          cut == std::string::npos ? std::string() : found.StoredPath.substr(0, cut + 1);
      AppendResultLine(lines, found.Line, folder, NameAsField(found.Record.Name),
                       NameAsField(found.CatalogField));
    } catch (const EkxError&) {
      gone.push_back(&e);
    }
  }
  if (!WriteSearchHits(context.Out(), lines, nullptr, form)) {
    throw EkxError("The entries could not be written.");
  }
  for (const TkxCollectionEntry* e : gone) PrintGone(context.Out(), *e, form);
  if (!gone.empty()) {
    // Goes to stderr, so the TSV or JSON on the output stays free of it.
    std::fprintf(stderr, "dorv-cli: %zu entr%s of %s %s gone from the catalogs\n", gone.size(),
                 gone.size() == 1 ? "y" : "ies", OneLine(collection.Name).c_str(),
                 gone.size() == 1 ? "is" : "are");
  }
  // Only a collection without entries counts as nothing found; one whose entries are all gone has
  // still printed lines and returns kExitDone.
  return collection.Entries.empty() ? kExitNothingFound : kExitDone;
}

}  // namespace

int RunCollection(CliContext& context) {
  const std::vector<std::string>& args = context.Options().args;
  if (args.size() < 2)
    throw ECliUsage("collection needs an action (add, remove, save, show) and NAME");
  const std::string& action = args[0];
  const std::string& name = args[1];
  const std::string& dataDir = context.ReadingProgram().DataDir();
  if (action == "show") {
    const THitsForm form = OutputForm(context.Options(), false);
    if (args.size() != 2) throw ECliUsage("collection show takes NAME only");
    std::vector<TkxCollection> collections = ReadCollections(dataDir);
    const TkxCollection* collection = FindCollection(collections, name);
    if (collection == nullptr) throw EkxError("Collection not found: " + name);
    return Show(context, *collection, form);
  }
  if (action == "save") {
    if (args.size() < 3) throw ECliUsage("collection save needs NAME, NODE and the search's words");
    CheckCollectionName(name);
    const std::vector<std::string> searchArgs = SearchArgs(context.Options());
    // Refused now as search would refuse it when shown.
    CheckSearchArgs(SearchOptions(context, searchArgs, THitsForm::Columns));
    ChangeCollections(dataDir, [&](std::vector<TkxCollection>& collections) {
      TkxCollection* found = FindCollection(collections, name);
      if (found != nullptr && !found->IsSearch) {
        throw EkxError("The collection " + found->Name +
                       " holds hand-picked entries; choose another name.");
      }
      // A new element has an empty name and takes the typed one; an existing saved search keeps
      // its stored name and has its words replaced.
      if (found == nullptr) found = &collections.emplace_back();
      *found = {found->Name.empty() ? name : found->Name, true, {}, searchArgs};
      return true;
    });
    std::fprintf(context.Out(), "Saved search %s\n", OneLine(name).c_str());
    return kExitDone;
  }
  // Called for its checks alone, the form is not used: it raises on search options that mean
  // nothing to add and remove.
  OutputForm(context.Options(), false);
  if (action == "add") {
    if (args.size() != 5) throw ECliUsage("collection add takes NAME CATALOG MEDIA PATH");
    CheckCollectionName(name);
    // Looked up before anything is changed, so an entry that cannot be found does not create the
    // collection. What is stored is the catalog, media name and path as found, not as typed.
    const TFoundEntry found = FindMediaEntry(context, args[2], args[3], args[4], false);
    const TkxCollectionEntry entry{found.Catalog, found.Record.Name, found.StoredPath};
    ChangeCollections(dataDir, [&](std::vector<TkxCollection>& collections) {
      TkxCollection* collection = FindCollection(collections, name);
      if (collection != nullptr && collection->IsSearch) {
        throw EkxError("The collection " + collection->Name +
                       " is a saved search; entries are added to a collection of their own.");
      }
      if (collection == nullptr)
        collection = &collections.emplace_back(TkxCollection{name, false, {}, {}});
      for (const TkxCollectionEntry& e : collection->Entries) {
        // An entry already there is not added twice; false reports an unchanged list. The command
        // still prints "Added", so repeating it does no harm.
        if (e == entry) return false;
      }
      collection->Entries.push_back(entry);
      return true;
    });
    std::fprintf(context.Out(), "Added %s to %s\n", OneLine(args[4]).c_str(),
                 OneLine(name).c_str());
    return kExitDone;
  }
  if (action == "remove") {
    // Anything between NAME alone and a full entry is refused, so a forgotten PATH cannot remove
    // the whole collection.
    if (args.size() != 2 && args.size() != 5) {
      throw ECliUsage("collection remove takes NAME, or NAME CATALOG MEDIA PATH");
    }
    bool removed = false;
    ChangeCollections(dataDir, [&](std::vector<TkxCollection>& collections) {
      TkxCollection* collection = FindCollection(collections, name);
      if (collection == nullptr) throw EkxError("Collection not found: " + name);
      if (args.size() == 2) {
        // The pointer's distance from the start of the vector is the index to erase; collection
        // must not be used after this.
        collections.erase(collections.begin() + (collection - collections.data()));
        removed = true;
        return true;
      }
      // The entry as it was added, or as the catalog names it today.
      const std::string catalog = NormalizeCatalogPath(args[2]);
      std::string path = args[4];
      // Stored paths use backslashes, so an entry typed as a/b is compared as a\b.
      for (char& c : path) {
        if (c == '/') c = '\\';
      }
      // Compares texts only and opens no catalog, so an entry already gone from its catalog can
      // still be removed. The flag is set inside the test because the callback has to report
      // whether anything matched.
      std::erase_if(collection->Entries, [&](const TkxCollectionEntry& e) {
        const bool same = SameTextAscii(e.Catalog, catalog) && SameTextAscii(e.Media, args[3]) &&
                          SameTextAscii(e.Path, path);
        removed = removed || same;
        return same;
      });
      return removed;
    });
    // With NAME alone the callback has either raised or set removed, so args[4] is read here only
    // when five arguments were given.
    if (!removed) throw EkxError("Not in the collection " + name + ": " + args[4]);
    std::fprintf(context.Out(), "Removed %s\n", OneLine(args.size() == 2 ? name : args[4]).c_str());
    return kExitDone;
  }
  throw ECliUsage("collection: unknown action " + action + " (add, remove, save, show)");
}

int RunCollections(CliContext& context) {
  const bool json = context.Options().Switch("json");
  std::vector<TkxCollection> collections = ReadCollections(context.ReadingProgram().DataDir());
  for (const TkxCollection& c : collections) {
    std::string what;
    // Joins the words with single blanks for the plain text line; JSON gets them as separate texts
    // instead, which keeps a word containing a blank whole.
    for (const std::string& a : c.SearchArgs) what += (what.empty() ? "" : " ") + a;
    if (json) {
      TkxJsonLine line;
      line.Text("name", c.Name).Text("kind", c.IsSearch ? "search" : "entries");
      if (c.IsSearch) {
        line.Texts("search", c.SearchArgs);
      } else {
        line.Number("entries", int64_t(c.Entries.size()));
      }
      std::fputs(line.Finish().c_str(), context.Out());
    } else if (c.IsSearch) {
      std::fprintf(context.Out(), "%s\tsearch %s\n", OneLine(c.Name).c_str(),
                   OneLine(what).c_str());
    } else {
      std::fprintf(context.Out(), "%s\t%zu entr%s\n", OneLine(c.Name).c_str(), c.Entries.size(),
                   c.Entries.size() == 1 ? "y" : "ies");
    }
  }
  // The notice goes to stderr and the output stays empty in both forms; the exit code tells a
  // script the same.
  if (collections.empty()) {
    std::fputs("dorv-cli: no collections\n", stderr);
    return kExitNothingFound;
  }
  return kExitDone;
}

}  // namespace dorv::cli
