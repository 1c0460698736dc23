// Kabvik: the Microsoft Cabinet plug-in. Lists CAB files (which hold no
// folder entries: the host supplies the folders). The interface, and the declarations these exports
// must match, are in dorv/kxPluginInterface.h.
#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"
#include "kxEntriesExports.h"

using namespace dorv::plugin;

KX_PLUGIN_EXPORT const char* kxGetExtension() { return ExtensionText("CAB"); }

KX_PLUGIN_EXPORT const char* kxGetExtensions() { return ExtensionsText("CAB"); }

KX_PLUGIN_EXPORT const char* kxGetDescription() {
  return DescriptionText("Microsoft Cabinet Files");
}

KX_DEFINE_ENTRIES_EXPORTS(EnableCabinet, SingleVolume)
