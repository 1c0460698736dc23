// Tarvik: the RAR archive plug-in. Lists RAR archives of both generations
// (RAR 1.5-4.x and RAR 5), single files and multi-volume sets, and nothing
// else. The interface, and the declarations these exports must match, are
// in dorv/kxPluginInterface.h.
#include "RarVolumes.h"
#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"

KX_PLUGIN_EXPORT const char* kxGetExtension() { return dorv::plugin::ExtensionText("RAR"); }

KX_PLUGIN_EXPORT const char* kxGetDescription() {
  return dorv::plugin::DescriptionText("RAR Files");
}

KX_PLUGIN_EXPORT const char* kxGetEntries(const char* path, int32_t* files, int64_t* bytes,
                                          int32_t* folders) {
  return dorv::plugin::GetEntriesText(path, files, bytes, folders, dorv::plugin::EnableRar,
                                      dorv::plugin::CollectRarVolumes);
}

KX_PLUGIN_EXPORT const char* kxGetEntriesBounded(const char* path, int32_t* files, int64_t* bytes,
                                                 int32_t* folders, const kxListingBounds* bounds,
                                                 int32_t* cutShort) {
  return dorv::plugin::GetEntriesText(path, files, bytes, folders, dorv::plugin::EnableRar,
                                      dorv::plugin::CollectRarVolumes, bounds, cutShort);
}

KX_PLUGIN_EXPORT const char* kxGetEntriesCancellable(const char* path, int32_t* files,
                                                     int64_t* bytes, int32_t* folders,
                                                     const kxListingBounds* bounds,
                                                     int32_t* cutShort,
                                                     const volatile int32_t* cancel,
                                                     int32_t* unreadable) {
  return dorv::plugin::GetEntriesText(path, files, bytes, folders, dorv::plugin::EnableRar,
                                      dorv::plugin::CollectRarVolumes, bounds, cutShort, cancel,
                                      unreadable);
}
