// Diskvik: the disc image plug-in. Lists ISO 9660 images with their Joliet or
// Rock Ridge names. The interface, and the declarations these exports must match, are
// in dorv/kxPluginInterface.h.
#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"

using namespace dorv::plugin;

KX_PLUGIN_EXPORT const char* kxGetExtension() { return ExtensionText("ISO"); }

KX_PLUGIN_EXPORT const char* kxGetExtensions() { return ExtensionsText("ISO"); }

KX_PLUGIN_EXPORT const char* kxGetDescription() { return DescriptionText("ISO 9660 Disc Images"); }

KX_PLUGIN_EXPORT const char* kxGetEntries(const char* path, int32_t* files, int64_t* bytes,
                                          int32_t* folders) {
  return GetEntriesText(path, files, bytes, folders, EnableDiscImage, SingleVolume);
}

KX_PLUGIN_EXPORT const char* kxGetEntriesBounded(const char* path, int32_t* files, int64_t* bytes,
                                                 int32_t* folders, const kxListingBounds* bounds,
                                                 int32_t* cutShort) {
  return GetEntriesText(path, files, bytes, folders, EnableDiscImage, SingleVolume, bounds,
                        cutShort);
}

KX_PLUGIN_EXPORT const char* kxGetEntriesCancellable(const char* path, int32_t* files,
                                                     int64_t* bytes, int32_t* folders,
                                                     const kxListingBounds* bounds,
                                                     int32_t* cutShort,
                                                     const volatile int32_t* cancel,
                                                     int32_t* unreadable) {
  return GetEntriesText(path, files, bytes, folders, EnableDiscImage, SingleVolume, bounds,
                        cutShort, cancel, unreadable);
}
