/*
 * Turns the path of a RAR archive into the ordered list of volumes to read, probing the disk for
 * each following name. CollectRarVolumes sorts the path by its ending: a continuation extension
 * gives an empty list, a numbered part goes to PartVolumes, another .rar to OldStyleVolumes, and
 * anything else comes back alone. Both helpers put the given path first without checking that it
 * exists, and stop at the first gap.
 */
#include "RarVolumes.h"

#include <sys/stat.h>

#include <cstdio>

namespace dorv::plugin {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only `text` is folded to lower case, so `tail` must be given in lower case.
bool EndsWithNoCase(const std::string& text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (LowerAscii(text[text.size() - tail.size() + i]) != tail[i]) return false;
  }
  return true;
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Old-style continuation extension ".r00" ... ".z99" at the end of `path`.
bool HasContinuationExtension(const std::string& path) {
  if (path.size() < 4) return false;
  const size_t dot = path.size() - 4;
  const char letter = LowerAscii(path[dot + 1]);
  return path[dot] == '.' && letter >= 'r' && letter <= 'z' && IsDigit(path[dot + 2]) &&
         IsDigit(path[dot + 3]);
}

std::vector<std::string> PartVolumes(const std::string& path, size_t digitsStart,
                                     size_t digitsEnd) {
  const std::string digits = path.substr(digitsStart, digitsEnd - digitsStart);
  unsigned long number = 0;
  for (char c : digits) number = number * 10 + static_cast<unsigned long>(c - '0');
  // Leading zeros do not matter: part01 and part1 both give 1. The caller lets through at most
  // nine digits, so the number fits even a 32-bit unsigned long.
  if (number != 1) return {};
  const std::string head = path.substr(0, digitsStart);
  const std::string tail = path.substr(digitsEnd);
  std::vector<std::string> volumes{path};
  for (unsigned long next = 2;; ++next) {
    char text[32];
    // The width is a minimum: part01 leads to part02 ... part99, then part100.
    std::snprintf(text, sizeof text, "%0*lu", static_cast<int>(digits.size()), next);
    std::string volume = head + text + tail;
    if (!IsFile(volume)) break;
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

std::vector<std::string> OldStyleVolumes(const std::string& path) {
  // "name.rar" -> "name.r00": the letter keeps the case of the 'r' in ".rar".
  const std::string base = path.substr(0, path.size() - 3);
  const char first = path[path.size() - 3];
  std::vector<std::string> volumes{path};
  // Nine letters, r to z, with a hundred numbers each: index 123 gives 's', '2', '3', so name.s23.
  for (int index = 0; index < 900; ++index) {
    char ext[4] = {static_cast<char>(first + index / 100), static_cast<char>('0' + index / 10 % 10),
                   static_cast<char>('0' + index % 10), '\0'};
    std::string volume = base + ext;
    if (!IsFile(volume)) break;
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

}  // namespace

std::vector<std::string> CollectRarVolumes(const std::string& path) {
  if (HasContinuationExtension(path)) return {};
  if (!EndsWithNoCase(path, ".rar")) return {path};
  // name.partN.rar: digits right before ".rar", preceded by ".part".
  const size_t digitsEnd = path.size() - 4;
  size_t digitsStart = digitsEnd;
  while (digitsStart > 0 && IsDigit(path[digitsStart - 1])) --digitsStart;
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // The five characters of ".part" must fit inside the file name itself. Longer digit runs, and
  // digits without ".part", are taken as old style.
  if (digitsStart < digitsEnd && digitsEnd - digitsStart <= 9 && digitsStart >= nameStart + 5 &&
      EndsWithNoCase(path.substr(0, digitsStart), ".part")) {
    return PartVolumes(path, digitsStart, digitsEnd);
  }
  return OldStyleVolumes(path);
}

}  // namespace dorv::plugin
