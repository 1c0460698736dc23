#include "cli/CliOptions.h"

#include "engine/store/kxCatalogs.h"
#include "engine/store/kxFields.h"

namespace dorv::cli {

namespace {

// The options of single commands, one line each: name, takes a value, the
// commands it applies to (separated by blanks).
struct CommandOption {
  const char* name;
  bool hasValue;
  const char* commands;
  bool AppliesTo(const std::string& command) const {
    for (const std::string& c : SplitWords(commands)) {
      if (c == command) return true;
    }
    return false;
  }
};
const CommandOption kCommandOptions[] = {
    {"name", true, "add"},
    {"type", true, "add edit"},
    {"type-text", true, "add edit"},
    {"comments", true, "add edit"},
    {"dirs-only", false, "add update"},
    {"no-archives", false, "add update"},
    {"archives", false, "update"},
    {"dry-run", false, "update"},
    {"list", false, "update"},
    {"threads", true, "add"},
    {"foreground", false, "mount"},
};

const CommandOption* FindCommandOption(const std::string& name) {
  for (const CommandOption& o : kCommandOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

}  // namespace

void CheckCommandOptions(const CliOptions& options) {
  auto check = [&](const std::string& name) {
    const CommandOption* o = FindCommandOption(name);
    if (o == nullptr || !o->AppliesTo(options.command)) {
      throw ECliUsage("option --" + name + " does not apply to " + options.command);
    }
  };
  for (const auto& [name, value] : options.values) check(name);
  for (const auto& name : options.switches) check(name);
}

namespace {
// "--name=value" and "--name" give "name"; anything else gives "".
std::string LongOptionName(const std::string& arg) {
  if (arg.rfind("--", 0) != 0) return {};
  return arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
}
}  // namespace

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
      } else if (arg == "--version") {
        options.version = true;
      } else if (arg == "--data") {
        if (i + 1 >= argc) throw ECliUsage("--data needs a directory");
        options.dataDir = argv[++i];
        if (options.dataDir.empty()) throw ECliUsage("--data needs a directory");
      } else if (arg.rfind("--data=", 0) == 0) {
        options.dataDir = arg.substr(7);
        if (options.dataDir.empty()) throw ECliUsage("--data needs a directory");
      } else if (const CommandOption* o = FindCommandOption(LongOptionName(arg))) {
        std::string name = LongOptionName(arg), value;
        const bool inlineValue = arg.find('=') != std::string::npos;
        if (inlineValue) value = arg.substr(arg.find('=') + 1);
        if (o->hasValue) {
          if (!inlineValue) {
            if (i + 1 >= argc) throw ECliUsage("--" + name + " needs a value");
            value = argv[++i];
          }
          options.values[name] = value;
        } else {
          if (inlineValue) throw ECliUsage("--" + name + " takes no value");
          options.switches.insert(name);
        }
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
