#include "archives/kxPlugins.h"

#include <dlfcn.h>

#include <filesystem>

#include "kxEngine/kxFields.h"

namespace dorv {

namespace {

std::string CopyText(const char* text) {
  return text == nullptr ? std::string() : std::string(text);
}

std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(folder.empty() ? "." : folder, ec);
  return ec ? folder : p.lexically_normal().string();
}

}  // namespace

TkxPlugin::~TkxPlugin() {
  if (Handle != nullptr) ::dlclose(Handle);
}

TkxPlugins::TkxPlugins(const std::string& pluginsFolder) { LoadAll(pluginsFolder); }

TkxPlugins::~TkxPlugins() { Clear(); }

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
    plugin->Handle = ::dlopen((base + name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin->Handle != nullptr) {
      plugin->GetExtension =
          reinterpret_cast<TkxGetExtension>(::dlsym(plugin->Handle, kKxGetExtensionName));
      plugin->GetDescription =
          reinterpret_cast<TkxGetDescription>(::dlsym(plugin->Handle, kKxGetDescriptionName));
      plugin->GetEntries =
          reinterpret_cast<TkxGetEntries>(::dlsym(plugin->Handle, kKxGetEntriesName));
      if (plugin->GetExtension != nullptr) {
        plugin->Extension = UpperCaseAscii(CopyText(plugin->GetExtension()));
      }
      if (plugin->GetDescription != nullptr) {
        plugin->Description = CopyText(plugin->GetDescription());
      }
      plugin->Enabled = !plugin->Extension.empty() && plugin->GetEntries != nullptr;
    }
    items_.push_back(std::move(plugin));
  }
}

TkxPlugin* TkxPlugins::FindByExtension(std::string_view extension) const {
  std::string ext = UpperCaseAscii(extension);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  // A name without extension is served by no plug-in, not by one that
  // reported an empty extension.
  if (ext.empty()) return nullptr;
  for (const auto& p : items_) {
    if (p->Extension == ext) return p.get();
  }
  return nullptr;
}

bool TkxPlugins::IsArchiveFile(std::string_view name) const {
  const std::string ext = UpperCaseAscii(ExtractFileExt(name));
  if (ext.size() < 2) return false;
  for (const auto& p : items_) {
    if (p->Enabled && ext.compare(1, std::string::npos, p->Extension) == 0) return true;
  }
  return false;
}

bool TkxPlugins::PathMatches(const TkxPlugin& p, std::string_view upperPath,
                             std::string_view upperExt) {
  if (p.Extension.empty()) return false;
  if (upperExt.size() == p.Extension.size() + 1 && upperExt.substr(1) == p.Extension) return true;
  const std::string inside = "." + p.Extension + "\\";
  return upperPath.find(inside) != std::string_view::npos;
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
    if (PathMatches(*p, upper, ext)) return p.get();
  }
  return nullptr;
}

int32_t TkxPlugins::ImageIndexForExt(std::string_view extension) const {
  const TkxPlugin* p = FindByExtension(extension);
  return p != nullptr && p->Enabled ? p->ImageIndex : -1;
}

void TkxPlugins::AssignImageIndexes(
    const std::function<int32_t(const std::string& dotExtension)>& provider) {
  for (auto& p : items_) {
    if (p->Enabled) p->ImageIndex = provider("." + p->Extension);
  }
}

bool ZipPluginMissing(const std::string& pluginsFolder) {
  return !FileExists(pluginsFolder + "/" + kZipPluginFileName);
}

}  // namespace dorv
