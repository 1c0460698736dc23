#include "engine/facts/kxFactReaders.h"

extern "C" {
#include <libavutil/log.h>
}
#include <exception>
#include <exiv2/exiv2.hpp>
#include <mutex>

#include "engine/store/kxErrors.h"

namespace dorv {

void PrepareFactReaders() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A damaged file is named in the add's report; the libraries' own
    // messages on stderr would only repeat it.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    av_log_set_level(AV_LOG_QUIET);
    // Exiv2's XMP parser must be set up before two threads use it.
    Exiv2::XmpParser::initialize();
  });
}

TkxFactList ReadFileFacts(const std::string& realPath, TkxFileKind kind) {
  PrepareFactReaders();
  try {
    switch (kind) {
      case TkxFileKind::Image:
        return ReadPictureFacts(realPath);
      case TkxFileKind::Audio:
        return ReadMusicFacts(realPath);
      case TkxFileKind::Video:
        return ReadVideoFacts(realPath);
      default:
        return {};
    }
  } catch (const EkxError&) {
    throw;
  } catch (const std::exception& e) {
    throw EkxError(e.what());
  } catch (...) {
    throw EkxError("the library reading it failed");
  }
}

}  // namespace dorv
