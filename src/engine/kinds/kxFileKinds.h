// Kinds of files by extension: the one table the size map, the kind breakdown of the
// properties dialogs and the search's kind criterion share, so a file is a "picture" in
// every window and in dorv-cli alike.
#pragma once

#include <optional>
#include <string_view>

namespace dorv {

enum class TkxFileKind { Image, Audio, Video, Document, Archive, Other };

constexpr int kFileKindCount = 6;

// The kind of a file from the extension of its name (the text after the last '.', compared
// without regard to ASCII case). Names without a known extension, names that end in '.',
// and dot files such as ".bashrc" are Other.
TkxFileKind FileKindOfName(std::string_view name);

// The stable key of a kind: "image", "audio", "video", "document", "archive", "other".
// Used on the command line and in settings; never translated.
std::string_view FileKindKey(TkxFileKind kind);

// The kind a key names (ASCII case ignored); nullopt for any other text.
std::optional<TkxFileKind> FileKindFromKey(std::string_view key);

}  // namespace dorv
