// Reading the facts of one real file through the library made for its kind:
// pictures through libexiv2, music through TagLib, video through FFmpeg's
// libavformat (the library ffprobe is built on, so the figures agree with
// it, and one that the build has already for thumbnails of videos).
//
// No reader decodes a picture or a frame: only the metadata and the
// container's headers are read, so a file that claims a huge picture costs
// no more than any other. A tag larger than kMaxTagBytes is not read, and a
// video's probing stops after a bounded read and a bounded time.
#pragma once

#include <cstdint>
#include <string>

#include "engine/facts/kxFacts.h"
#include "engine/kinds/kxFileKinds.h"

namespace dorv {

// The largest tag (ID3v2 of an MP3) or metadata block read.
inline constexpr int64_t kMaxTagBytes = 16 * 1024 * 1024;

// Makes the libraries quiet and ready for use on several threads at once.
// Called once before the first read; ReadFileFacts calls it itself.
void PrepareFactReaders();

// The facts of the file at realPath read as a file of that kind (Image,
// Audio or Video; other kinds have none). Raises EkxError naming the fault
// ("not a picture the library reads: ...", "a tag of 300,000,000 bytes") for
// a damaged or hostile file; never lets a library's own exception out.
TkxFactList ReadFileFacts(const std::string& realPath, TkxFileKind kind);

// The parts of ReadFileFacts, one per library.
TkxFactList ReadPictureFacts(const std::string& realPath);
TkxFactList ReadMusicFacts(const std::string& realPath);
TkxFactList ReadVideoFacts(const std::string& realPath);

}  // namespace dorv
