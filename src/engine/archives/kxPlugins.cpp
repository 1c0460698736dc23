/*
 * Opens the libraries of one folder with dlopen, binds their exports by name and answers which of
 * them lists a given file. LoadAll fills the list, and the lookups walk it from the front, so the
 * first match wins. Extension questions end in Serves, which reads the plug-in's own copy of the
 * switched-off extensions; ApplyFamilies therefore has to run after a change to the list or to the
 * families. A file that no extension claims can instead be recognised by its first bytes.
 */
#include "engine/archives/kxPlugins.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/archives/kxArchiveFamilies.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

std::string CopyText(const char* text) {
  return text == nullptr ? std::string() : std::string(text);
}

// An empty name stands for the current directory; when no absolute path can be formed, the name
// comes back unchanged.
std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(folder.empty() ? "." : folder, ec);
  return ec ? folder : p.lexically_normal().string();
}

// The extensions of a kxGetExtensions text: split at ';', ',' and blanks,
// upper-cased, one leading '.' dropped, empty and repeated ones left out.
void AddExtensions(std::vector<std::string>& list, std::string_view text) {
  size_t pos = 0;
  // The piece after the last separator ends at text.size(), which sets pos one past it and ends
  // the loop. With ZIP already listed, "zip;.jar, rar" adds JAR and RAR: "zip" is known, and the
  // empty piece between the comma and the blank is skipped.
  while (pos <= text.size()) {
    size_t end = text.find_first_of(";, \t", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string ext = UpperCaseAscii(text.substr(pos, end - pos));
    pos = end + 1;
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    if (ext.empty()) continue;
    bool known = false;
    for (const std::string& e : list) known = known || e == ext;
    if (!known) list.push_back(std::move(ext));
  }
}

}  // namespace

TkxPlugin::~TkxPlugin() {
  // The bound function pointers lead into this library, so none of them may be called after this.
  if (Handle != nullptr) ::dlclose(Handle);
}

bool TkxPlugin::Serves(std::string_view upperExtension) const {
  for (const std::string& e : Extensions) {
    if (e == upperExtension) {
      return std::find(ExtensionsOff.begin(), ExtensionsOff.end(), upperExtension) ==
             ExtensionsOff.end();
    }
  }
  return false;
}

std::string TkxPlugin::ExtensionList() const {
  std::string text;
  for (const std::string& e : Extensions) {
    if (!text.empty()) text += ", ";
    text += e;
  }
  return text;
}

TkxPlugins::TkxPlugins(const std::string& pluginsFolder) { LoadAll(pluginsFolder); }

TkxPlugins::~TkxPlugins() { Clear(); }

// Popping from the back fixes the order of destruction, which vector::clear() would not promise.
// Plug-in pointers handed out by earlier lookups are invalid afterwards.
void TkxPlugins::Clear() {
  while (!items_.empty()) items_.pop_back();
}

void TkxPlugins::LoadAll(const std::string& pluginsFolder) {
  Clear();
  folder_ = AbsoluteFolder(pluginsFolder);
  std::string base = folder_;
  if (!base.empty() && base.back() != '/') base += '/';
  for (const std::string& name : ListFiles(folder_, "*.so")) {
    auto plugin = std::make_unique<TkxPlugin>();
    plugin->FileName = name;
    // RTLD_LOCAL keeps the libraries, which export the same names, from resolving symbols against
    // each other. One that fails to load stays in the list with no extensions and Enabled false,
    // so no lookup returns it.
    plugin->Handle = ::dlopen((base + name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin->Handle != nullptr) {
      plugin->GetExtension =
          reinterpret_cast<TkxGetExtension>(::dlsym(plugin->Handle, kKxGetExtensionName));
      plugin->GetDescription =
          reinterpret_cast<TkxGetDescription>(::dlsym(plugin->Handle, kKxGetDescriptionName));
      plugin->GetEntries =
          reinterpret_cast<TkxGetEntries>(::dlsym(plugin->Handle, kKxGetEntriesName));
      plugin->GetExtensions =
          reinterpret_cast<TkxGetExtensions>(::dlsym(plugin->Handle, kKxGetExtensionsName));
      plugin->GetEntriesBounded =
          reinterpret_cast<TkxGetEntriesBounded>(::dlsym(plugin->Handle, kKxGetEntriesBoundedName));
      plugin->GetEntriesCancellable = reinterpret_cast<TkxGetEntriesCancellable>(
          ::dlsym(plugin->Handle, kKxGetEntriesCancellableName));
      if (plugin->GetExtension != nullptr) {
        plugin->Extension = UpperCaseAscii(CopyText(plugin->GetExtension()));
      }
      if (!plugin->Extension.empty()) {
        plugin->Extensions.push_back(plugin->Extension);
        if (plugin->GetExtensions != nullptr) {
          AddExtensions(plugin->Extensions, CopyText(plugin->GetExtensions()));
        }
      }
      if (plugin->GetDescription != nullptr) {
        plugin->Description = CopyText(plugin->GetDescription());
      }
      plugin->Enabled = !plugin->Extension.empty() && plugin->GetEntries != nullptr;
    }
    items_.push_back(std::move(plugin));
  }
  // New plug-ins start with an empty ExtensionsOff; without this call a family switched off before
  // loading would be served again.
  ApplyFamilies();
}

TkxPlugin* TkxPlugins::FindByExtension(std::string_view extension) const {
  std::string ext = UpperCaseAscii(extension);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  // A name without extension is served by no plug-in, not by one that
  // reported an empty extension.
  if (ext.empty()) return nullptr;
  for (const auto& p : items_) {
    if (p->Serves(ext)) return p.get();
  }
  return nullptr;
}

bool TkxPlugins::IsArchiveFile(std::string_view name) const {
  const std::string ext = UpperCaseAscii(ExtractFileExt(name));
  // The extension still carries its dot, so fewer than two characters means none or a lone dot;
  // ".ZIP" is passed on as "ZIP".
  if (ext.size() < 2) return false;
  for (const auto& p : items_) {
    if (p->Enabled && p->Serves(std::string_view(ext).substr(1))) return true;
  }
  return false;
}

// Passes when the path itself ends in a served extension or when a component before a '\' does:
// "data\pack.rar\docs" arrives in upper case and contains ".RAR\". The caller has to upper-case
// both texts, since the comparison is exact.
bool TkxPlugins::PathMatches(const TkxPlugin& p, std::string_view upperPath,
                             std::string_view upperExt) {
  if (upperExt.size() > 1 && p.Serves(upperExt.substr(1))) return true;
  for (const std::string& e : p.Extensions) {
    if (!p.Serves(e)) continue;
    const std::string inside = "." + e + "\\";
    if (upperPath.find(inside) != std::string_view::npos) return true;
  }
  return false;
}

bool TkxPlugins::IsInArchive(std::string_view path) const {
  const std::string upper = UpperCaseAscii(path);
  const std::string ext = UpperCaseAscii(ExtractFileExt(path));
  for (const auto& p : items_) {
    if (p->Enabled && PathMatches(*p, upper, ext)) return true;
  }
  return false;
}

TkxPlugin* TkxPlugins::PluginForPath(std::string_view path) const {
  const std::string upper = UpperCaseAscii(path);
  const std::string ext = UpperCaseAscii(ExtractFileExt(path));
  for (const auto& p : items_) {
    // Enabled is not tested here, so the plug-in returned may have a null GetEntries.
    if (PathMatches(*p, upper, ext)) return p.get();
  }
  return nullptr;
}

TkxPlugin* TkxPlugins::SignaturePlugin() const {
  // The family holds names such as JAR but not ZIP itself, so switching it off ends recognition by
  // first bytes and leaves the lookup of plain ZIP names by extension untouched.
  if (!FamilyEnabled("ZipFamily")) return nullptr;
  for (const auto& p : items_) {
    if (p->FileName == kZipPluginFileName) return p->Enabled ? p.get() : nullptr;
  }
  return nullptr;
}

int TkxPlugins::OpenToProbe(int dirFd, const char* name) {
  // O_NONBLOCK: a file swapped for a FIFO since it was seen must not hang the walk.
  // O_NOATIME, where the file is the user's own: the walk opens every file
  // no extension claims, and each read would otherwise mark its inode dirty.
  const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::openat(dirFd, name, flags | O_NOATIME);
  // O_NOATIME is refused with EPERM on files of other owners, so those are opened again without
  // it. Any other error goes straight back with errno as openat left it.
  if (fd < 0 && errno == EPERM) fd = ::openat(dirFd, name, flags);
  return fd;
}

TkxPlugin* TkxPlugins::PluginBySignatureOf(int fd) const {
  TkxPlugin* zip = SignaturePlugin();
  if (zip == nullptr) return nullptr;
  // Only the first page is wanted: without the hint, the first read of a
  // file reads ahead several pages, which a walk over a million files pays
  // for in reads and in page cache.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  char head[kArchiveSignatureBytes];
  // pread leaves the descriptor's position alone, so the caller can go on reading from where it
  // was.
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  // A file shorter than the signature and a failed read (-1) both end here; the cast keeps the
  // comparison signed.
  if (got != ssize_t(sizeof head)) return nullptr;
  const bool isZip =
      std::memcmp(head, "PK\x03\x04", 4) == 0 || std::memcmp(head, "PK\x05\x06", 4) == 0;
  return isZip ? zip : nullptr;
}

TkxPlugin* TkxPlugins::PluginBySignature(int dirFd, const char* name) const {
  // PluginBySignatureOf asks this again; asking first spares opening the file when the answer
  // would be null anyway.
  if (SignaturePlugin() == nullptr) return nullptr;
  const int fd = OpenToProbe(dirFd, name);
  if (fd < 0) return nullptr;
  TkxPlugin* plugin = PluginBySignatureOf(fd);
  ::close(fd);
  return plugin;
}

int32_t TkxPlugins::ImageIndexForExt(std::string_view extension) const {
  const TkxPlugin* p = FindByExtension(extension);
  // FindByExtension also returns plug-ins that are not enabled, hence the test here.
  return p != nullptr && p->Enabled ? p->ImageIndex : -1;
}

void TkxPlugins::AssignImageIndexes(
    const std::function<int32_t(const std::string& dotExtension)>& provider) {
  for (auto& p : items_) {
    // The icon is asked for by the main extension only, and the plug-in's other extensions share
    // it.
    if (p->Enabled) p->ImageIndex = provider("." + p->Extension);
  }
}

void TkxPlugins::SetFamilyEnabled(std::string_view key, bool enabled) {
  // Refusing unknown keys matters beyond this call: ApplyFamilies looks each stored key up and
  // uses the result without a null check.
  if (FindArchiveFamily(key) == nullptr) return;
  auto it = std::find(familiesOff_.begin(), familiesOff_.end(), key);
  if (enabled && it != familiesOff_.end()) familiesOff_.erase(it);
  if (!enabled && it == familiesOff_.end()) familiesOff_.emplace_back(key);
  ApplyFamilies();
}

bool TkxPlugins::FamilyEnabled(std::string_view key) const {
  return std::find(familiesOff_.begin(), familiesOff_.end(), key) == familiesOff_.end();
}

std::string TkxPlugins::FamiliesOff() const {
  std::string text;
  // Going through the table rather than familiesOff_ gives the same text whatever order the
  // families were switched off in.
  for (const TkxArchiveFamily& f : ArchiveFamilies()) {
    if (FamilyEnabled(f.Key)) continue;
    if (!text.empty()) text += ';';
    text += f.Key;
  }
  return text;
}

void TkxPlugins::SetFamiliesOff(std::string_view keys) {
  familiesOff_.clear();
  // Each table key is searched for in the text, so unknown names are dropped and the keys are
  // stored in table order. An empty text gives one empty piece that matches no key, which switches
  // every family on.
  for (const TkxArchiveFamily& f : ArchiveFamilies()) {
    size_t start = 0;
    while (start <= keys.size()) {
      size_t end = keys.find(';', start);
      if (end == std::string_view::npos) end = keys.size();
      if (keys.substr(start, end - start) == f.Key) familiesOff_.emplace_back(f.Key);
      start = end + 1;
    }
  }
  ApplyFamilies();
}

void TkxPlugins::ApplyFamilies() {
  // The list is built anew and replaces each plug-in's copy, so the extensions of a family
  // switched back on are served again.
  std::vector<std::string> off;
  for (const std::string& key : familiesOff_) {
    const TkxArchiveFamily* f = FindArchiveFamily(key);
    off.insert(off.end(), f->Extensions.begin(), f->Extensions.end());
  }
  for (auto& p : items_) p->ExtensionsOff = off;
}

// Only the file's presence is tested, not whether the library loads or is enabled.
bool ZipPluginMissing(const std::string& pluginsFolder) {
  return !FileExists(pluginsFolder + "/" + kZipPluginFileName);
}

}  // namespace dorv
