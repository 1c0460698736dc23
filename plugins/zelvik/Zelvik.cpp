// Zelvik: the ZIP archive plug-in. Lists ZIP archives (ZIP64 included; a
// self-extracting program with a ZIP inside is read through its central
// directory) and nothing else. The interface, and the declarations these
// exports must match, are in dorv/kxPluginInterface.h.
#include <archive.h>

#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"

namespace {

void EnableZip(struct archive* reader) {
  // Both ZIP readers: the seeking one wins for files and takes folder flags and
  // sizes from the central directory.
  archive_read_support_format_zip(reader);
}

}  // namespace

KX_PLUGIN_EXPORT const char* kxGetExtension() { return dorv::plugin::ExtensionText("ZIP"); }

KX_PLUGIN_EXPORT const char* kxGetDescription() {
  return dorv::plugin::DescriptionText("ZIP Files");
}

KX_PLUGIN_EXPORT const char* kxGetEntries(const char* path, int32_t* files, int64_t* bytes,
                                          int32_t* folders) {
  return dorv::plugin::GetEntriesText(path, files, bytes, folders, EnableZip,
                                      dorv::plugin::SingleVolume);
}
