// TkxProgram: the owner of the objects that live for a whole run.
//
// It creates them over one data directory in this order, and destroys them in
// the reverse order:
//
//   MediaBase            the media table object
//   CatalogsRoot         the root folder "Catalogs" (not loaded yet: call
//                        CatalogsRoot().LoadCatalogFromDisk())
//   Plugins              which names are archives (see the constructor)
//   ActiveCatalogSource  with MediaBase and then CatalogBase as its clients
//   CatalogBase          the contents-file object; creating it makes sure the
//                        "Catalogs" folder exists, moving the catalogs of an
//                        old installation that lay in the data directory into
//                        it when it did not
//
// The program makes one; tests and tools make their own over any folder.
#pragma once

#include <memory>
#include <string>

#include "kxEngine/kxCatalogBase.h"
#include "kxEngine/kxCatalogs.h"
#include "kxEngine/kxFileOperations.h"
#include "kxEngine/kxInterfaces.h"
#include "kxEngine/kxMediaBase.h"

namespace dorv {

class TkxProgram {
 public:
  // dataDir: the folder that holds (or will hold) "Catalogs"; it must exist.
  // fileOps: how catalogs are moved and deleted (the desktop trash in the
  // program); null uses TkxPlainFileOperations.
  // plugins: the plug-in host's archive classifier; null uses a classifier
  // that knows no archive kinds. Both must outlive this object.
  explicit TkxProgram(std::string dataDir, IkxFileOperations* fileOps = nullptr,
                      const IkxArchiveClassifier* plugins = nullptr);
  ~TkxProgram();
  TkxProgram(const TkxProgram&) = delete;
  TkxProgram& operator=(const TkxProgram&) = delete;

  const std::string& DataDir() const { return context_.dataDir; }
  // Native path of the "Catalogs" folder.
  std::string CatalogsDir() const;

  TkxMediaBase& MediaBase() { return *mediaBase_; }
  TkxCatFolder& CatalogsRoot() { return *catalogsRoot_; }
  const IkxArchiveClassifier& Plugins() const { return *plugins_; }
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
  // Stand-in until the plug-in host exists; then the host is created here.
  std::unique_ptr<IkxArchiveClassifier> ownPlugins_;
  const IkxArchiveClassifier* plugins_ = nullptr;
  std::unique_ptr<TkxActiveCatalogSource> activeCatalogSource_;
  std::unique_ptr<TkxCatalogBase> catalogBase_;
};

}  // namespace dorv
