// TkxCatalogBase: reads one catalog's contents file (base + ".cat") and tree
// file (base + ".tre") by byte range and makes small in-place changes.
//
// File names are matched without regard to case ("X.Cat" serves as X's
// contents file). Every operation opens, works and closes: no file stays open
// between calls.
#pragma once

#include <cstdint>
#include <string>

#include "kxEngine/kxFileOperations.h"
#include "kxEngine/kxFileSystem.h"
#include "kxEngine/kxInterfaces.h"
#include "kxEngine/kxObject.h"

namespace dorv {

class TkxCatalogBase : public TkxObject, public IkxCatalogClient {
 public:
  // archives answers which names are archives (the plug-in host); it must
  // outlive this object.
  explicit TkxCatalogBase(const IkxArchiveClassifier& archives,
                          IkxFileSystem& fs = RealFileSystem())
      : archives_(archives), fs_(fs) {}
  const char* ClassName() const override { return "TkxCatalogBase"; }

  // basePath: native path without extension; empty clears both names.
  void SetBaseName(const std::string& basePath) override;
  const std::string& BaseName() const { return baseName_; }
  const std::string& CatFileName() const { return catFileName_; }
  const std::string& TreFileName() const { return treFileName_; }

  // Raises EkxError when a name is unset or a file is missing.
  void VerifyFiles() const;
  // 0 when the file does not exist.
  int64_t CatFileSize() const;
  int64_t TreFileSize() const;

  // Creates the folder when missing and the three empty files base + ".dat",
  // ".tre", ".cat". Refuses (EkxError) when any file of a catalog of that
  // name already exists, so an existing catalog is never emptied.
  void CreateCatalogFiles(const std::string& basePath);

  // When catalogsDir does not exist yet: creates it and moves every *.dat,
  // *.cat and *.tre of dataDir into it (catalogs of old installations lay
  // beside the program). Without such files only the folder is created.
  static void MoveLegacyCatalogs(const std::string& dataDir, const std::string& catalogsDir,
                                 IkxFileOperations& ops);

 protected:
  const IkxArchiveClassifier& archives_;
  IkxFileSystem& fs_;
  std::string baseName_;
  std::string catFileName_;
  std::string treFileName_;
};

}  // namespace dorv
