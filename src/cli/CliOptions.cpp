#include "cli/CliOptions.h"

#include "kxEngine/kxCatalogs.h"
#include "kxEngine/kxFields.h"

namespace dorv::cli {

CliOptions ParseCommandLine(int argc, char** argv) {
  CliOptions options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "--help" || arg == "-h") {
        options.help = true;
      } else if (arg == "--data") {
        if (i + 1 >= argc) throw ECliUsage("--data needs a directory");
        options.dataDir = argv[++i];
        if (options.dataDir.empty()) throw ECliUsage("--data needs a directory");
      } else if (arg.rfind("--data=", 0) == 0) {
        options.dataDir = arg.substr(7);
        if (options.dataDir.empty()) throw ECliUsage("--data needs a directory");
      } else if (!options.command.empty()) {
        options.args.push_back(arg);  // the command's own option
      } else {
        throw ECliUsage("unknown option " + arg);
      }
      continue;
    }
    if (options.command.empty()) {
      options.command = arg;
    } else {
      options.args.push_back(arg);
    }
  }
  return options;
}

std::string NormalizeCatalogPath(const std::string& text) {
  std::string path = text;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  size_t first = path.find_first_not_of('\\');
  if (first == std::string::npos) return kCatalogsRootName;
  size_t last = path.find_last_not_of('\\');
  path = path.substr(first, last - first + 1);
  std::string head = FirstField(path, '\\');
  if (SameTextAscii(head, kCatalogsRootName)) {
    return kCatalogsRootName + path.substr(head.size());
  }
  return std::string(kCatalogsRootName) + '\\' + path;
}

}  // namespace dorv::cli
