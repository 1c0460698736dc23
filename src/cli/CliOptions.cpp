/*
 * Turns argv into a CliOptions in two passes over the words, using the table of command
 * descriptions, and puts catalog paths into one form. The first pass finds the command, because
 * which options are valid depends on it; the second sorts the other words into options and
 * arguments. Values are checked as they are read, but an unknown command, an unknown option and a
 * wrong argument count are raised after the second pass, in that order. Errors leave as ECliUsage
 * or its subclass ECliUnknownCommand, so a caller gets either a complete result or an exception.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <charconv>

#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxTextOrder.h"

namespace dorv::cli {

ECliUnknownCommand::ECliUnknownCommand(const std::string& name, const std::string& near)
    : ECliUsage("unknown command '" + name + "'" +
                (near.empty() ? std::string() : "; did you mean '" + near + "'?")),
      suggestion(near) {}

namespace {

// The name of an argument of the usage ("[FOLDER]" -> "FOLDER"), whether it may be left out
// and whether it repeats.
struct ArgumentDef {
  std::string name;
  bool optional = false, repeats = false;
};

std::vector<ArgumentDef> ArgumentDefs(const std::string& arguments) {
  std::vector<ArgumentDef> defs;
  for (std::string word : SplitWords(arguments)) {
    ArgumentDef def;
    // The brackets come off before the dots are looked for, so "[NAME...]" ends as NAME, both
    // optional and repeating. A word without its closing bracket loses just the opening one.
    if (word.front() == '[') {
      def.optional = true;
      word = word.substr(1, word.size() - (word.back() == ']' ? 2 : 1));
    }
    if (word.size() > 3 && word.compare(word.size() - 3, 3, "...") == 0) {
      def.repeats = true;
      word.resize(word.size() - 3);
    }
    def.name = word;
    defs.push_back(def);
  }
  return defs;
}

void CheckArgumentCount(const CliCommandDef& command, const std::vector<std::string>& args) {
  const std::vector<ArgumentDef> defs = ArgumentDefs(command.arguments);
  size_t required = 0;
  bool unbounded = false;
  for (const ArgumentDef& s : defs) {
    if (!s.optional && required < defs.size()) ++required;
    unbounded = unbounded || s.repeats;
  }
  // With "CATALOG MEDIA [FOLDER]" and one argument, required is 2; the loop passes over CATALOG,
  // which that argument fills, and the message names MEDIA.
  if (args.size() < required) {
    std::string missing;
    size_t seen = 0;
    for (const ArgumentDef& s : defs) {
      if (s.optional) continue;
      if (seen++ >= args.size()) missing += (missing.empty() ? "" : " ") + s.name;
    }
    throw ECliUsage(std::string(command.name) + ": missing " + missing);
  }
  // A repeating argument lifts the upper limit. Otherwise args[defs.size()] is the first word too
  // many, and the comparison before it keeps the index in range.
  if (!unbounded && args.size() > defs.size()) {
    throw ECliUsage(std::string(command.name) + ": unexpected argument '" + args[defs.size()] +
                    "'");
  }
}

const CliOptionDef* FindOption(const CliCommandDef& command, const std::string& name) {
  for (const CliOptionDef& o : command.options) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

void CheckNumber(const CliOptionDef& option, const std::string& value) {
  // The defaults of CliOptionDef (min 1, max 0) end here, so an option without a range takes its
  // text unchecked.
  if (option.min > option.max) return;
  int n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  // from_chars stops at the first character that is no digit, so the end is compared too: "12x" is
  // refused although 12 was read. A number too large for int comes back as an error code.
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      n < option.min || n > option.max) {
    throw ECliUsage("--" + std::string(option.name) + " takes a number from " +
                    std::to_string(option.min) + " to " + std::to_string(option.max) + ", not '" +
                    value + "'");
  }
}

// The Damerau-Levenshtein distance (with adjacent swaps) of two short words.
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i bytes of a and the first j bytes of b; row 0 and
  // column 0 are pure insertions or deletions.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap of neighbours costs 1 instead of two replacements: for "muont" and "mount", d[3][3]
      // becomes d[1][1] + 1 = 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
  std::string best;
  size_t bestDistance = 3;  // more than two slips is another word
  std::vector<std::string> starting;
  for (const std::string& name : names) {
    if (word.size() >= 2 && name.rfind(word, 0) == 0) starting.push_back(name);
    const size_t distance = EditDistance(word, name);
    // The distance must also stay below the name's length (at least 2), so a two-letter name
    // allows one slip and cannot match a word sharing none of its letters. On a tie the earlier
    // name stays.
    if (distance < bestDistance && distance < std::max<size_t>(name.size(), 2)) {
      bestDistance = distance;
      best = name;
    }
  }
  // A beginning counts when no name is within two slips: "se" is four letters short of "search",
  // yet finds it if no other name starts that way.
  if (best.empty() && starting.size() == 1) return starting.front();
  return best;
}

CliOptions ParseCommandLine(int argc, char** argv, std::span<const CliCommandDef> commands) {
  CliOptions options;
  // The command is the first word that is neither an option nor --data's value: what
  // stands before it is read by the command's options as what stands after.
  // An option of some command that takes a value takes the word after it here too.
  std::set<std::string> takeValues = {"--data"};
  for (const CliCommandDef& c : commands) {
    for (const CliOptionDef& o : c.options) {
      if (o.value != nullptr) takeValues.insert(std::string("--") + o.name);
    }
  }
  // 0 means no command, since argv[0] is the program itself. For "--data D mount A" the loop steps
  // over D and stops at 3.
  int commandAt = 0;
  for (int i = 1; i < argc && commandAt == 0; ++i) {
    const std::string arg = argv[i];
    if (takeValues.count(arg) != 0) {
      ++i;
    } else if (arg == "--") {
      // After "--" the next word is the command even if it starts with a dash.
      if (i + 1 < argc) commandAt = i + 1;
      break;
    } else if (arg.size() < 2 || arg[0] != '-') {
      commandAt = i;
    }
  }
  const CliCommandDef* command = nullptr;
  if (commandAt > 0) {
    options.command = argv[commandAt];
    for (const CliCommandDef& c : commands) {
      if (options.command == c.name) command = &c;
    }
  }

  bool optionsEnded = false;
  std::string badOption;  // the first option nobody takes, told when the command is known
  for (int i = 1; i < argc; ++i) {
    // The first pass stepped over the value of every value-taking option, so valueOf below cannot
    // swallow the command word.
    if (i == commandAt) continue;
    const std::string arg = argv[i];
    const bool dashWord = command != nullptr && command->dashWords && i > commandAt &&
                          arg.size() >= 2 && arg[0] == '-' && arg[1] != '-' && arg != "-h";
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' || dashWord) {
      // A word left of the command is not an argument of it; without a command, all such words are
      // kept.
      if (i > commandAt || commandAt == 0) {
        options.args.push_back(arg);
        options.items.push_back({{}, arg});
      }
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    const size_t equals = arg.find('=');
    // Without '=', equals is npos and the huge count is cut at the end of the word. A single-dash
    // word gets an empty name and so ends up as an unknown option.
    const std::string name = arg.rfind("--", 0) == 0 ? arg.substr(2, equals - 2) : std::string();
    const bool inlineValue = equals != std::string::npos;
    auto valueOf = [&](const std::string& shown) {
      // Splitting at the first '=' lets the value hold more of them: "--name=a=b" gives "a=b".
      if (inlineValue) return arg.substr(equals + 1);
      if (i + 1 >= argc) throw ECliUsage("--" + shown + " needs a value");
      return std::string(argv[++i]);
    };
    if (name == "data") {
      options.dataDir = valueOf("data");
      if (options.dataDir.empty()) throw ECliUsage("--data needs a directory");
      continue;
    }
    const CliOptionDef* def = command != nullptr ? FindOption(*command, name) : nullptr;
    if (def == nullptr) {
      if (badOption.empty()) badOption = arg;
      continue;
    }
    CliItem item{name, {}};
    if (def->value != nullptr) {
      item.value = valueOf(name);
      CheckNumber(*def, item.value);
      // A repeated option overwrites its value here, while items keeps each occurrence in order.
      options.values[name] = item.value;
    } else {
      if (inlineValue) throw ECliUsage("--" + name + " takes no value");
      options.switches.insert(name);
    }
    options.items.push_back(item);
  }

  // Asking for help or the version skips the checks for unknown options and argument count, but a
  // bad value has already thrown in the loop.
  if (options.help || options.version) {
    if (command == nullptr && !options.command.empty() && options.command != "help") {
      throw ECliUnknownCommand(options.command, {});
    }
    return options;
  }
  if (commandAt > 0 && command == nullptr && options.command != "help") {
    std::vector<std::string> names;
    for (const CliCommandDef& c : commands) names.push_back(c.name);
    throw ECliUnknownCommand(options.command, NearestName(options.command, names));
  }
  if (!badOption.empty()) {
    std::string message = "unknown option " + badOption;
    if (command != nullptr) message = std::string(command->name) + ": " + message;
    throw ECliUsage(message);
  }
  if (command != nullptr && !command->checksArgs) CheckArgumentCount(*command, options.args);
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
  // The whole first field is compared: "/catalogs/Rock/" becomes "Catalogs\Rock", while
  // "Catalogs2/Rock" becomes "Catalogs\Catalogs2\Rock".
  if (SameTextAscii(head, kCatalogsRootName)) {
    return kCatalogsRootName + path.substr(head.size());
  }
  return std::string(kCatalogsRootName) + '\\' + path;
}

}  // namespace dorv::cli
