// dorv-cli commands over the catalog tree: list it, create catalogs and
// folders, list the medias of a catalog or folder.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/export/kxJsonLine.h"
#include "engine/export/kxMediaJson.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/marks/kxUserMarks.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxRestrictFalsePositive.h"
#include "engine/store/kxTextOrder.h"

namespace dorv::cli {

namespace {

// Prints the catalog tree or the medias below a node, and creates, moves, renames and deletes
// catalogs and folders on disk. Commands on existing nodes start from LoadedRoot, which loads the
// tree from disk, and look a node up by its typed path; the two creating commands work from a
// checked path alone. Node references belong to the tree last loaded, so none may be used after
// the next LoadedRoot. The checks here raise ECliUsage for a wrong command line and EkxError for a
// path or name that cannot be used.
TkxCatFolder& LoadedRoot(CliContext& context) {
  TkxCatFolder& root = context.Program().CatalogsRoot();
  root.LoadCatalogFromDisk();
  return root;
}

DORV_RESTRICT_FALSE_POSITIVE_BEGIN
std::string MediaCountText(int count) {
  std::string text(1, '(');
  text += GroupThousands(std::to_string(count));
  // Only a count of exactly 1 takes the singular; 0 reads "medias" too.
  text += count == 1 ? " media)" : " medias)";
  return text;
}
DORV_RESTRICT_FALSE_POSITIVE_END

// Output is UTF-8 whatever the catalog holds (kxNames.h), on one line.
std::string OneLine(std::string_view stored) {
  std::string text = NameToUtf8(stored);
  for (char& c : text) {
    // A line break or tab inside a name or comment would otherwise start a new output line or an
    // extra --tsv column.
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return text;
}

// Prints the node before its children. The "%*s" with an empty text writes depth * 2 blanks, so a
// node at depth 2 is indented by four; a backslash after the name marks a folder.
void PrintTree(std::FILE* out, TkxCatalog& node, int depth) {
  bool folder = dynamic_cast<TkxCatFolder*>(&node) != nullptr;
  std::fprintf(out, "%*s%s%s %s\n", depth * 2, "", OneLine(node.Name()).c_str(), folder ? "\\" : "",
               MediaCountText(node.GetMediaCount()).c_str());
  for (int i = 0; i < node.GetItemsCount(); ++i) PrintTree(out, *node.GetItems(i), depth + 1);
}

// A catalog path with at least one name below the root.
std::string NewItemPath(CliContext& context, const char* what) {
  std::string path = NormalizeCatalogPath(context.Arg(0));
  // The root alone leaves nothing to create, and the substr below counts on a separator and a name
  // after the root.
  if (path == kCatalogsRootName) throw ECliUsage(std::string("the ") + what + " needs a name");
  // Every name below the root becomes a file or folder name and a field of
  // search results.
  const std::string below = path.substr(std::string(kCatalogsRootName).size() + 1);
  // Fields count from 1. For "Photos\Trips" below the root n is 2, so the parent names are checked
  // as well as the new one.
  for (int i = 1, n = FieldCount(below, '\\'); i <= n; ++i) {
    const std::string name = NthField(i, below, '\\');
    const TkxNameFault fault = CheckFieldName(name);
    // Empty, "." and ".." are no paths at all: CatalogPathToNative says so.
    if (fault != TkxNameFault::None && fault != TkxNameFault::Empty &&
        fault != TkxNameFault::DotName) {
      // Only the last name can be the catalog; the names before it are folders, and the message
      // says which kind was refused. The string_view makes this a comparison of text, not of
      // pointers.
      const bool catalog = i == n && std::string_view(what) == "catalog";
      throw EkxError(NameFaultMessage(fault, catalog ? "catalog" : "catalog folder", name));
    }
  }
  return path;
}

}  // namespace

// One object a node: name, path, is_folder, medias (in the node and below it).
void PrintTreeJson(std::FILE* out, TkxCatalog& node) {
  const std::string line = TkxJsonLine()
                               .Text("name", node.Name())
                               .Text("path", node.GetPathName())
                               .Bool("is_folder", dynamic_cast<TkxCatFolder*>(&node) != nullptr)
                               .Number("medias", node.GetMediaCount())
                               .Finish();
  std::fputs(line.c_str(), out);
  // Children follow as lines of their own, not nested in the parent's object; a reader rebuilds
  // the tree from "path".
  for (int i = 0; i < node.GetItemsCount(); ++i) PrintTreeJson(out, *node.GetItems(i));
}

int RunCatalogs(CliContext& context) {
  if (context.Options().Switch("json")) {
    PrintTreeJson(context.Out(), LoadedRoot(context));
  } else {
    PrintTree(context.Out(), LoadedRoot(context), 0);
  }
  return kExitDone;
}

int RunNewCatalog(CliContext& context) {
  std::string path = NewItemPath(context, "catalog");
  TkxProgram& program = context.Program();
  // Reached only when NewItemPath has accepted the names, so a refused name leaves nothing behind
  // on disk.
  program.CatalogBase().CreateCatalogFiles(CatalogPathToNative(program.DataDir(), path));
  std::fprintf(context.Out(), "Created catalog %s\n", OneLine(path).c_str());
  return 0;
}

int RunNewFolder(CliContext& context) {
  std::string path = NewItemPath(context, "folder");
  CreateCatalogFolder(context.Program().DataDir(), path);
  std::fprintf(context.Out(), "Created folder %s\n", OneLine(path).c_str());
  return 0;
}

// Lists the medias of a node in one of three forms. JSON and TSV lines are written as the loop
// meets each media; the column form gathers its rows first, since its widths depend on all of
// them.
int RunMedias(CliContext& context) {
  std::string path = NormalizeCatalogPath(context.Arg(0));
  TkxCatalog* node = LoadedRoot(context).FindByPathName(path);
  if (node == nullptr) throw EkxError("Catalog not found: " + path);

  const bool json = context.Options().Switch("json"), tsv = context.Options().Switch("tsv");
  if (json && tsv) throw ECliUsage("--tsv and --json exclude each other");
  struct Row {
    std::string name, type, size, comments;
  };
  std::vector<Row> rows;
  size_t nameWidth = 0, typeWidth = 0, sizeWidth = 0;
  int count = node->GetMediaCount();
  // The whole records, one read of each catalog's table, for the JSON.
  std::map<TkxCatCatalog*, std::vector<MediaRecord>> records;
  // Their side stores, for the marks (null: none).
  std::map<TkxCatCatalog*, std::unique_ptr<TkxFactsStore>> stores;
  for (int i = 0; i < count; ++i) {
    TkxMedia* media = node->GetMedia(i);
    if (media == nullptr) continue;
    if (json) {
      // fresh is true only for the first media of a catalog, so the shared MediaBase is pointed at
      // that catalog and read once, however many of its medias follow.
      auto [it, fresh] = records.try_emplace(media->Catalog);
      if (fresh) {
        TkxMediaBase& mediaBase = context.Program().MediaBase();
        mediaBase.SetBaseName(media->Catalog->GetNativePath());
        it->second = mediaBase.ReadAllRecords();
      }
      // The media's index picks its record in the table just read. The cast turns a negative index
      // into a huge number, so one test covers both ends; a media outside the table gets no line.
      if (size_t(media->Index) < it->second.size()) {
        const MediaRecord& r = it->second[size_t(media->Index)];
        auto [store, opened] = stores.try_emplace(media->Catalog);
        // A null result stays in the map as well, so a catalog without a side store is not tried
        // again for its next media, and the marks keep their empty defaults.
        if (opened) store->second = TkxFactsStore::OpenToRead(media->Catalog->GetNativePath());
        TkxMediaMarks mediaMarks;
        TkxMarks marks;
        if (store->second) {
          mediaMarks = MediaMarksOf(*store->second, r);
          marks = MarksOf(*store->second, r, "");
        }
        const std::string line = MediaJson(r, media->Catalog->GetPathName(), mediaMarks, marks);
        std::fputs(line.c_str(), context.Out());
      }
      continue;
    }
    if (tsv) {
      // Size is the plain number here, for other programs to read, where the columns show
      // GetSizeText. The cast matches %lld whichever type the 64-bit size has.
      std::fprintf(context.Out(), "%s\t%s\t%lld\t%s\n", OneLine(media->Name).c_str(),
                   media->GetMediaTypeName().c_str(), static_cast<long long>(media->Size),
                   OneLine(media->Comments).c_str());
      continue;
    }
    Row row{OneLine(media->Name), media->GetMediaTypeName(), media->GetSizeText(),
            OneLine(media->Comments)};
    // Measured by DisplayWidth and not by bytes, as a UTF-8 character may take several bytes but
    // one column.
    nameWidth = std::max(nameWidth, DisplayWidth(row.name));
    typeWidth = std::max(typeWidth, DisplayWidth(row.type));
    sizeWidth = std::max(sizeWidth, DisplayWidth(row.size));
    rows.push_back(std::move(row));
  }
  for (const Row& row : rows) {
    // The widths are the maxima over these same rows, so no subtraction goes below zero. With a
    // nameWidth of 10, a name of width 4 is followed by 8 blanks: 6 to fill the column and 2
    // between columns. Sizes get their blanks in front, which aligns them right.
    std::string line = row.name + std::string(nameWidth - DisplayWidth(row.name) + 2, ' ') +
                       row.type + std::string(typeWidth - DisplayWidth(row.type) + 2, ' ') +
                       std::string(sizeWidth - DisplayWidth(row.size), ' ') + row.size;
    if (!row.comments.empty()) line += "  " + row.comments;
    std::fprintf(context.Out(), "%s\n", line.c_str());
  }
  return kExitDone;
}

}  // namespace dorv::cli

namespace dorv::cli {

namespace {

// The node at a typed path, of the kind the command works on: "Catalog not found: PATH",
// "Not a catalog folder: PATH".
template <typename Node>
Node& FindNode(TkxCatFolder& root, const std::string& text, const std::string& kind) {
  // The result refers into the tree of root and lasts only as long as that tree.
  const std::string path = NormalizeCatalogPath(text);
  TkxCatalog* node = root.FindByPathName(path);
  if (node == nullptr) {
    // Capitalizes the first letter by arithmetic, "catalog" to "Catalog", so kind must begin with
    // a lowercase ASCII letter.
    throw EkxError(std::string(1, char(kind[0] - 'a' + 'A')) + kind.substr(1) +
                   " not found: " + path);
  }
  auto* found = dynamic_cast<Node*>(node);
  if (found == nullptr) throw EkxError("Not a " + kind + ": " + path);
  return *found;
}

}  // namespace

int RunMoveCatalog(CliContext& context) {
  TkxCatFolder& tree = LoadedRoot(context);
  // Both nodes come from the one tree loaded above; loading it again between the two lookups would
  // leave the first reference dangling.
  auto& catalog = FindNode<TkxCatCatalog>(tree, context.Arg(0), "catalog");
  auto& folder = FindNode<TkxCatFolder>(tree, context.Arg(1), "catalog folder");
  // Copied as text, since the paths are still needed once the move has made the nodes invalid.
  const std::string from = catalog.GetPathName(), to = folder.GetPathName();
  std::vector<std::string> before;
  for (int i = 0; i < folder.GetItemsCount(); ++i) before.push_back(folder.GetItems(i)->Name());
  catalog.MoveToFolder(folder);
  // A name taken in the folder makes the moved catalog "Name (2)": the one not there before.
  // The tree is read again: the nodes above are gone then.
  TkxCatFolder& root = LoadedRoot(context);
  // Stays the old path when no new catalog turns up in the folder. If the folder held "Photos" and
  // another "Photos" moves in, before has "Photos", and the only catalog missing from it is
  // "Photos (2)", whose path is reported.
  std::string moved = from;
  if (auto* newFolder = dynamic_cast<TkxCatFolder*>(root.FindByPathName(to))) {
    for (int i = 0; i < newFolder->GetItemsCount(); ++i) {
      TkxCatalog* child = newFolder->GetItems(i);
      if (dynamic_cast<TkxCatCatalog*>(child) != nullptr &&
          std::find(before.begin(), before.end(), child->Name()) == before.end()) {
        moved = child->GetPathName();
      }
    }
  }
  std::fprintf(context.Out(), "Moved catalog %s to %s\n", OneLine(from).c_str(),
               OneLine(moved).c_str());
  return kExitDone;
}

namespace {

int RenameNode(CliContext& context, TkxCatalog& node, const char* kind) {
  // Taken before the rename, so the message can name the old path.
  const std::string from = node.GetPathName();
  const std::string name = context.Arg(1);
  node.RenameOnDisk(name);
  std::fprintf(context.Out(), "Renamed %s %s to %s\n", kind, OneLine(from).c_str(),
               OneLine(node.ParentPath() + "\\" + name).c_str());
  return kExitDone;
}

int DeleteNode(CliContext& context, TkxCatalog& node, const char* kind) {
  // Taken first, so the message needs nothing from the node after its deletion.
  const std::string path = node.GetPathName();
  node.DeleteFromDisk();
  std::fprintf(context.Out(), "Moved %s %s to the trash\n", kind, OneLine(path).c_str());
  return kExitDone;
}

}  // namespace

int RunRenameCatalog(CliContext& context) {
  return RenameNode(
      context, FindNode<TkxCatCatalog>(LoadedRoot(context), context.Arg(0), "catalog"), "catalog");
}

int RunRenameFolder(CliContext& context) {
  return RenameNode(context,
                    FindNode<TkxCatFolder>(LoadedRoot(context), context.Arg(0), "catalog folder"),
                    "folder");
}

int RunDeleteCatalog(CliContext& context) {
  return DeleteNode(
      context, FindNode<TkxCatCatalog>(LoadedRoot(context), context.Arg(0), "catalog"), "catalog");
}

int RunDeleteFolder(CliContext& context) {
  auto& folder = FindNode<TkxCatFolder>(LoadedRoot(context), context.Arg(0), "catalog folder");
  // The root is a TkxCatFolder too and passes FindNode's check of the kind; its empty parent path
  // is what tells it apart.
  if (folder.ParentPath().empty()) {
    throw EkxError(std::string("The root folder ") + kCatalogsRootName + " cannot be deleted");
  }
  return DeleteNode(context, folder, "folder");
}

}  // namespace dorv::cli
