#pragma once
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace testing_support {

// The line times FFmpeg's own LRC reader gives a file, in microseconds, in
// time order; empty when it cannot open the file. The test links FFmpeg's
// libraries.
inline std::vector<int64_t> ffmpegLrcTimes(const QString& path) {
    std::vector<int64_t> times;
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, path.toUtf8().constData(), av_find_input_format("lrc"), nullptr) < 0) return times;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(ic, pkt) >= 0) {
        times.push_back(av_rescale_q(pkt->pts, ic->streams[pkt->stream_index]->time_base, AVRational{1, 1000000}));
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ic);
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace testing_support
