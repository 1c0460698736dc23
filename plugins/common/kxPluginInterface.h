// The archive plug-in interface: what a plug-in library exports and how the
// host calls it. Every archive plug-in (Tarvik for RAR, Zelvik for ZIP, and
// any further one) is a shared library exporting exactly these three C
// functions by name:
//
//   const char* kxGetExtension();    the extension served, without a dot ("RAR")
//   const char* kxGetDescription();  a one-line description ("RAR Files")
//   const char* kxGetEntries(const char* path, int32_t* files, int64_t* bytes,
//                            int32_t* folders);
//
// Texts are NUL-terminated byte strings (names as the archive gives them,
// UTF-8 where the archive says so). A returned text belongs to the plug-in:
// the host copies it at once and never frees it. Each export keeps one
// reused buffer per calling thread, so a text stays valid until the same
// export is called again on the same thread; memory stays bounded however
// many archives are listed. Never a null pointer: an empty, unreadable or
// damaged archive gives the empty text (or the entries read before the
// damage).
//
// The listing of kxGetEntries: zero or more entry lines joined by CR LF, no
// line break after the last one, in the order the archive's headers are read.
// A line is "name;DDMMYYYYHHNNSS;size", or "name;DDMMYYYYHHNNSS;D" for a
// folder:
//   - name: the entry's path inside the archive, components joined by '\',
//     no leading or trailing separator, no "." or ".." components; ';'
//     becomes ',', control bytes (0x00-0x1F, 0x7F) become '_', and a
//     component that would start with byte 0xAF (a catalog block marker)
//     starts with '_' instead. So no name can break a catalog line.
//   - timestamp: the entry's modification time in local time (the fields a
//     DOS-time archive stores come back unchanged); 01011980000000 when the
//     archive gives none or a year outside 1..9999.
//   - size: the full 64-bit unpacked size in decimal; links and other
//     special entries are listed as files of size 0.
// kxGetEntries adds what it lists to the three running counters (files,
// unpacked bytes, folders); a null counter pointer is skipped.
//
// Thread safety: the exports may be called from several threads at once;
// each call has its own listing state and each thread its own buffers.
#pragma once

#include <cstdint>

namespace dorv {

using TkxGetExtension = const char* (*)();
using TkxGetDescription = const char* (*)();
using TkxGetEntries = const char* (*)(const char* path, int32_t* files, int64_t* bytes,
                                      int32_t* folders);

}  // namespace dorv

// Exported symbols of a plug-in; everything else in a plug-in is hidden.
#define KX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
