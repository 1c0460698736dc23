// The search window opened on a collection: a hand-picked collection's
// entries become the window's hits (one gone from the catalogs shows as
// gone), a saved search is typed into the search box and runs as the window
// shows.
#include "engine/archives/kxPlugins.h"
#include "engine/collections/kxCollectionHits.h"
#include "engine/collections/kxCollections.h"
#include "engine/program/kxProgram.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxTextOrder.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/TextQt.h"
#include "windows/search/frmMatches.h"

namespace dorv {

namespace {

// NODE of a saved search as dorv-cli takes it: '/' or '\' between the parts,
// with or without the root's name in front.
TkxCatalog* FindSavedNode(TkxCatFolder& root, std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  const size_t first = path.find_first_not_of('\\');
  if (first == std::string::npos) return &root;
  path = path.substr(first, path.find_last_not_of('\\') - first + 1);
  const std::string rootName = kCatalogsRootName;
  if (!SameTextAscii(path.substr(0, path.find('\\')), rootName))
    path = rootName + '\\' + path;
  else
    path = rootName + path.substr(rootName.size());
  return root.FindByPathName(path);
}

}  // namespace

int TFormMatches::OpenCollection(const TSearchWindowContext& context,
                                 const TkxCollection& collection, QWidget* parent) {
  TFormMatches window(context, parent);
  window.setWindowState(Qt::WindowMaximized);
  window.SetCollection(collection);
  return context.Dialogs.Exec(window);
}

void TFormMatches::SetCollection(const TkxCollection& collection) {
  TkxCatFolder& root = context_.Program.CatalogsRoot();
  collectionName_ = FromCatalogText(collection.Name);
  setWindowTitle(windowTitle() + QStringLiteral(" - ") + collectionName_);
  if (collection.IsSearch) {
    // The box takes the words; the search's options stay the window's own.
    TkxCatalog* node =
        collection.SearchArgs.empty() ? &root : FindSavedNode(root, collection.SearchArgs[0]);
    QStringList words;
    for (size_t i = 1; i < collection.SearchArgs.size(); ++i) {
      if (collection.SearchArgs[i].rfind("--", 0) != 0)
        words << FromCatalogText(collection.SearchArgs[i]);
    }
    collectionLines_.reset();
    SetSearch(node != nullptr ? *node : root, words.join(QLatin1Char(' ')));
    return;
  }
  auto lines = std::make_shared<TMoxLines>();
  for (const std::string& line : CollectionHitLines(root, context_.Program.Plugins(), collection))
    lines->Add(line);
  collectionLines_ = std::move(lines);
  SetSearch(root, QString());
}

}  // namespace dorv
