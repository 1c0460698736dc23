// Command-line parsing shared by every dorv-cli command.
//
// Each command describes its arguments and options (CliCommandDef); one parser reads every
// command line by that description: options may stand before or after the arguments, "--"
// ends the options, an option's value follows it ("--name X") or is joined to it
// ("--name=X"), numbers are checked against their range, and a missing or extra argument is
// named.
#pragma once

#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorv::cli {

// A command line that does not fit: reported with a one-line hint, exit 2.
class ECliUsage : public std::runtime_error {
 public:
  explicit ECliUsage(const std::string& message) : std::runtime_error(message) {}
};

// One option of a command.
struct CliOptionDef {
  const char* name;   // without the leading "--"
  const char* value;  // the value's name in the help ("N", "a|b|c"); null for a switch
  const char* help;   // lines after the first start with blanks of their own
  // A number option takes a whole number from min to max; min > max: any text.
  int min = 1, max = 0;
};

// What a command takes, for the parser and the help.
struct CliCommandDef {
  const char* name;
  // The arguments' names: "CATALOG MEDIA [FOLDER]"; "NAME..." repeats, "[...]" may be left
  // out. A command that checks its arguments itself (search) says so with checksArgs.
  const char* arguments;
  std::span<const CliOptionDef> options;
  bool checksArgs = false;
  // Words after the command that start with one '-' ("-holiday") are arguments, not options
  // ("--" options and -h stay options).
  bool dashWords = false;
};

// One word of the command line after the command: an option with its value, or an argument.
struct CliItem {
  std::string option;  // without "--"; empty for an argument
  std::string value;   // the option's value, or the argument
};

struct CliOptions {
  std::string dataDir;   // --data DIR; empty when not given
  bool help = false;     // --help / -h
  bool version = false;  // --version
  std::string command;
  std::vector<std::string> args;  // the command's own arguments
  std::vector<CliItem> items;     // options and arguments in the order given
  // The options given, by name without the leading "--": values ("name" -> "Disc 1"; the
  // last one given counts) and switches.
  std::map<std::string, std::string> values;
  std::set<std::string> switches;
  std::string Value(const std::string& name, const std::string& otherwise = {}) const {
    auto it = values.find(name);
    return it == values.end() ? otherwise : it->second;
  }
  bool Has(const std::string& name) const { return values.count(name) != 0; }
  bool Switch(const std::string& name) const { return switches.count(name) != 0; }
};

// A command name that is not one of the commands; suggestion is the nearest one, or empty.
class ECliUnknownCommand : public ECliUsage {
 public:
  ECliUnknownCommand(const std::string& name, const std::string& suggestion);
  std::string suggestion;
};

// Reads argv by the commands' descriptions. Raises ECliUnknownCommand for a command not in
// commands and ECliUsage for an option the command does not take, a value missing or out
// of range, and (unless the command asked for --help) a missing or extra argument.
CliOptions ParseCommandLine(int argc, char** argv, std::span<const CliCommandDef> commands);

// The nearest of names to word (a typing slip: at most two letters wrong, added, left out
// or swapped, or a unique beginning); empty when none is near.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

// A catalog path as users type it, in the program's form: '/' becomes '\',
// separators at either end are dropped, and a path that does not start with
// the root folder "Catalogs" (in any case) gets it in front. "" and "/" name
// the root. "Music/Rock" and "Catalogs\Music\Rock" both give
// "Catalogs\Music\Rock".
std::string NormalizeCatalogPath(const std::string& text);

}  // namespace dorv::cli
