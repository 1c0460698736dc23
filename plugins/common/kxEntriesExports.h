// The three listing exports every archive plug-in offers (kxGetEntries,
// kxGetEntriesBounded, kxGetEntriesCancellable), written once: a plug-in
// differs only in how it sets up the reader and which files make up the
// archive, so it states those two and this expands to the exports with the
// exact signatures of dorv/kxPluginInterface.h.
#pragma once

#include "dorv/kxPluginInterface.h"
#include "kxArchiveListing.h"

// SETUP: an expression giving the TFormatSetup; it may use `path`, the
// archive's path as the host passed it. FIND_VOLUMES: the TVolumeFinder.
// Use once per plug-in, at namespace scope.
#define KX_DEFINE_ENTRIES_EXPORTS(SETUP, FIND_VOLUMES)                                           \
  KX_PLUGIN_EXPORT const char* kxGetEntries(const char* path, int32_t* files, int64_t* bytes,    \
                                            int32_t* folders) {                                  \
    return ::dorv::plugin::GetEntriesText(path, files, bytes, folders, (SETUP), (FIND_VOLUMES)); \
  }                                                                                              \
                                                                                                 \
  KX_PLUGIN_EXPORT const char* kxGetEntriesBounded(                                              \
      const char* path, int32_t* files, int64_t* bytes, int32_t* folders,                        \
      const kxListingBounds* bounds, int32_t* cutShort) {                                        \
    return ::dorv::plugin::GetEntriesText(path, files, bytes, folders, (SETUP), (FIND_VOLUMES),  \
                                          bounds, cutShort);                                     \
  }                                                                                              \
                                                                                                 \
  KX_PLUGIN_EXPORT const char* kxGetEntriesCancellable(                                          \
      const char* path, int32_t* files, int64_t* bytes, int32_t* folders,                        \
      const kxListingBounds* bounds, int32_t* cutShort, const volatile int32_t* cancel,          \
      int32_t* unreadable) {                                                                     \
    return ::dorv::plugin::GetEntriesText(path, files, bytes, folders, (SETUP), (FIND_VOLUMES),  \
                                          bounds, cutShort, cancel, unreadable);                 \
  }
