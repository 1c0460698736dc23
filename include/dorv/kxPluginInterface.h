// The archive plug-in interface: what a plug-in library exports and how the
// host calls it. Every archive plug-in (Tarvik for RAR, Zelvik for ZIP, and
// any further one) is a shared library exporting exactly the three C
// functions declared below, bound by the host by name with dlsym.
//
// This header is the one place the interface is written down. The plug-ins
// include it before they define their exports, so an export whose type
// drifts from the declaration here is a conflicting declaration and does not
// compile; the host, the test loaders and the benchmarks take their function
// pointer types and export names from here.
//
// Texts are NUL-terminated byte strings (names as the archive gives them,
// UTF-8 where the archive says so).
//
// Ownership: a returned text belongs to the plug-in. The host copies it at
// once and never frees it. Each export keeps one reused buffer per calling
// thread, so a text stays valid until the same export is called again on the
// same thread; memory stays bounded however many archives are listed.
// A plug-in never returns a null pointer: an empty, unreadable or damaged
// archive gives the empty text (or the entries read before the damage). The
// host still treats a null text as the empty one, for foreign plug-ins.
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
//   - size: the full 64-bit unpacked size in decimal; a hard link has its
//     target's size, symbolic links and other special entries are listed as
//     files of size 0.
// kxGetEntries adds what it lists to the three running counters of the media
// being catalogued (files, unpacked bytes, folders inside archives); a null
// counter pointer is skipped.
//
// Threading: the exports may be called from several threads at once; each
// call has its own listing state and each thread its own buffers.
//
// Loading: the host keeps a library whose kxGetDescription is missing, and
// uses a library only when kxGetExtension gives a non-empty text and
// kxGetEntries is present.
//
// Three optional exports, bound when present; a library without them works as
// before (one extension, listings bounded only by the plug-in itself):
//   - kxGetExtensions: every extension the library serves, without dots,
//     joined by ';' ("TAR;TGZ;GZ"). The host picks a library by a file's last
//     extension, so one family of formats ("x.tar.gz" and "notes.txt.gz"
//     share GZ) needs several. kxGetExtension still names the first one.
//   - kxGetEntriesBounded: kxGetEntries under the host's bounds for one
//     top-level archive (nesting depth, entries, bytes decompressed to look
//     inside nested archives, seconds). When a bound ends the listing early
//     the text holds what was read so far and *cutShort is set to 1 (else 0;
//     a null pointer is skipped). A null bounds pointer means the plug-in's
//     defaults.
//   - kxGetEntriesCancellable: kxGetEntriesBounded that the host can stop
//     from another thread: the plug-in reads *cancel between entries and
//     before each block it reads from the file, and once it is nonzero it
//     ends the listing as a bound does (*cutShort set). A null cancel
//     pointer is never read. *unreadable (a null pointer is skipped) is set
//     to 1 when the file is no archive of the format or its headers end in
//     damage before the archive's end (the text holds what was read before),
//     else 0. The host calls it in place of kxGetEntriesBounded when present,
//     so a Cancel pressed while one big archive is read is answered at once
//     and an archive that could not be read whole is named to the user.
#pragma once

#include <cstdint>

extern "C" {

// The extension served, without a dot ("RAR"); the host upper-cases it.
const char* kxGetExtension();
// A one-line description for the plug-in list ("RAR Files").
const char* kxGetDescription();
// The entry lines of the archive at path (see above), adding to the counters.
const char* kxGetEntries(const char* path, int32_t* files, int64_t* bytes, int32_t* folders);

// The bounds of one top-level archive's listing; a value of 0 or less means
// the plug-in's default for that bound.
struct kxListingBounds {
  int32_t MaxDepth;    // archives inside archives listed this many levels deep
  int32_t MaxSeconds;  // wall-clock time for the whole listing
  int64_t MaxEntries;  // entry lines, nested ones included
  int64_t MaxBytes;    // bytes decompressed to read nested archives
};

// Optional (see above).
const char* kxGetExtensions();
const char* kxGetEntriesBounded(const char* path, int32_t* files, int64_t* bytes, int32_t* folders,
                                const kxListingBounds* bounds, int32_t* cutShort);
const char* kxGetEntriesCancellable(const char* path, int32_t* files, int64_t* bytes,
                                    int32_t* folders, const kxListingBounds* bounds,
                                    int32_t* cutShort, const volatile int32_t* cancel,
                                    int32_t* unreadable);

}  // extern "C"

namespace dorv {

// Pointer types of the exports, as bound with dlsym; taken from the
// declarations above so they cannot drift apart.
using TkxGetExtension = decltype(&::kxGetExtension);
using TkxGetDescription = decltype(&::kxGetDescription);
using TkxGetEntries = decltype(&::kxGetEntries);
using TkxGetExtensions = decltype(&::kxGetExtensions);
using TkxGetEntriesBounded = decltype(&::kxGetEntriesBounded);
using TkxGetEntriesCancellable = decltype(&::kxGetEntriesCancellable);

// The exported symbol names.
inline constexpr const char* kKxGetExtensionName = "kxGetExtension";
inline constexpr const char* kKxGetDescriptionName = "kxGetDescription";
inline constexpr const char* kKxGetEntriesName = "kxGetEntries";
inline constexpr const char* kKxGetExtensionsName = "kxGetExtensions";
inline constexpr const char* kKxGetEntriesBoundedName = "kxGetEntriesBounded";
inline constexpr const char* kKxGetEntriesCancellableName = "kxGetEntriesCancellable";

// The bounds a plug-in applies when the host gives none.
inline constexpr int32_t kDefaultArchiveDepth = 16;
inline constexpr int32_t kDefaultArchiveSeconds = 30;
inline constexpr int64_t kDefaultArchiveEntries = 1000000;
inline constexpr int64_t kDefaultArchiveBytes = int64_t{1} << 30;

}  // namespace dorv

// Marks a plug-in's definition of one of the exports above; everything else
// in a plug-in is hidden.
#define KX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
