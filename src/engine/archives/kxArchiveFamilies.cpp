/*
 * Keeps the fixed table of archive families, built on first use and kept until the program ends,
 * so the pointers the lookup hands out stay valid; keys are compared exactly, case included.
 */
#include "engine/archives/kxArchiveFamilies.h"

namespace dorv {

const std::vector<TkxArchiveFamily>& ArchiveFamilies() {
  static const std::vector<TkxArchiveFamily> families = {
      {"ZipFamily",
       "ZIP-based files: Java, Android, Python wheels, e-books, comics, office documents",
       {"JAR", "WAR", "EAR", "APK", "WHL", "EPUB", "CBZ", "ODT", "ODS", "ODP", "ODG", "DOCX",
        "XLSX", "PPTX"}},
      {"Packages", "Software packages: Debian (.deb) and RPM (.rpm)", {"DEB", "RPM"}},
  };
  return families;
}

const TkxArchiveFamily* FindArchiveFamily(std::string_view key) {
  for (const TkxArchiveFamily& f : ArchiveFamilies()) {
    if (key == f.Key) return &f;
  }
  return nullptr;
}

}  // namespace dorv
