// Families of archive kinds the user may switch off as a whole: files that
// are ZIP archives under names of their own, and software packages. A family
// switched off is listed by no plug-in (its files are recorded as plain
// files); plain ZIP files and tarballs are no family and always listed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorv {

struct TkxArchiveFamily {
  const char* Key;                      // the settings' name of the family ("ZipFamily")
  const char* Title;                    // as the plug-in window shows it
  std::vector<std::string> Extensions;  // upper case, no dots
};

// The families, in the order the plug-in window shows them.
const std::vector<TkxArchiveFamily>& ArchiveFamilies();

// The family with the key; null when none.
const TkxArchiveFamily* FindArchiveFamily(std::string_view key);

}  // namespace dorv
