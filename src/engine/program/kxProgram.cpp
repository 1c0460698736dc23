#include "engine/program/kxProgram.h"

#include <utility>

#include "engine/search/kxIndexRebuilds.h"
#include "engine/search/kxNameIndex.h"
#include "engine/settings/kxPaths.h"
#include "engine/store/kxCatalogHooks.h"

namespace dorv {

TkxProgram::TkxProgram(std::string dataDir, IkxFileOperations* fileOps, std::string pluginsDir,
                       bool loadPlugins) {
  if (fileOps == nullptr) {
    ownFileOps_ = std::make_unique<TkxPlainFileOperations>();
    fileOps = ownFileOps_.get();
  }
  context_.dataDir = std::move(dataDir);
  context_.fileOps = fileOps;
  // Both front ends honour the setting from the start.
  SetNameIndexesEnabled(LoadNameIndexSetting(context_.dataDir));
  // The store's writers have the index follow every change they commit. The
  // hook needs nothing of this object, so it stays for the rest of the run.
  SetCatalogCommittedHook(RefreshIndexInBackground);

  mediaBase_ = std::make_unique<TkxMediaBase>();
  context_.mediaBase = mediaBase_.get();
  catalogsRoot_ = std::make_unique<TkxCatFolder>(kCatalogsRootName, "", context_);
  if (!loadPlugins) {
    plugins_ = std::make_unique<TkxPlugins>();
  } else {
    if (pluginsDir.empty()) pluginsDir = PluginsDirFor(CurrentPathInputs());
    plugins_ = std::make_unique<TkxPlugins>(pluginsDir);
  }
  activeCatalogSource_ = std::make_unique<TkxActiveCatalogSource>(context_.dataDir);
  catalogBase_ = std::make_unique<TkxCatalogBase>(*plugins_);
  TkxCatalogBase::MoveLegacyCatalogs(context_.dataDir, CatalogsDir(), *context_.fileOps);

  activeCatalogSource_->AddClient(*mediaBase_);
  activeCatalogSource_->AddClient(*catalogBase_);
}

TkxProgram::~TkxProgram() {
  // context_ and ownFileOps_ are left out here: as members they are destroyed after this body, so
  // they outlive the objects built over them.
  catalogBase_.reset();
  activeCatalogSource_.reset();
  plugins_.reset();
  catalogsRoot_.reset();
  mediaBase_.reset();
}

std::string TkxProgram::CatalogsDir() const {
  return CatalogPathToNative(context_.dataDir, kCatalogsRootName);
}

}  // namespace dorv
