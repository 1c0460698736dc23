// Command-line parsing shared by every dorv-cli command.
#pragma once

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
  std::string dataDir;  // --data DIR; empty when not given
  bool help = false;    // --help / -h
  std::string command;
  std::vector<std::string> args;  // the command's own arguments
};

// Options may stand before or after the command; "--" ends them.
CliOptions ParseCommandLine(int argc, char** argv);

// A catalog path as users type it, in the program's form: '/' becomes '\',
// separators at either end are dropped, and a path that does not start with
// the root folder "Catalogs" (in any case) gets it in front. "" and "/" name
// the root. "Music/Rock" and "Catalogs\Music\Rock" both give
// "Catalogs\Music\Rock".
std::string NormalizeCatalogPath(const std::string& text);

}  // namespace dorv::cli
