// Diskvik: the disc image plug-in. Lists ISO 9660 images with their Joliet or
// Rock Ridge names. The interface, and the declarations these exports must match, are
// in dorv/kxPluginInterface.h.
#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"
#include "kxEntriesExports.h"

using namespace dorv::plugin;

KX_PLUGIN_EXPORT const char* kxGetExtension() { return ExtensionText("ISO"); }

KX_PLUGIN_EXPORT const char* kxGetExtensions() { return ExtensionsText("ISO"); }

KX_PLUGIN_EXPORT const char* kxGetDescription() { return DescriptionText("ISO 9660 Disc Images"); }

KX_DEFINE_ENTRIES_EXPORTS(EnableDiscImage, SingleVolume)
