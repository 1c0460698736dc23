// The facts of a film, read through libavformat: the container's length and
// its main video stream's size, codec and frame rate, as ffprobe reports
// them.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <chrono>
#include <string>

#include "engine/facts/kxFactReaders.h"
#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

// Probing reads at most so much of a file, and gives up after so long (a
// file on a slow or stalled medium, a container that makes it seek forever).
constexpr int64_t kProbeBytes = 8 * 1024 * 1024;
constexpr int64_t kAnalyzeMicroseconds = 5 * 1000 * 1000;
constexpr auto kMaxTime = std::chrono::seconds(20);

struct TDeadline {
  std::chrono::steady_clock::time_point End;
};

int PastDeadline(void* opaque) {
  return std::chrono::steady_clock::now() > static_cast<TDeadline*>(opaque)->End ? 1 : 0;
}

class TInput {
 public:
  ~TInput() { avformat_close_input(&ctx_); }
  AVFormatContext*& Context() { return ctx_; }

 private:
  AVFormatContext* ctx_ = nullptr;
};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

TkxFactList ReadVideoFacts(const std::string& realPath) {
  TDeadline deadline{std::chrono::steady_clock::now() + kMaxTime};
  TInput input;
  AVFormatContext*& ctx = input.Context();
  ctx = avformat_alloc_context();
  if (ctx == nullptr) throw EkxError("out of memory");
  ctx->interrupt_callback.callback = PastDeadline;
  ctx->interrupt_callback.opaque = &deadline;
  ctx->probesize = kProbeBytes;
  ctx->max_analyze_duration = kAnalyzeMicroseconds;
  int rc = avformat_open_input(&ctx, realPath.c_str(), nullptr, nullptr);
  if (rc < 0) {
    ctx = nullptr;  // freed by avformat_open_input on failure
    throw EkxError("not a film the library reads: " + AvError(rc));
  }
  rc = avformat_find_stream_info(ctx, nullptr);
  if (rc < 0) throw EkxError("its streams cannot be read: " + AvError(rc));
  TkxFactList facts;
  if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0) {
    facts.push_back({"duration", double(ctx->duration) / AV_TIME_BASE});
  }
  const int best = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (best < 0) return facts;
  const AVStream* stream = ctx->streams[best];
  const AVCodecParameters* codec = stream->codecpar;
  if (codec->width > 0 && codec->height > 0) {
    facts.push_back({"width", int64_t(codec->width)});
    facts.push_back({"height", int64_t(codec->height)});
  }
  facts.push_back({"codec", std::string(avcodec_get_name(codec->codec_id))});
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) facts.push_back({"fps", av_q2d(rate)});
  return facts;
}

}  // namespace dorv
