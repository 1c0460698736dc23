// Interfaces between the catalog store and the rest of the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorv {

// An engine object that works on one catalog's files at a time. The active
// catalog source tells every registered client which catalog that is; callers
// that work on another catalog call SetBaseName themselves first. Not
// reference counted: registering a client does not own it.
class IkxCatalogClient {
 public:
  virtual ~IkxCatalogClient() = default;
  // basePath: a catalog path without extension ("Catalogs\\Music\\Rock" or a
  // native path); empty means no catalog.
  virtual void SetBaseName(const std::string& basePath) = 0;
};

// Which names are archives whose contents the catalog lists. The plug-in host
// answers from its enabled plug-ins; readers of the catalog files ask it to
// tell archives from plain files and paths inside archives from folders.
class IkxArchiveClassifier {
 public:
  virtual ~IkxArchiveClassifier() = default;
  // The extension of the name (from its last '.') is an enabled archive kind.
  virtual bool IsArchiveFile(std::string_view name) const = 0;
  // The path lies inside an archive or is one: ".EXT\" occurs in it, or it
  // ends with ".EXT", for an enabled archive kind (ASCII case ignored).
  virtual bool IsInArchive(std::string_view path) const = 0;
};

// A classifier over a fixed list of extensions ("ZIP", "RAR"): what the plug-in
// host answers when exactly those plug-ins are enabled. Used where no plug-ins
// are loaded (tests, tools).
class TkxExtensionClassifier final : public IkxArchiveClassifier {
 public:
  explicit TkxExtensionClassifier(std::vector<std::string> extensions = {});
  bool IsArchiveFile(std::string_view name) const override;
  bool IsInArchive(std::string_view path) const override;
  const std::vector<std::string>& Extensions() const { return extensions_; }

 private:
  std::vector<std::string> extensions_;  // upper case, without '.'
};

}  // namespace dorv
