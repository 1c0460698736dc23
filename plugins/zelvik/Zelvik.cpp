// Zelvik: the ZIP archive plug-in. Lists ZIP archives (ZIP64 included; a
// self-extracting program with a ZIP inside is read through its central
// directory), split ZIP sets (name.z01, name.z02 ... name.zip, given by their
// first volume), the files that are ZIP archives under names of their own
// (Java .jar/.war/.ear, Android .apk, Python .whl, .epub, .cbz, OpenDocument
// and Office Open XML documents) and nothing else. The interface, and the declarations these
// exports must match, are in dorv/kxPluginInterface.h.
#include "ZipVolumes.h"
#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"
#include "kxEntriesExports.h"

using namespace dorv::plugin;

KX_PLUGIN_EXPORT const char* kxGetExtension() { return ExtensionText("ZIP"); }

KX_PLUGIN_EXPORT const char* kxGetExtensions() {
  return ExtensionsText("ZIP;Z01;JAR;WAR;EAR;APK;WHL;EPUB;CBZ;ODT;ODS;ODP;ODG;DOCX;XLSX;PPTX");
}

KX_PLUGIN_EXPORT const char* kxGetDescription() { return DescriptionText("ZIP Files"); }

KX_DEFINE_ENTRIES_EXPORTS(EnableZip, CollectZipVolumes)
