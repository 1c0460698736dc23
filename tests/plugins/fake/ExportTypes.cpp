// Compiled by the test PluginInterface.* only, never built into a plug-in:
// an export defined with the types of the interface header compiles, and one
// whose counter type drifted does not.
#include "dorv/kxPluginInterface.h"

#ifdef KX_DRIFTED_EXPORT
// bytes as a 32-bit counter: the host would write 64 bits into it.
KX_PLUGIN_EXPORT const char* kxGetEntries(const char* path, int32_t* files, int32_t* bytes,
                                          int32_t* folders) {
#else
KX_PLUGIN_EXPORT const char* kxGetEntries(const char* path, int32_t* files, int64_t* bytes,
                                          int32_t* folders) {
#endif
  (void)path;
  (void)files;
  (void)bytes;
  (void)folders;
  return "";
}
