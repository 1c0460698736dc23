// Balvik: the tarball plug-in. Lists tar archives, plain or compressed
// (gzip, bzip2, xz, zstd, lz4, compress), and a single compressed file that is
// not a tar as its one entry, and Debian and RPM packages (their tarballs as
// nested archives). The interface, and the declarations these exports must match, are
// in dorv/kxPluginInterface.h.
#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"
#include "kxEntriesExports.h"

using namespace dorv::plugin;

namespace {

// Packages by their name; everything else as a tarball or compressed file.
TFormatSetup SetupFor(const char* path) {
  return path != nullptr && FormatForName(path) == EnablePackage ? EnablePackage : EnableTarball;
}

}  // namespace

KX_PLUGIN_EXPORT const char* kxGetExtension() { return ExtensionText("TAR"); }

KX_PLUGIN_EXPORT const char* kxGetExtensions() {
  return ExtensionsText("TAR;TGZ;TBZ2;TBZ;TXZ;TZST;TLZ4;TAZ;GZ;BZ2;XZ;ZST;LZ4;DEB;RPM");
}

KX_PLUGIN_EXPORT const char* kxGetDescription() {
  return DescriptionText("Tar and Compressed Files");
}

KX_DEFINE_ENTRIES_EXPORTS(SetupFor(path), SingleVolume)
