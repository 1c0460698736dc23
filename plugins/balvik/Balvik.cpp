// Balvik: the tarball plug-in. Lists tar archives, plain or compressed
// (gzip, bzip2, xz, zstd, lz4, compress), and a single compressed file that is
// not a tar as its one entry, and Debian and RPM packages (their tarballs as
// nested archives). The interface, and the declarations these exports must match, are
// in dorv/kxPluginInterface.h.
#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"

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

KX_PLUGIN_EXPORT const char* kxGetEntries(const char* path, int32_t* files, int64_t* bytes,
                                          int32_t* folders) {
  return GetEntriesText(path, files, bytes, folders, SetupFor(path), SingleVolume);
}

KX_PLUGIN_EXPORT const char* kxGetEntriesBounded(const char* path, int32_t* files, int64_t* bytes,
                                                 int32_t* folders, const kxListingBounds* bounds,
                                                 int32_t* cutShort) {
  return GetEntriesText(path, files, bytes, folders, SetupFor(path), SingleVolume, bounds,
                        cutShort);
}

KX_PLUGIN_EXPORT const char* kxGetEntriesCancellable(const char* path, int32_t* files,
                                                     int64_t* bytes, int32_t* folders,
                                                     const kxListingBounds* bounds,
                                                     int32_t* cutShort,
                                                     const volatile int32_t* cancel,
                                                     int32_t* unreadable) {
  return GetEntriesText(path, files, bytes, folders, SetupFor(path), SingleVolume, bounds, cutShort,
                        cancel, unreadable);
}
