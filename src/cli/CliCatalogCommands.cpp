// dorv-cli commands over the catalog tree: list it, create catalogs and
// folders, list the medias of a catalog or folder.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxRestrictFalsePositive.h"

namespace dorv::cli {

namespace {

TkxCatFolder& LoadedRoot(CliContext& context) {
  TkxCatFolder& root = context.Program().CatalogsRoot();
  root.LoadCatalogFromDisk();
  return root;
}

DORV_RESTRICT_FALSE_POSITIVE_BEGIN
std::string MediaCountText(int count) {
  return "(" + GroupThousands(std::to_string(count)) + (count == 1 ? " media)" : " medias)");
}
DORV_RESTRICT_FALSE_POSITIVE_END

// Output is UTF-8 whatever the catalog holds (kxNames.h), on one line.
std::string OneLine(std::string_view stored) {
  std::string text = NameToUtf8(stored);
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return text;
}

void PrintTree(std::FILE* out, TkxCatalog& node, int depth) {
  bool folder = dynamic_cast<TkxCatFolder*>(&node) != nullptr;
  std::fprintf(out, "%*s%s%s %s\n", depth * 2, "", OneLine(node.Name()).c_str(), folder ? "\\" : "",
               MediaCountText(node.GetMediaCount()).c_str());
  for (int i = 0; i < node.GetItemsCount(); ++i) PrintTree(out, *node.GetItems(i), depth + 1);
}

// A catalog path with at least one name below the root.
std::string NewItemPath(CliContext& context, const char* what) {
  std::string path = NormalizeCatalogPath(context.Arg(0));
  if (path == kCatalogsRootName) throw ECliUsage(std::string("the ") + what + " needs a name");
  // Every name below the root becomes a file or folder name and a field of
  // search results.
  const std::string below = path.substr(std::string(kCatalogsRootName).size() + 1);
  for (int i = 1, n = FieldCount(below, '\\'); i <= n; ++i) {
    const std::string name = NthField(i, below, '\\');
    const TkxNameFault fault = CheckFieldName(name);
    // Empty, "." and ".." are no paths at all: CatalogPathToNative says so.
    if (fault != TkxNameFault::None && fault != TkxNameFault::Empty &&
        fault != TkxNameFault::DotName) {
      const bool catalog = i == n && std::string_view(what) == "catalog";
      throw EkxError(NameFaultMessage(fault, catalog ? "catalog" : "catalog folder", name));
    }
  }
  return path;
}

}  // namespace

int RunCatalogs(CliContext& context) {
  PrintTree(context.Out(), LoadedRoot(context), 0);
  return 0;
}

int RunNewCatalog(CliContext& context) {
  std::string path = NewItemPath(context, "catalog");
  TkxProgram& program = context.Program();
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

int RunMedias(CliContext& context) {
  std::string path = NormalizeCatalogPath(context.Arg(0));
  TkxCatalog* node = LoadedRoot(context).FindByPathName(path);
  if (node == nullptr) throw EkxError("Catalog not found: " + path);

  struct Row {
    std::string name, type, size, comments;
  };
  std::vector<Row> rows;
  size_t nameWidth = 0, typeWidth = 0, sizeWidth = 0;
  int count = node->GetMediaCount();
  for (int i = 0; i < count; ++i) {
    TkxMedia* media = node->GetMedia(i);
    if (media == nullptr) continue;
    Row row{OneLine(media->Name), media->GetMediaTypeName(), media->GetSizeText(),
            OneLine(media->Comments)};
    nameWidth = std::max(nameWidth, DisplayWidth(row.name));
    typeWidth = std::max(typeWidth, DisplayWidth(row.type));
    sizeWidth = std::max(sizeWidth, DisplayWidth(row.size));
    rows.push_back(std::move(row));
  }
  for (const Row& row : rows) {
    std::string line = row.name + std::string(nameWidth - DisplayWidth(row.name) + 2, ' ') +
                       row.type + std::string(typeWidth - DisplayWidth(row.type) + 2, ' ') +
                       std::string(sizeWidth - DisplayWidth(row.size), ' ') + row.size;
    if (!row.comments.empty()) line += "  " + row.comments;
    std::fprintf(context.Out(), "%s\n", line.c_str());
  }
  return 0;
}

}  // namespace dorv::cli
