// Command-line parsing shared by every dorv-cli command.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorv::cli {

// A command line that does not fit: reported with the usage text, exit 2.
class ECliUsage : public std::runtime_error {
 public:
  explicit ECliUsage(const std::string& message) : std::runtime_error(message) {}
};

struct CliOptions {
  std::string dataDir;   // --data DIR; empty when not given
  bool help = false;     // --help / -h
  bool version = false;  // --version
  std::string command;
  std::vector<std::string> args;  // the command's own arguments
  // Options of one command (kCommandOptions in CliOptions.cpp), by name
  // without the leading "--": values ("name" -> "Disc 1") and switches.
  std::map<std::string, std::string> values;
  std::set<std::string> switches;
  std::string Value(const std::string& name, const std::string& otherwise = {}) const {
    auto it = values.find(name);
    return it == values.end() ? otherwise : it->second;
  }
  bool Switch(const std::string& name) const { return switches.count(name) != 0; }
};

// Raises ECliUsage when an option of another command was given.
void CheckCommandOptions(const CliOptions& options);

// Options may stand before or after the command; "--" ends them.
CliOptions ParseCommandLine(int argc, char** argv);

// A catalog path as users type it, in the program's form: '/' becomes '\',
// separators at either end are dropped, and a path that does not start with
// the root folder "Catalogs" (in any case) gets it in front. "" and "/" name
// the root. "Music/Rock" and "Catalogs\Music\Rock" both give
// "Catalogs\Music\Rock".
std::string NormalizeCatalogPath(const std::string& text);

}  // namespace dorv::cli
