// A test plug-in of the archive listing interface. Which exports it has is
// chosen at build time (FAKE_EXTENSION, FAKE_DESCRIPTION, FAKE_ENTRIES).
//
// kxGetEntries returns the content of the "archive" file itself, so tests
// write the listing they want the host to receive. Two control first lines:
//   "#!null"   the export returns a null pointer
//   "#!count"  adds 1 to files, 2 to bytes and 3 to folders, then returns
//              the rest of the file
// The exports are declared by the interface header, so they cannot drift
// from what the host binds.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "dorv/kxPluginInterface.h"

namespace {

// The host copies a returned text before it calls again and never frees it:
// one buffer per export and thread, replaced by the next call, bounds the
// memory; the walk lists archives on several threads at once.
const char* NewText(std::string& slot, const std::string& text) {
  slot = text;
  return slot.c_str();
}

thread_local std::string extensionText, descriptionText, entriesText;

}  // namespace

#ifdef FAKE_EXTENSION
KX_PLUGIN_EXPORT const char* kxGetExtension() { return NewText(extensionText, FAKE_EXTENSION); }
#endif

#ifdef FAKE_DESCRIPTION
KX_PLUGIN_EXPORT const char* kxGetDescription() {
  return NewText(descriptionText, FAKE_DESCRIPTION);
}
#endif

#ifdef FAKE_ENTRIES
KX_PLUGIN_EXPORT const char* kxGetEntries(const char* path, int32_t* files, int64_t* bytes,
                                          int32_t* folders) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  if (text.rfind("#!null", 0) == 0) return nullptr;
  if (text.rfind("#!count\n", 0) == 0) {
    *files += 1;
    *bytes += 2;
    *folders += 3;
    text.erase(0, 8);
  }
  return NewText(entriesText, text);
}
#endif
