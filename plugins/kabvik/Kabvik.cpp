// Kabvik: the Microsoft Cabinet plug-in. Lists CAB files (which hold no
// folder entries: the host supplies the folders). The interface, and the declarations these exports
// must match, are in dorv/kxPluginInterface.h.
#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"

using namespace dorv::plugin;

KX_PLUGIN_EXPORT const char* kxGetExtension() { return ExtensionText("CAB"); }

KX_PLUGIN_EXPORT const char* kxGetExtensions() { return ExtensionsText("CAB"); }

KX_PLUGIN_EXPORT const char* kxGetDescription() {
  return DescriptionText("Microsoft Cabinet Files");
}

KX_PLUGIN_EXPORT const char* kxGetEntries(const char* path, int32_t* files, int64_t* bytes,
                                          int32_t* folders) {
  return GetEntriesText(path, files, bytes, folders, EnableCabinet, SingleVolume);
}

KX_PLUGIN_EXPORT const char* kxGetEntriesBounded(const char* path, int32_t* files, int64_t* bytes,
                                                 int32_t* folders, const kxListingBounds* bounds,
                                                 int32_t* cutShort) {
  return GetEntriesText(path, files, bytes, folders, EnableCabinet, SingleVolume, bounds, cutShort);
}

KX_PLUGIN_EXPORT const char* kxGetEntriesCancellable(const char* path, int32_t* files,
                                                     int64_t* bytes, int32_t* folders,
                                                     const kxListingBounds* bounds,
                                                     int32_t* cutShort,
                                                     const volatile int32_t* cancel,
                                                     int32_t* unreadable) {
  return GetEntriesText(path, files, bytes, folders, EnableCabinet, SingleVolume, bounds, cutShort,
                        cancel, unreadable);
}
