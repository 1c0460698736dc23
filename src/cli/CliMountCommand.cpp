// dorv-cli mount: the catalogs as a read-only file system (mountfs/ in the
// engine, served by mountfuse/).
#include <syslog.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/CliCommands.h"
#include "engine/mountfs/kxMountTree.h"
#include "mountfuse/kxFuseMount.h"

namespace dorv::cli {

int RunMount(CliContext& context) {
  const CliOptions& options = context.Options();
  const bool foreground = options.Switch("foreground");
  const std::string node =
      NormalizeCatalogPath(options.args.size() > 1 ? context.Arg(1) : std::string());
  auto log = [foreground](const std::string& line) {
    if (foreground) {
      std::fprintf(stderr, "dorv-cli: %s\n", line.c_str());
      std::fflush(stderr);
    } else {
      ::syslog(LOG_WARNING, "%s", line.c_str());
    }
  };
  // Absolute: the server goes on in another working folder.
  const std::string dataDir = std::filesystem::absolute(context.ReadingProgram().DataDir());
  TkxMountTree tree(dataDir, node, log);
  // A root that does not exist is told before anything is mounted.
  tree.Refresh();
  if (!foreground) ::openlog("dorv-cli", LOG_PID, LOG_USER);
  TkxFuseOptions fuse;
  fuse.MountPoint = std::filesystem::absolute(context.Arg(0));
  fuse.Foreground = foreground;
  fuse.Log = log;
  return ServeMountTree(tree, fuse) == 0 ? kExitDone : kExitFailure;
}

}  // namespace dorv::cli
