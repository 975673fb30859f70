/*
 * Holds the main window's sparse text table and, before an export, fills ExportSummary and part of
 * the table from the picture and song lists. GetMusicPara fills song rows and the audio total;
 * GetPictruePara sums durations, picks the reference size and first clip rate, then recreates the
 * clip-audio and paused-span vectors with fresh counters.
 */
#include "slideshow/project/PicPram.h"

#include <limits>

namespace {

// Times come from documents and media probes; a wild value must not overflow
// the totals.
int64_t addTime(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Overflow needs a and b of one sign, so b's sign picks the end: addTime(max, 5) gives max and
    // addTime(min, -5) gives min.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t itemLength(const TMyRec& rec) { return addTime(rec.PictureDelay, rec.TransitionDelay); }

}  // namespace

QString PicPram::cell(int column, int row) const {
    auto it = cells_.find({column, row});
    return it == cells_.end() ? QString() : it->second;
}

void PicPram::setCell(int column, int row, const QString& text) {
    if (column < 0 || row < 0) return;
    cells_[{column, row}] = text;
}

void PicPram::setProfiles(const QList<ProfileRow>& rows) {
    for (int r = 0; r < rows.size(); ++r) {
        // Row r of both columns comes from profile r, keeping current and shipped strings side by
        // side.
        setCell(ProfileColumn, r, rows[r].current);
        setCell(ShippedProfileColumn, r, rows[r].shipped);
    }
}

void ExportSummary::FreeDecoders() {
    ClipAudio.clear();
    PausedSpans.clear();
}

int GetMusicPara(const MyRecList& songs, PicPram& table, ExportSummary& summary) {
    summary.AudioDuration = 0;
    const int count = songs.count();
    for (int r = 0; r < count; ++r) {
        const TMyRec& song = *songs.at(r);
        summary.AudioDuration = addTime(summary.AudioDuration, song.MusicDuration);
        table.setCell(PicPram::SongFileColumn, r, song.ImageFileName);
        table.setCell(PicPram::LyricsStyleColumn, r, song.LrcTextProperty);
    }
    // With two songs rows 0 and 1 get files and row 2 gets END; no songs put END in row 0.
    table.setCell(PicPram::SongFileColumn, count, PicPram::EndMarker);
    return count;
}

int GetPictruePara(const MyRecList& pictures, ExportSummary& summary, const AudioDecoderFactory& makeDecoder) {
    summary.ImageWidth = summary.ImageHeight = 0;
    summary.InputFrameRate = 0;
    summary.HasClipAudio = false;
    summary.VideoDuration = summary.VDuration = 0;
    summary.AddVideoCount = 0;
    int clipAudioCount = 0;
    int pausedCount = 0;
    bool clipSeen = false;
    bool landscapeSeen = false;

    const int count = pictures.count();
    for (int i = 0; i < count; ++i) {
        const TMyRec& rec = *pictures.at(i);
        if (rec.isVideo) {
            if (!clipSeen) summary.InputFrameRate = rec.VideoFrameRate;
            clipSeen = true;
            ++summary.AddVideoCount;
            summary.VDuration = addTime(summary.VDuration, itemLength(rec));
            if (rec.hasAudio && rec.keepAudio) {
                summary.HasClipAudio = true;
                ++clipAudioCount;
            }
        }
        if (rec.AudioPaused) ++pausedCount;
        // Zero width and height mean no landscape item was taken yet, so the first item wider than
        // tall wins: for 600x800, 1920x1080, 1280x720 the reference is 1920x1080.
        if (summary.ImageWidth == 0 && summary.ImageHeight == 0 && rec.ImageSizeH < rec.ImageSizeW) {
            summary.ImageWidth = summary.OrgImageWidth = rec.ImageSizeW;
            summary.ImageHeight = summary.OrgImageHeight = rec.ImageSizeH;
            landscapeSeen = true;
        }
        summary.VideoDuration = addTime(summary.VideoDuration, itemLength(rec));
    }
    // Otherwise the last item's size is used; an empty list leaves both at 0.
    if (!landscapeSeen && count > 0) {
        const TMyRec& last = *pictures.at(count - 1);
        summary.ImageWidth = summary.OrgImageWidth = last.ImageSizeW;
        summary.ImageHeight = summary.OrgImageHeight = last.ImageSizeH;
    }

    // Old decoders are dropped before regrowing, so no entry of an earlier export survives; with
    // an empty factory each entry keeps a null decoder.
    summary.FreeDecoders();
    summary.ClipAudio.resize(clipAudioCount);
    for (ClipAudioEntry& entry : summary.ClipAudio) {
        if (makeDecoder) entry.decoder = makeDecoder();
    }
    summary.ClipAudioSlot = -1;
    summary.ClipAudioIndex = 0;

    summary.PausedSpans.assign(pausedCount, PausedSpan{});
    summary.PausedSpanSlot = -1;
    summary.PausedSpanIndex = 0;
    return count;
}
