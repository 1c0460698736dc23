// Sedmik: the 7-Zip archive plug-in. Lists 7z archives, solid and
// non-solid, and nothing else (an archive with encrypted headers lists nothing). The interface, and
// the declarations these exports must match, are in dorv/kxPluginInterface.h.
#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"
#include "kxEntriesExports.h"

using namespace dorv::plugin;

KX_PLUGIN_EXPORT const char* kxGetExtension() { return ExtensionText("7Z"); }

KX_PLUGIN_EXPORT const char* kxGetExtensions() { return ExtensionsText("7Z"); }

KX_PLUGIN_EXPORT const char* kxGetDescription() { return DescriptionText("7-Zip Files"); }

KX_DEFINE_ENTRIES_EXPORTS(EnableSevenZip, SingleVolume)
