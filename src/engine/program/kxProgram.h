// TkxProgram: the owner of the objects that live for a whole run.
//
// It creates them over one data directory in this order, and destroys them in
// the reverse order:
//
//   MediaBase            the media table object
//   CatalogsRoot         the root folder "Catalogs" (not loaded yet: call
//                        CatalogsRoot().LoadCatalogFromDisk())
//   Plugins              the plug-in registry: every library of the plugins
//                        folder, loaded at once (see the constructor)
//   ActiveCatalogSource  with MediaBase and then CatalogBase as its clients
//   CatalogBase          the contents-file object; creating it makes sure the
//                        "Catalogs" folder exists, moving the catalogs of an
//                        old installation that lay in the data directory into
//                        it when it did not
//
// Creating one also installs the store's post-commit hook (kxCatalogHooks.h):
// from then on every add, update and removal refreshes the catalog's name
// index in the background, for the rest of the process.
//
// The program makes one; tests and tools make their own over any folder.
#pragma once

#include <memory>
#include <string>

#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxFileOperations.h"
#include "engine/store/kxInterfaces.h"
#include "engine/store/kxMediaBase.h"

namespace dorv {

class TkxProgram {
 public:
  // dataDir: the folder that holds (or will hold) "Catalogs"; it must exist.
  // fileOps: how catalogs are moved and deleted (the desktop trash in the
  // program); null uses TkxPlainFileOperations.
  // pluginsDir: the folder whose libraries the registry loads; empty uses
  // the install directory's plugins folder (kxPaths.h). fileOps must
  // outlive this object. loadPlugins false leaves the registry empty: for
  // callers that only read catalogs, which need no plug-in's libraries.
  explicit TkxProgram(std::string dataDir, IkxFileOperations* fileOps = nullptr,
                      std::string pluginsDir = {}, bool loadPlugins = true);
  ~TkxProgram();
  TkxProgram(const TkxProgram&) = delete;
  TkxProgram& operator=(const TkxProgram&) = delete;

  const std::string& DataDir() const { return context_.dataDir; }
  // Native path of the "Catalogs" folder.
  std::string CatalogsDir() const;

  TkxMediaBase& MediaBase() { return *mediaBase_; }
  TkxCatFolder& CatalogsRoot() { return *catalogsRoot_; }
  TkxPlugins& Plugins() { return *plugins_; }
  const TkxPlugins& Plugins() const { return *plugins_; }
  TkxActiveCatalogSource& ActiveCatalogSource() { return *activeCatalogSource_; }
  TkxCatalogBase& CatalogBase() { return *catalogBase_; }
  IkxFileOperations& FileOperations() { return *context_.fileOps; }
  const TkxCatalogContext& Context() const { return context_; }

 private:
  // Declared in creation order, so that members built before a failure are
  // destroyed in reverse order too.
  std::unique_ptr<IkxFileOperations> ownFileOps_;
  TkxCatalogContext context_;
  std::unique_ptr<TkxMediaBase> mediaBase_;
  std::unique_ptr<TkxCatFolder> catalogsRoot_;
  std::unique_ptr<TkxPlugins> plugins_;
  std::unique_ptr<TkxActiveCatalogSource> activeCatalogSource_;
  std::unique_ptr<TkxCatalogBase> catalogBase_;
};

}  // namespace dorv
