/*
 * Decides which folders a run reads its parts from and which one it writes to. CurrentPathInputs
 * samples the process once, and the functions ending in "For" derive each folder from that sample,
 * with IsInstalledCopy looking at the disk to choose between the portable and the installed
 * layout. TkxPaths::Resolve ties this together: it tests whether the executable's folder is
 * writable, picks the data folder, has it created and only then builds the object. The layout is
 * worked out anew on each call and not stored, so the folders it depends on should not change
 * while the paths are being resolved.
 */
#include "engine/settings/kxPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"

#ifndef DORV_PLUGINDIR_FROM_BIN
// Relative to the folder of the executable, not to the current folder: with the program in
// /usr/bin this becomes /usr/lib/dorv/plugins. A build may define its own value, which is why the
// default is guarded.
#define DORV_PLUGINDIR_FROM_BIN "../lib/dorv/plugins"
#endif
#ifndef DORV_LANGDIR_FROM_BIN
#define DORV_LANGDIR_FROM_BIN "../share/dorv/Languages"
#endif

namespace dorv {

namespace {

// Stops at one character, so "/" stays "/" and does not become empty, while "/data//" becomes
// "/data".
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Avoids a double slash when the folder is the root: "/" and "plugins" give "/plugins".
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// An unset variable comes back as an empty string, the same as one set to nothing, because a
// std::string must not be built from a null pointer.
std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string ExecutableDir() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) RaiseLastOSError("/proc/self/exe");
    // readlink neither ends the text with a zero nor reports that it was cut. A result that fills
    // the whole buffer may be truncated, so only a shorter one is accepted; otherwise the buffer
    // doubles from 4096 to 8192 and the link is read again.
    if (size_t(n) < buffer.size()) {
      std::string exe(buffer.data(), size_t(n));
      size_t slash = exe.rfind('/');
      // For an executable directly in the root, "/dorv", the slash is at 0 and cutting there would
      // give an empty folder.
      return slash == 0 ? "/" : exe.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);
  }
}

TkxPathInputs CurrentPathInputs() {
  TkxPathInputs in;
  in.ExeDir = ExecutableDir();
  in.PluginsFromExe = DORV_PLUGINDIR_FROM_BIN;
  in.LanguagesFromExe = DORV_LANGDIR_FROM_BIN;
  in.XdgDataHome = Getenv("XDG_DATA_HOME");
  in.Home = Getenv("HOME");
  // Without HOME the user database is asked. The record belongs to the C library and may be
  // overwritten by a later call, so its folder is copied into the string at once.
  if (in.Home.empty())
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) in.Home = pw->pw_dir;
  return in;
}

// Keeps a stack of names: "." and empty parts are skipped and ".." drops the last one. "/usr/bin"
// with "../lib/dorv" goes usr, bin, then usr, then usr, lib, dorv, giving "/usr/lib/dorv". An
// absolute relative path replaces the folder but passes through the same loop. An empty one gives
// the folder itself.
std::string ResolvePath(const std::string& folder, const std::string& relative) {
  const std::string whole =
      !relative.empty() && relative[0] == '/' ? relative : folder + "/" + relative;
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t slash = whole.find('/', start);
    if (slash == std::string::npos) slash = whole.size();
    std::string name = whole.substr(start, slash - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();  // "/.." is "/"
    } else if (!name.empty() && name != ".") {
      names.push_back(std::move(name));
    }
    // After the last part slash equals the size, so start moves past it and the loop ends; a
    // trailing slash costs one more round with an empty name, which is skipped.
    start = slash + 1;
  }
  std::string path;
  for (const std::string& name : names) path += "/" + name;
  return path.empty() ? "/" : path;
}

std::string InstallPluginsDirFor(const TkxPathInputs& in) {
  return ResolvePath(in.ExeDir, in.PluginsFromExe);
}

std::string InstallLanguagesDirFor(const TkxPathInputs& in) {
  return ResolvePath(in.ExeDir, in.LanguagesFromExe);
}

// A "plugins" folder beside the executable settles it as a portable copy, whatever else exists.
// The tests for empty settings are needed because an empty relative path resolves to the
// executable's own folder, which exists, and would make any copy without "plugins" look installed.
bool IsInstalledCopy(const TkxPathInputs& in) {
  if (DirectoryExists(Join(in.ExeDir, "plugins"))) return false;
  // Either folder will do: an install may leave out the plug-ins or the languages.
  return (!in.PluginsFromExe.empty() && DirectoryExists(InstallPluginsDirFor(in))) ||
         (!in.LanguagesFromExe.empty() && DirectoryExists(InstallLanguagesDirFor(in)));
}

std::string PluginsDirFor(const TkxPathInputs& in) {
  return IsInstalledCopy(in) ? InstallPluginsDirFor(in) : Join(in.ExeDir, "plugins");
}

// The choice hangs on the same test as the plug-ins: a "Languages" folder beside the executable
// does not by itself make the copy portable.
std::string LanguagesDirFor(const TkxPathInputs& in) {
  return IsInstalledCopy(in) ? InstallLanguagesDirFor(in) : Join(in.ExeDir, "Languages");
}

std::string UserDataDirFor(const std::string& xdgDataHome, const std::string& home) {
  // The leading slash is required, so a relative value such as "data" falls through to the home
  // folder instead of depending on the current folder.
  if (!xdgDataHome.empty() && xdgDataHome[0] == '/') return Join(xdgDataHome, "dorv");
  return Join(home.empty() ? "/" : home, ".local/share/dorv");
}

std::string DataDirFor(const TkxPathInputs& in, bool exeDirWritable) {
  // An installed copy never writes beside its executable, even where it could (root).
  if (exeDirWritable && !IsInstalledCopy(in)) return StripTrailingSlashes(in.ExeDir);
  return UserDataDirFor(in.XdgDataHome, in.Home);
}

bool IsWritableDir(const std::string& path) {
  // Creating a file in a folder takes both write and search permission, hence the two flags.
  return DirectoryExists(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Works from the top down by recursion: for "/a/b/c" with only "/a" present it calls itself for
// "/a/b", makes that, then makes "/a/b/c". Trailing slashes go first, or the parent of "/a/b/"
// would come out as "/a/b" itself. The recursion ends at a folder that exists, at the root, or at
// a relative name without a slash.
void ForceDirectories(const std::string& path) {
  std::string p = StripTrailingSlashes(path);
  if (p.empty() || DirectoryExists(p)) return;
  size_t slash = p.rfind('/');
  if (slash != std::string::npos && slash > 0) ForceDirectories(p.substr(0, slash));
  if (::mkdir(p.c_str(), 0700) != 0) {
    // Saved before DirectoryExists runs, which may itself change errno.
    int e = errno;
    if (e == EEXIST && DirectoryExists(p)) return;  // made by someone else meanwhile
    throw EInOutError(e, p);
  }
}

TkxPaths::TkxPaths(std::string pluginsDir, std::string languagesDir, std::string dataDir)
    : pluginsDir_(std::move(pluginsDir)),
      languagesDir_(std::move(languagesDir)),
      dataDir_(StripTrailingSlashes(std::move(dataDir))) {}

TkxPaths TkxPaths::Resolve(const TkxPathInputs& in) {
  // Writability is tested here, before WithDataDir creates anything, and concerns only the
  // executable's folder; the user's data folder is not tested beforehand.
  return WithDataDir(in, DataDirFor(in, IsWritableDir(in.ExeDir)));
}

TkxPaths TkxPaths::WithDataDir(const TkxPathInputs& in, const std::string& dataDir) {
  // Comes first so that a folder that cannot be created raises its error before any TkxPaths
  // exists.
  ForceDirectories(dataDir);
  return TkxPaths(PluginsDirFor(in), LanguagesDirFor(in), dataDir);
}

}  // namespace dorv
