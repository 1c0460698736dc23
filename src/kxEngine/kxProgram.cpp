/*
 * Builds the long-lived objects of a run over one data folder, wires them through a shared
 * context, and tears them down in a fixed order. Null arguments are replaced by defaults the
 * program owns.
 */
#include "kxEngine/kxProgram.h"

#include <utility>

namespace dorv {

TkxProgram::TkxProgram(std::string dataDir, IkxFileOperations* fileOps,
                       const IkxArchiveClassifier* plugins) {
  if (fileOps == nullptr) {
    ownFileOps_ = std::make_unique<TkxPlainFileOperations>();
    fileOps = ownFileOps_.get();
  }
  context_.dataDir = std::move(dataDir);
  context_.fileOps = fileOps;

  mediaBase_ = std::make_unique<TkxMediaBase>();
  // Set before the root folder is built, because its constructor receives this context.
  context_.mediaBase = mediaBase_.get();
  catalogsRoot_ = std::make_unique<TkxCatFolder>(kCatalogsRootName, "", context_);
  if (plugins == nullptr) {
    ownPlugins_ = std::make_unique<TkxExtensionClassifier>();
    plugins = ownPlugins_.get();
  }
  plugins_ = plugins;
  activeCatalogSource_ = std::make_unique<TkxActiveCatalogSource>(context_.dataDir);
  catalogBase_ = std::make_unique<TkxCatalogBase>(*plugins_);
  // Needs the data folder and file operations already set in the context.
  TkxCatalogBase::MoveLegacyCatalogs(context_.dataDir, CatalogsDir(), *context_.fileOps);

  activeCatalogSource_->AddClient(*mediaBase_);
  activeCatalogSource_->AddClient(*catalogBase_);
}

TkxProgram::~TkxProgram() {
  // Goes before ownPlugins_, because it holds a reference to the classifier.
  catalogBase_.reset();
  activeCatalogSource_.reset();
  ownPlugins_.reset();
  catalogsRoot_.reset();
  mediaBase_.reset();
}

std::string TkxProgram::CatalogsDir() const {
  return CatalogPathToNative(context_.dataDir, kCatalogsRootName);
}

}  // namespace dorv
