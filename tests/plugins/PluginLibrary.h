// Loads a built archive plug-in (bin/plugins/<Name>.so) with dlopen by its
// absolute path and binds the three exports by name, exactly as the host does.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "dorv/kxPluginInterface.h"

namespace dorv::test {

struct TListing {
  std::string text;
  int32_t files = 0;
  int64_t bytes = 0;
  int32_t folders = 0;
};

class TPluginLibrary {
 public:
  explicit TPluginLibrary(const std::string& name) {
    path_ = PluginsDir() + "/" + name + ".so";
    handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
    extension_ = reinterpret_cast<TkxGetExtension>(::dlsym(handle_, kKxGetExtensionName));
    description_ = reinterpret_cast<TkxGetDescription>(::dlsym(handle_, kKxGetDescriptionName));
    entries_ = reinterpret_cast<TkxGetEntries>(::dlsym(handle_, kKxGetEntriesName));
    if (!extension_ || !description_ || !entries_) throw std::runtime_error("missing export");
  }
  ~TPluginLibrary() { ::dlclose(handle_); }
  TPluginLibrary(const TPluginLibrary&) = delete;
  TPluginLibrary& operator=(const TPluginLibrary&) = delete;

  void* Handle() const { return handle_; }
  const char* Extension() const { return extension_(); }
  const char* Description() const { return description_(); }
  const char* RawEntries(const char* path, int32_t* files, int64_t* bytes, int32_t* folders) const {
    return entries_(path, files, bytes, folders);
  }
  // One listing with counters starting at zero; the text copied at once.
  TListing List(const std::string& archive) const {
    TListing out;
    const char* text = entries_(archive.c_str(), &out.files, &out.bytes, &out.folders);
    EXPECT_NE(text, nullptr);
    if (text != nullptr) out.text = text;
    return out;
  }

 private:
  std::string path_;
  void* handle_ = nullptr;
  TkxGetExtension extension_ = nullptr;
  TkxGetDescription description_ = nullptr;
  TkxGetEntries entries_ = nullptr;
};

// The listing split at CR LF; an empty text has no lines.
inline std::vector<std::string> ListingLines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t pos = 0;
  for (;;) {
    const size_t end = text.find("\r\n", pos);
    lines.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  return lines;
}

}  // namespace dorv::test
