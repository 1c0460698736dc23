// Tarvik: the RAR archive plug-in. Lists RAR archives of both generations
// (RAR 1.5-4.x and RAR 5), single files and multi-volume sets, and nothing
// else. The interface, and the declarations these exports must match, are
// in dorv/kxPluginInterface.h.
#include "RarVolumes.h"
#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"
#include "kxEntriesExports.h"

KX_PLUGIN_EXPORT const char* kxGetExtension() { return dorv::plugin::ExtensionText("RAR"); }

KX_PLUGIN_EXPORT const char* kxGetDescription() {
  return dorv::plugin::DescriptionText("RAR Files");
}

KX_DEFINE_ENTRIES_EXPORTS(dorv::plugin::EnableRar, dorv::plugin::CollectRarVolumes)
