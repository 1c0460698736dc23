// The plug-in registry: the archive listing libraries of the plugins folder,
// loaded once, and the questions asked of them by file extension (and, for a
// ZIP under a name no plug-in claims, by its first bytes).
//
// The plug-in interface (three extern "C" exports bound by name, who owns the
// returned texts, the entry-line format) is dorv/kxPluginInterface.h. The
// host copies every returned text at once and never frees it; a null text
// counts as empty.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dorv/kxPluginInterface.h"
#include "engine/store/kxInterfaces.h"

namespace dorv {

// One library found in the plugins folder, loaded or not. Owns its library
// handle: destroying the plug-in unloads it.
class TkxPlugin {
 public:
  TkxPlugin() = default;
  ~TkxPlugin();
  TkxPlugin(const TkxPlugin&) = delete;
  TkxPlugin& operator=(const TkxPlugin&) = delete;

  std::string Extension;  // upper case, as the plug-in gives it; empty when missing
  // Every extension served, upper case, without dots: Extension first, then
  // those of the optional kxGetExtensions not already named. Empty when
  // Extension is. All the lookups below go by this list.
  std::vector<std::string> Extensions;
  std::string Description;  // empty when missing
  std::string FileName;     // name inside the plugins folder, no folder part
  TkxGetExtension GetExtension = nullptr;
  TkxGetDescription GetDescription = nullptr;
  TkxGetEntries GetEntries = nullptr;
  TkxGetExtensions GetExtensions = nullptr;                  // optional export
  TkxGetEntriesBounded GetEntriesBounded = nullptr;          // optional export
  TkxGetEntriesCancellable GetEntriesCancellable = nullptr;  // optional export
  bool Enabled = false;     // Extension not empty and GetEntries bound
  void* Handle = nullptr;   // dlopen handle; null when loading failed
  int32_t ImageIndex = -1;  // icon index for the extension, set by the UI layer

  // Extensions of families the user switched off (kxArchiveFamilies.h):
  // served by no lookup below.
  std::vector<std::string> ExtensionsOff;
  // True when `upperExtension` (no dot) is one of Extensions and not off.
  bool Serves(std::string_view upperExtension) const;
  // Extensions joined by ", " for the plug-in list.
  std::string ExtensionList() const;
};

// The owning list of the plug-ins of one plugins folder, in load order (the
// file names sorted by CompareText, so when two libraries serve one extension
// the one whose name sorts first wins every lookup). Filled once; only read
// afterwards. Plug-ins are destroyed, and their libraries unloaded, in
// reverse load order.
class TkxPlugins final : public IkxArchiveClassifier {
 public:
  TkxPlugins() = default;
  // Calls LoadAll(pluginsFolder).
  explicit TkxPlugins(const std::string& pluginsFolder);
  ~TkxPlugins() override;
  TkxPlugins(const TkxPlugins&) = delete;
  TkxPlugins& operator=(const TkxPlugins&) = delete;

  // Lists the plain, non-hidden "*.so" files of the folder and appends one
  // plug-in for each, whether its library loads or not. Libraries are opened
  // by absolute path only (never through the library search path), with
  // RTLD_NOW so a library with unresolved symbols fails here and not in the
  // middle of a scan. A missing folder gives an empty list. Clears the list
  // first.
  void LoadAll(const std::string& pluginsFolder);
  const std::string& Folder() const { return folder_; }

  int Count() const { return static_cast<int>(items_.size()); }
  TkxPlugin& Items(int i) { return *items_.at(static_cast<size_t>(i)); }
  const TkxPlugin& Items(int i) const { return *items_.at(static_cast<size_t>(i)); }

  // The first plug-in serving the text upper-cased without one leading '.'
  // (one of its Extensions), enabled or not; null when none or when the text
  // is empty.
  TkxPlugin* FindByExtension(std::string_view extension) const;
  // The extension of the name (from its last '.') is ".EXT" of an enabled
  // plug-in, EXT one of its Extensions.
  bool IsArchiveFile(std::string_view name) const override;
  // ".EXT\" occurs in the upper-cased path, or the path's extension is
  // ".EXT", for an enabled plug-in and any of its Extensions.
  bool IsInArchive(std::string_view path) const override;
  // The plug-in that lists the file `name` of the open folder dirFd by its
  // first kArchiveSignatureBytes bytes, for a file whose name no plug-in
  // claims: the ZIP plug-in (kZipPluginFileName) when the file starts with a
  // ZIP local file header ("PK\3\4") or the end record of an empty ZIP
  // ("PK\5\6"), it is loaded and enabled, and its family ("ZipFamily") is
  // on. Opens the file (never through a link) and reads those bytes only;
  // null when it cannot be read or is none of these. The caller checks the
  // name first: a file with an archive extension is not asked about.
  TkxPlugin* PluginBySignature(int dirFd, const char* name) const;
  // The same for a file already open as fd (its first bytes read with
  // pread; the descriptor stays the caller's).
  TkxPlugin* PluginBySignatureOf(int fd) const;
  // The plug-in PluginBySignature may answer with, null when it answers
  // null for every file (the ZIP family off, its plug-in missing or off):
  // a walk then opens nothing.
  TkxPlugin* SignaturePlugin() const;
  // Opens the file `name` of dirFd as PluginBySignature does (read-only,
  // never through a link, never blocking, without touching its access time
  // where allowed); -1 with errno set when it cannot.
  static int OpenToProbe(int dirFd, const char* name);
  // The first plug-in, enabled or not, that passes the IsInArchive tests.
  TkxPlugin* PluginForPath(std::string_view path) const;
  // Switches a family of kxArchiveFamilies.h on or off for every plug-in,
  // those LoadAll loads later too (all are on until switched off); an
  // unknown key changes nothing.
  void SetFamilyEnabled(std::string_view key, bool enabled);
  bool FamilyEnabled(std::string_view key) const;
  // The keys of the families switched off, joined by ';' (for the settings),
  // and the same text given back.
  std::string FamiliesOff() const;
  void SetFamiliesOff(std::string_view keys);

  // ImageIndex of the plug-in for the extension when found and enabled, else -1.
  int32_t ImageIndexForExt(std::string_view extension) const;

  // The UI layer gives every enabled plug-in its icon index: provider(".EXT")
  // returns the index to store (the caller applies any shift it needs).
  void AssignImageIndexes(const std::function<int32_t(const std::string& dotExtension)>& provider);

 private:
  static bool PathMatches(const TkxPlugin& p, std::string_view upperPath,
                          std::string_view upperExt);
  void Clear();

  void ApplyFamilies();
  std::string folder_;
  std::vector<std::unique_ptr<TkxPlugin>> items_;
  std::vector<std::string> familiesOff_;  // keys
};

// How many first bytes of a file PluginBySignature reads.
constexpr int kArchiveSignatureBytes = 4;

// The ZIP plug-in's file the add-media dialog looks for before it warns that
// archive contents will not be catalogued.
constexpr const char* kZipPluginFileName = "Zelvik.so";
// True when pluginsFolder/Zelvik.so does not exist.
bool ZipPluginMissing(const std::string& pluginsFolder);

}  // namespace dorv
