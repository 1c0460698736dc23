// The shell completion's helper: what may stand at one place of a dorv-cli command line.
// Commands and options are read from the usage text, so a command added to the table and
// described there completes without a change here.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxTextOrder.h"

namespace dorv::cli {

namespace {

// The options of the usage text: the global ones ("options:") and those of each command
// (named in its own lines or in an "<command> options:" section), with the values of the
// options that take one ("" for a free value, else the choices "a|b|c").
struct UsageOptions {
  std::map<std::string, std::set<std::string>> byCommand;  // "" holds the global ones
  std::map<std::string, std::string> values;
};

UsageOptions ReadUsageOptions(const std::string& usage) {
  UsageOptions result;
  // --name, then optionally a value: an upper-case word or lower-case choices with '|'.
  static const std::regex optionPattern(
      R"((--[a-z][a-z-]*)(?:[ =]([A-Z][A-Z_]*|[a-z]+(?:\|[a-z]+)+)\b)?)");
  std::string section, command;
  size_t start = 0;
  while (start < usage.size()) {
    size_t end = usage.find('\n', start);
    if (end == std::string::npos) end = usage.size();
    std::string line = usage.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (line[0] != ' ') {
      section = line.back() == ':' ? line.substr(0, line.size() - 1) : "";
      if (line.rfind("usage:", 0) == 0) section = "options";
      command.clear();
      continue;
    }
    std::string owner;
    if (section == "commands") {
      if (line.rfind("   ", 0) != 0) command = FirstField(line.substr(2), ' ');
      owner = command;
    } else if (section == "options") {
      owner = "";
    } else if (section.size() > 8 && section.compare(section.size() - 8, 8, " options") == 0) {
      owner = section.substr(0, section.size() - 8);
    } else {
      continue;
    }
    for (std::sregex_iterator it(line.begin(), line.end(), optionPattern), last; it != last; ++it) {
      const std::string name = (*it)[1];
      result.byCommand[owner].insert(name);
      if ((*it)[2].matched) {
        const std::string value = (*it)[2];
        result.values[name] = value.find('|') != std::string::npos ? value : "";
      }
    }
  }
  return result;
}

// The argument names of a command's usage ("CATALOG MEDIA [FOLDER]"); a name ending in
// "..." repeats, so it also stands for every later argument. Bracketed groups of options
// ("[OPTS]", "[--add|--filter [OPTS] WORDS...]...") are no arguments.
std::vector<std::string> ArgumentNames(const std::string& arguments, bool& lastRepeats) {
  std::vector<std::string> tokens;
  std::string token;
  int depth = 0;
  for (char c : arguments + " ") {
    if (c == ' ' && depth == 0) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
      continue;
    }
    depth += c == '[' ? 1 : c == ']' ? -1 : 0;
    token += c;
  }
  std::vector<std::string> names;
  lastRepeats = false;
  for (std::string word : tokens) {
    const bool repeats = word.size() > 3 && word.compare(word.size() - 3, 3, "...") == 0;
    while (!word.empty() && (word.back() == '.' || word.back() == ']')) word.pop_back();
    while (!word.empty() && word.front() == '[') word.erase(0, 1);
    if (word.empty() || word[0] == '-' || word.find_first_of("|[ ") != std::string::npos ||
        word == "OPTS") {
      continue;
    }
    names.push_back(word);
    lastRepeats = repeats;
  }
  return names;
}

bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

void PrintIfStartsWith(const std::string& candidate, const std::string& prefix) {
  if (candidate.compare(0, prefix.size(), prefix) == 0 && !HasControlCharacter(candidate)) {
    std::printf("%s\n", candidate.c_str());
  }
}

// Catalog paths as users type them ("Music/Rock"), one level at a time: the children of the
// folder named before the last '/', folders with a '/' after them.
void PrintCatalogPaths(CliContext& context, const std::string& prefix, bool foldersOnly) {
  const size_t slash = prefix.rfind('/');
  const std::string typedFolder = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
  TkxCatFolder& root = context.Program().CatalogsRoot();
  root.LoadCatalogFromDisk();
  TkxCatalog* folder = root.FindByPathName(NormalizeCatalogPath(typedFolder));
  if (folder == nullptr || dynamic_cast<TkxCatFolder*>(folder) == nullptr) return;
  for (int i = 0; i < folder->GetItemsCount(); ++i) {
    TkxCatalog* item = folder->GetItems(i);
    const bool isFolder = dynamic_cast<TkxCatFolder*>(item) != nullptr;
    if (foldersOnly && !isFolder) continue;
    PrintIfStartsWith(typedFolder + item->Name() + (isFolder ? "/" : ""), prefix);
  }
}

void PrintMediaNames(CliContext& context, const std::string& catalogPath,
                     const std::string& prefix) {
  TkxCatFolder& root = context.Program().CatalogsRoot();
  root.LoadCatalogFromDisk();
  TkxCatalog* catalog = root.FindByPathName(NormalizeCatalogPath(catalogPath));
  if (catalog == nullptr || dynamic_cast<TkxCatFolder*>(catalog) != nullptr) return;
  for (int i = 0; i < catalog->GetMediaCount(); ++i) {
    if (TkxMedia* media = catalog->GetMedia(i)) PrintIfStartsWith(media->Name, prefix);
  }
}

int Complete(const std::vector<std::string>& args, std::span<const CliCommand> commands,
             const std::string& usage) {
  if (args.empty()) return 2;
  char* end = nullptr;
  const long index = std::strtol(args[0].c_str(), &end, 10);
  const std::vector<std::string> words(args.begin() + 1, args.end());
  if (end == args[0].c_str() || *end != '\0' || index < 1 || size_t(index) > words.size()) {
    return 2;
  }
  const std::string current = size_t(index) < words.size() ? words[size_t(index)] : "";
  const UsageOptions usageOptions = ReadUsageOptions(usage);

  // The words before the one being completed: options with their values, the command and
  // its arguments.
  CliOptions options;
  std::vector<std::string> arguments;
  std::string valueOf;  // the option whose value is being completed
  bool optionsEnded = false;
  for (size_t i = 1; i < size_t(index); ++i) {
    const std::string& word = words[i];
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
      const std::string name = word.substr(0, word.find('='));
      auto value = usageOptions.values.find(name);
      if (value == usageOptions.values.end() || word.find('=') != std::string::npos) {
        if (name == "--data") options.dataDir = word.substr(word.find('=') + 1);
        continue;
      }
      if (i + 1 == size_t(index)) {
        valueOf = name;
      } else if (name == "--data") {
        options.dataDir = words[i + 1];
      }
      ++i;
    } else if (options.command.empty()) {
      options.command = word;
    } else {
      arguments.push_back(word);
    }
  }
  if (!options.dataDir.empty() && !DirectoryExists(options.dataDir)) return 0;

  if (!valueOf.empty()) {
    if (valueOf == "--data") return kCompleteFileName;
    const std::string choices = usageOptions.values.at(valueOf);
    for (size_t start = 0; !choices.empty() && start <= choices.size();) {
      size_t bar = std::min(choices.find('|', start), choices.size());
      PrintIfStartsWith(choices.substr(start, bar - start), current);
      start = bar + 1;
    }
    return 0;
  }

  const CliCommand* command = nullptr;
  for (const CliCommand& c : commands) {
    if (options.command == c.name) command = &c;
  }
  if (!optionsEnded && !current.empty() && current[0] == '-') {
    std::set<std::string> names;
    for (const std::string& key : {std::string(), options.command}) {
      auto it = usageOptions.byCommand.find(key);
      if (it != usageOptions.byCommand.end()) names.insert(it->second.begin(), it->second.end());
    }
    for (const std::string& name : names) PrintIfStartsWith(name, current);
    return 0;
  }
  if (options.command.empty()) {
    for (const CliCommand& c : commands) PrintIfStartsWith(c.name, current);
    return 0;
  }
  if (command == nullptr) return 0;

  bool lastRepeats = false;
  const std::vector<std::string> names = ArgumentNames(command->arguments, lastRepeats);
  std::string kind;
  if (arguments.size() < names.size()) {
    kind = names[arguments.size()];
  } else if (lastRepeats && !names.empty()) {
    kind = names.back();
  }
  CliContext context(std::move(options));
  if (kind == "CATALOG" || kind == "NODE") {
    PrintCatalogPaths(context, current, false);
  } else if (kind == "PATH") {
    // After a media a path lies within the media, whose entries are not offered.
    if (std::find(names.begin(), names.end(), "MEDIA") == names.end()) {
      PrintCatalogPaths(context, current, true);
    }
  } else if (kind == "MEDIA") {
    for (size_t i = 0; i < arguments.size() && i < names.size(); ++i) {
      if (names[i] == "CATALOG") PrintMediaNames(context, arguments[i], current);
    }
  } else if (kind == "ROOT") {
    return kCompleteFileName;
  }
  return 0;
}

}  // namespace

int RunComplete(const std::vector<std::string>& args, std::span<const CliCommand> commands,
                const std::string& usage) {
  try {
    const int status = Complete(args, commands, usage);
    return std::fflush(stdout) == 0 ? status : 1;
  } catch (const std::exception& e) {
    // A half-typed line often names nothing yet: no candidates, and the reason for a person
    // who runs the helper by hand.
    std::fprintf(stderr, "dorv-cli: %s\n", e.what());
    return 1;
  }
}

}  // namespace dorv::cli
