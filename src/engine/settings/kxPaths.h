// Where the program finds its parts and keeps its data.
//
// Two folders:
// - the install folders, read-only at run time: "plugins" (the archive plug-ins) and
//   "Languages" (the *.lng files). They lie in the folder of the running executable; an
//   installed copy (the executable's folder has no "plugins" folder, and the plug-in or the
//   language folder of an install exists relative to it) uses those instead. The install
//   folders are relative to the executable's folder ("../lib/dorv/plugins",
//   "../share/dorv/Languages", fixed by the build as DORV_PLUGINDIR_FROM_BIN and
//   DORV_LANGDIR_FROM_BIN), so an install works at any prefix and keeps working when the
//   whole prefix is moved.
// - the data folder, written: "Catalogs", "Dorv.Ini", "Dorv.mdt" and every temporary file.
//   It is the executable's folder when that is writable and not an installed copy (portable
//   use, a build tree), otherwise the user's data folder: $XDG_DATA_HOME/dorv when that
//   variable holds an absolute path, else ~/.local/share/dorv. It is created when missing.
//
// The decisions are pure functions of TkxPathInputs, so tests pass folders of their own;
// CurrentPathInputs() fills the inputs from the running process.
#pragma once

#include <string>

namespace dorv {

struct TkxPathInputs {
  std::string ExeDir;            // folder of the running executable, absolute
  std::string PluginsFromExe;    // plug-in folder of an installed copy, relative to ExeDir
  std::string LanguagesFromExe;  // language folder of an installed copy, relative to ExeDir
  std::string XdgDataHome;       // $XDG_DATA_HOME, may be empty
  std::string Home;              // $HOME, else the home folder of the user database
};

// The folder of /proc/self/exe; raises EInOutError when it cannot be read.
std::string ExecutableDir();
// The inputs of the running process (the relative install folders from the build).
TkxPathInputs CurrentPathInputs();

// "folder" joined with "relative", with "." and ".." resolved by name (no look at the disk,
// which is right for a folder taken from /proc/self/exe: it holds no symbolic links). An
// absolute "relative" is returned as it is.
std::string ResolvePath(const std::string& folder, const std::string& relative);
// The plug-in and language folders of an installed copy of this executable.
std::string InstallPluginsDirFor(const TkxPathInputs& in);
std::string InstallLanguagesDirFor(const TkxPathInputs& in);
// True when the executable runs from an installed copy (see above).
bool IsInstalledCopy(const TkxPathInputs& in);
std::string PluginsDirFor(const TkxPathInputs& in);
std::string LanguagesDirFor(const TkxPathInputs& in);
// The user's data folder for the program: $XDG_DATA_HOME/dorv or <home>/.local/share/dorv.
// A relative or empty XDG_DATA_HOME is ignored, as the desktop's base-directory rules say.
std::string UserDataDirFor(const std::string& xdgDataHome, const std::string& home);
// The data folder, given whether the executable's folder is writable.
std::string DataDirFor(const TkxPathInputs& in, bool exeDirWritable);

// True when the folder exists and this process may create files in it.
bool IsWritableDir(const std::string& path);
// Creates a folder and the missing folders above it (mode 0700 for new ones); raises
// EInOutError when a folder cannot be created or the path names something else.
void ForceDirectories(const std::string& path);

// The folders and files of one run.
class TkxPaths {
 public:
  TkxPaths(std::string pluginsDir, std::string languagesDir, std::string dataDir);

  // The folders for the given inputs; the data folder is created when missing.
  static TkxPaths Resolve(const TkxPathInputs& in);
  // The install folders for the inputs with a data folder chosen by the caller (the command
  // line's --data); created when missing.
  static TkxPaths WithDataDir(const TkxPathInputs& in, const std::string& dataDir);

  const std::string& PluginsDir() const { return pluginsDir_; }
  const std::string& LanguagesDir() const { return languagesDir_; }
  const std::string& DataDir() const { return dataDir_; }
  std::string SettingsFile() const { return dataDir_ + "/Dorv.Ini"; }
  std::string SubTypesFile() const { return dataDir_ + "/Dorv.mdt"; }
  // The folder of the catalog tree; catalog paths such as "Catalogs\Music" are relative to
  // DataDir(), so this is DataDir() + "/Catalogs".
  std::string CatalogsDir() const { return dataDir_ + "/Catalogs"; }

 private:
  std::string pluginsDir_;
  std::string languagesDir_;
  std::string dataDir_;
};

}  // namespace dorv
