/*
 * Produces the export's sound track one packet at a time on the encoder's worker thread.
 * DecoderAudioSource puts the platform decoder behind the source interface. ExportSchedule keeps
 * rings of clip-audio entries and paused-music spans: the frame producer starts them and the audio
 * read closes them, both under one mutex. For each packet timestamp, ExportAudio picks the opening
 * or closing sound, the clip alone, the song mixed with the clip, the song alone, or silence. It
 * decides under the schedule lock, releases the lock before song changes or pure song reads, and
 * sends its log lines and song failures only after the lock is gone.
 */
#include "slideshow/export/ExportAudio.h"

#include <algorithm>
#include <cstring>
#include <limits>

extern "C" {
#include <libavutil/error.h>
}

#include "platform/media/AudioDecoder.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/PicPram.h"

// The header's constant must equal AVERROR_EOF, so that the encoder takes a returned
// AudioEndOfFile as the normal end of input; if they differ, the build fails here.
static_assert(AudioEndOfFile == AVERROR_EOF, "the audio read ends with FFmpeg's own end-of-file code");

// ---- the platform decoder ----

DecoderAudioSource::DecoderAudioSource(std::shared_ptr<AudioDecoder> decoder) : decoder_(std::move(decoder)) {}

std::shared_ptr<DecoderAudioSource> DecoderAudioSource::borrow(AudioDecoder& decoder) {
    // The no-op deleter lets the shared_ptr point at a decoder it does not own, so the caller's
    // decoder must outlive every copy of the returned source.
    return std::make_shared<DecoderAudioSource>(std::shared_ptr<AudioDecoder>(&decoder, [](AudioDecoder*) {}));
}

// Every forwarder checks decoder_ first. Without a decoder, open and seekToStart give false, read
// and available give -1, names and errors are empty, and fault reports Damaged.
bool DecoderAudioSource::open(const QString& path) { return decoder_ && decoder_->open(path); }
void DecoderAudioSource::close() {
    if (decoder_) decoder_->close();
}
QString DecoderAudioSource::fileName() const { return decoder_ ? decoder_->fileName() : QString(); }
int DecoderAudioSource::read(uint8_t* buffer, int maxBytes) { return decoder_ ? decoder_->read(buffer, maxBytes) : -1; }
int DecoderAudioSource::available(int maxBytes) { return decoder_ ? decoder_->available(maxBytes) : -1; }
bool DecoderAudioSource::seekToStart() { return decoder_ && decoder_->seekToStart(); }
QString DecoderAudioSource::lastError() const { return decoder_ ? decoder_->lastError() : QString(); }
MediaFault DecoderAudioSource::fault() const { return decoder_ ? decoder_->fault() : MediaFault::Damaged; }

// ---- the schedule ----

namespace {

// Worked example: 50 % gives 50 * 128 / 100 = 64, 250 % gives 320 and is clamped to 255, and a
// negative percent gives 0. The 64-bit product keeps large percents from overflowing.
int percentToVolume(int percent) {
    // 100 % is 128; anything the mixer cannot take is clamped there.
    return int(std::clamp<int64_t>(int64_t(percent) * 128 / 100, 0, 255));
}

// Clamps at the int64 limits instead of overflowing, so a length near the maximum makes a span end
// at INT64_MAX, which no timestamp passes.
int64_t saturatedAdd(int64_t a, int64_t b) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

// A span of the schedule holds ts; a negative begin is no span.
bool covers(int64_t begin, int64_t end, int64_t ts) {
    // Both ends are inclusive, and a closed or never-started span (begin -1) never covers
    // anything.
    return begin >= 0 && begin <= ts && ts <= end;
}

// A silent packet still reports frameSize bytes, so it fills a whole packet of output.
int silence(uint8_t* data, int frameSize) {
    std::memset(data, 0, size_t(frameSize));
    return frameSize;
}

}  // namespace

// For example, counter 5 with count 3 gives entry 2. The producer's slot starts at -1, so before
// the first start it maps to no entry; an empty ring also gives -1.
int ExportSchedule::ringEntry(int counter, int count) {
    if (count <= 0 || counter < 0) return -1;
    return counter % count;
}

// Each entry wraps the summary's decoder in a new DecoderAudioSource that shares ownership with
// the summary. An entry without a decoder keeps a null source, whose reads the audio read treats
// as giving nothing. The slot and index counters are copied as they stand, so a primed summary
// goes on where it stopped.
std::shared_ptr<ExportSchedule> ExportSchedule::fromSummary(const ExportSummary& summary) {
    auto schedule = std::make_shared<ExportSchedule>();
    for (const ClipAudioEntry& from : summary.ClipAudio) {
        ScheduledClipAudio entry;
        if (from.decoder) entry.decoder = std::make_shared<DecoderAudioSource>(from.decoder);
        entry.BeginDecodeTime = from.BeginDecodeTime;
        entry.EndDecodeTime = from.EndDecodeTime;
        entry.ClipAudioActive = from.ClipAudioActive;
        entry.ClipAudioEnded = from.ClipAudioEnded;
        entry.ClipAudioVolumes = from.ClipAudioVolumes;
        schedule->ClipAudio.push_back(std::move(entry));
    }
    schedule->ClipAudioSlot = summary.ClipAudioSlot;
    schedule->ClipAudioIndex = summary.ClipAudioIndex;
    for (const PausedSpan& from : summary.PausedSpans)
        schedule->PausedSpans.push_back({from.AudioPausedBeginTime, from.AudioPausedEndTime});
    schedule->PausedSpanSlot = summary.PausedSpanSlot;
    schedule->PausedSpanIndex = summary.PausedSpanIndex;
    return schedule;
}

void ExportSchedule::startClipAudio(const TMyRec& clip) {
    if (ClipAudio.empty()) return;
    ++ClipAudioSlot;
    // Advancing the slot first puts the first clip in entry 0 (slot -1 becomes 0). With a ring of
    // two entries, the third clip reuses entry 0. The open's result is not checked; a failed open
    // only shows up as reads that give nothing.
    ScheduledClipAudio& entry = ClipAudio[size_t(ringEntry(ClipAudioSlot, ClipAudioCount()))];
    if (entry.decoder) entry.decoder->open(clip.ImageFileName);
    entry.ClipAudioEnded = {false, false};
    entry.ClipAudioActive = {true, true};
    entry.ClipAudioVolumes = {percentToVolume(clip.Volume0), percentToVolume(clip.Volume)};
}

void ExportSchedule::beginClipAudio(int64_t TS, int64_t length) {
    const int e = ringEntry(ClipAudioSlot, ClipAudioCount());
    // Only an entry without a span (begin negative) gets one, so later calls for the same clip
    // keep the first frame's time. For example, TS 2,000,000 with length 3,000,000 gives the span
    // [2,000,000, 5,000,000].
    if (e < 0 || ClipAudio[size_t(e)].BeginDecodeTime >= 0) return;
    ClipAudio[size_t(e)].BeginDecodeTime = TS;
    ClipAudio[size_t(e)].EndDecodeTime = saturatedAdd(TS, length);
}

void ExportSchedule::beginPausedSpan(int64_t TS, int64_t length) {
    const int p = ringEntry(PausedSpanSlot, PausedSpanCount());
    // The same rule as for clips: the first call fixes the span and later calls leave it alone.
    if (p < 0 || PausedSpans[size_t(p)].AudioPausedBeginTime >= 0) return;
    PausedSpans[size_t(p)].AudioPausedBeginTime = TS;
    PausedSpans[size_t(p)].AudioPausedEndTime = saturatedAdd(TS, length);
}

void ExportSchedule::primeFirstItem(const TMyRec& first) {
    std::lock_guard lock(mutex);
    if (first.isVideo && first.hasAudio && first.keepAudio) startClipAudio(first);
    if (first.AudioPaused) {
        ++PausedSpanSlot;
        // The slot is advanced before beginPausedSpan so that the span goes into entry 0. For
        // example, a picture delay of 4,000,000 plus a transition of 1,000,000 pauses the music
        // over [0, 5,000,000].
        beginPausedSpan(0, saturatedAdd(first.PictureDelay, first.TransitionDelay));
    }
}

void ExportSchedule::closeClipAudio(ScheduledClipAudio& entry) {
    // Begin -1 makes covers fail and lets beginClipAudio give the entry a new span. End 0 stops
    // the checks for an expired span from firing again. The index then moves the audio read on to
    // the next entry of the ring.
    entry.BeginDecodeTime = -1;
    entry.EndDecodeTime = 0;
    ++ClipAudioIndex;
}

void ExportSchedule::closePausedSpan(ScheduledPause& span) {
    span.AudioPausedBeginTime = -1;
    span.AudioPausedEndTime = 0;
    // Same reset for a pause, and the read moves on to the next span.
    ++PausedSpanIndex;
}

// ---- mixing ----

void MixAudioS16(const uint8_t* source, uint8_t* packet, int bytes, int volume) {
    // Worked example: a packet sample of 1000 and a source sample of 20000 at volume 64 give 1000
    // + 20000 * 64 / 128 = 11000. A packet sample of 30000 and a source sample of 10000 at 128
    // saturate to 32767. An odd trailing byte is left as it is.
    volume = std::clamp(volume, 0, 255);
    if (!source || !packet || bytes < 2 || volume == 0) return;
    for (int i = 0; i + 1 < bytes; i += 2) {
        // Little-endian samples, assembled by hand: the blocks need not be aligned.
        const int16_t s = int16_t(uint16_t(source[i]) | uint16_t(source[i + 1]) << 8);
        const int16_t d = int16_t(uint16_t(packet[i]) | uint16_t(packet[i + 1]) << 8);
        const int sum = std::clamp(int(d) + int(s) * volume / 128, -32768, 32767);
        packet[i] = uint8_t(sum & 0xFF);
        packet[i + 1] = uint8_t((sum >> 8) & 0xFF);
    }
}

// ---- setup ----

void ExportAudioSetup::takeSongs(const PicPram& table, int musicCount) {
    // A negative count counts as no songs. Both lists are rebuilt, so the songs of an earlier
    // export do not stay in them.
    MusicCount = std::max(musicCount, 0);
    SongFiles.clear();
    LrcStyles.clear();
    for (int row = 0; row < MusicCount; ++row) {
        SongFiles << table.cell(PicPram::SongFileColumn, row);
        LrcStyles << table.cell(PicPram::LyricsStyleColumn, row);
    }
}

// ---- the audio read ----

// What the read reports once it has let go of the schedule.
struct ExportAudio::Deferred {
    // Collects what the read reports. WIAReadWaveData sends it after the schedule lock is
    // released, so the callbacks never run while the mutex is held.
    QString log;
    bool songFailed = false;
    QString songError;
    QString songFile;
    MediaFault songFault = MediaFault::None;
};

ExportAudio::ExportAudio(ExportAudioSetup setup, std::shared_ptr<ExportSchedule> schedule,
                         ExportAudioServices services)
    : setup_(std::move(setup)), schedule_(std::move(schedule)), services_(std::move(services)) {
    // Defaults: a missing schedule becomes an empty one, whose reads are silence. Without a song
    // service MusicCount is set to 0, so the song path is never taken. A missing factory builds
    // platform decoders.
    if (!schedule_) schedule_ = std::make_shared<ExportSchedule>();
    if (!services_.song) setup_.MusicCount = 0;
    if (!services_.makeSource)
        services_.makeSource = [] { return std::make_shared<DecoderAudioSource>(std::make_shared<AudioDecoder>()); };
    // The segment's sound only when it is a video whose sound is wanted.
    auto openSegment = [&](bool enabled, int mode, bool mute, const QString& file) {
        std::shared_ptr<ExportAudioSource> source;
        if (enabled && mode == 1 && !mute) {
            source = services_.makeSource();
            // A source that fails to open is closed but kept; segmentSound turns any read that
            // gives nothing into silence.
            if (source && !source->open(file)) source->close();
        }
        return source;
    };
    headerAudio_ = openSegment(setup_.HeaderEnabled, setup_.HeaderMode, setup_.HeaderMute, setup_.HeaderFileName);
    trailerAudio_ =
        openSegment(setup_.TrailerEnabled, setup_.TrailerMode, setup_.TrailerMute, setup_.TrailerFileName);
}

ExportAudio::~ExportAudio() = default;

void ExportAudio::EnsureAudioBuffer(int size) {
    // A buffer that is already large enough is reused; otherwise it is replaced, and its contents
    // are lost. A size of 0 allocates one byte but records FBufSize as 0.
    if (FBuffer && FBufSize >= size) return;
    FBuffer.reset();
    FBuffer = std::make_unique<uint8_t[]>(size_t(std::max(size, 1)));
    FBufSize = size;
}

int ExportAudio::readWave(uint8_t* data, const encoder::WavePacketInfo& info) {
    return WIAReadWaveData(data, info.frameSize, info.timestamp);
}

void ExportAudio::WIAReadClose() {
    if (services_.song) services_.song->close();
}

// A packet belongs to the segment in which its first sample lies: the
// opening's sound covers [0, H + S), the closing's [D + H + S, D + H + T + S).
bool ExportAudio::inOpening(int64_t ts) const {
    // For example, with H 3,000,000 and S 500,000, every ts below 3,500,000 belongs to the
    // opening.
    return setup_.HeaderEnabled && ts < setup_.HeaderDuration + setup_.HeaderMusicShift;
}

bool ExportAudio::inClosing(int64_t ts) const {
    if (!setup_.TrailerEnabled) return false;
    // For example, with D 60,000,000, H 3,000,000, S 500,000 and T 4,000,000, the closing covers
    // [63,500,000, 67,500,000).
    const int64_t start = setup_.FOutputDuration + setup_.HeaderDuration + setup_.HeaderMusicShift;
    return start <= ts && ts < start + setup_.TrailerDuration;
}

int ExportAudio::segmentSound(ExportAudioSource* source, uint8_t* data, int frameSize) {
    // A null source, or a read that ends or fails, gives a full silent packet, so an opening or
    // closing never ends the input.
    const int n = source ? source->read(data, frameSize) : -1;
    return n > 0 ? n : silence(data, frameSize);
}

int ExportAudio::WIAReadWaveData(uint8_t* data, int frameSize, int64_t ts) {
    // A null buffer or a packet of no size ends the input at once. Otherwise the choice of path is
    // made while the schedule's mutex is held; withSongs may release it early.
    if (!data || frameSize <= 0) return -1;
    Deferred out;
    int result;
    {
        std::unique_lock lock(schedule_->mutex);
        // The unique_lock is passed down so that withSongs and mixClip can release it; its
        // destructor at the end of the block only unlocks if the lock is still held.
        result = setup_.MusicCount > 0 ? withSongs(data, frameSize, ts, lock, out) : withoutSongs(data, frameSize, ts);
    }
    if (!out.log.isEmpty() && services_.log) services_.log(out.log);
    if (out.songFailed) {
        if (services_.log) services_.log(out.songError);
        if (services_.showError) services_.showError(SongUnreadableText(out.songFile, out.songFault));
    }
    return result;
}

int ExportAudio::withoutSongs(uint8_t* data, int frameSize, int64_t ts) {
    // Without songs the opening and closing come first. Every path here returns data or a full
    // silent packet, so this path never ends the input by itself.
    if (inOpening(ts)) return segmentSound(headerAudio_.get(), data, frameSize);
    if (inClosing(ts)) return segmentSound(trailerAudio_.get(), data, frameSize);
    ExportSchedule& s = *schedule_;
    const int e = ExportSchedule::ringEntry(s.ClipAudioIndex, s.ClipAudioCount());
    if (e < 0) return silence(data, frameSize);
    ScheduledClipAudio& entry = s.ClipAudio[size_t(e)];
    if (covers(entry.BeginDecodeTime, entry.EndDecodeTime, ts)) {
        const int n = entry.decoder ? entry.decoder->read(data, frameSize) : -1;
        if (n > 0) return n;
        // A clip that has run dry is closed right away, which moves the index on to the next
        // entry.
        s.closeClipAudio(entry);
        return silence(data, frameSize);
    }
    // A span that ended before ts is closed when it is next checked, so the index reaches the next
    // clip. Packets before a span begins are silent.
    if (entry.EndDecodeTime > 0 && entry.EndDecodeTime < ts) s.closeClipAudio(entry);
    return silence(data, frameSize);
}

int ExportAudio::withSongs(uint8_t* data, int frameSize, int64_t ts, std::unique_lock<std::mutex>& lock,
                           Deferred& out) {
    ExportSchedule& s = *schedule_;
    const int e = ExportSchedule::ringEntry(s.ClipAudioIndex, s.ClipAudioCount());
    const int p = ExportSchedule::ringEntry(s.PausedSpanIndex, s.PausedSpanCount());
    auto inPause = [&] {
        return p >= 0 && covers(s.PausedSpans[size_t(p)].AudioPausedBeginTime,
                                s.PausedSpans[size_t(p)].AudioPausedEndTime, ts);
    };

    // Checks run in this order: a clip span (the clip alone during a pause, otherwise mixed with
    // the song), then expiring the clip entry, then pause silence, then expiring the pause. Only
    // then are the opening, the closing and the song looked at.
    if (e >= 0 && covers(s.ClipAudio[size_t(e)].BeginDecodeTime, s.ClipAudio[size_t(e)].EndDecodeTime, ts)) {
        if (inPause()) {
            // The music is paused: the clip is heard alone.
            ScheduledClipAudio& entry = s.ClipAudio[size_t(e)];
            const int n = entry.decoder ? entry.decoder->read(data, frameSize) : -1;
            if (n > 0) return n;
            s.closeClipAudio(entry);
            return silence(data, frameSize);
        }
        return mixClip(data, frameSize, ts, e, lock, out);
    }

    if (e >= 0) {
        ScheduledClipAudio& entry = s.ClipAudio[size_t(e)];
        if (entry.EndDecodeTime > 0 && entry.EndDecodeTime < ts) s.closeClipAudio(entry);
    }
    if (inPause()) return silence(data, frameSize);  // the song waits where it is
    if (p >= 0) {
        ScheduledPause& span = s.PausedSpans[size_t(p)];
        // A pause that ended before ts is closed so that the next span becomes current.
        if (span.AudioPausedEndTime > 0 && span.AudioPausedEndTime < ts) s.closePausedSpan(span);
    }
    // From here on only the song and the segments are read.
    lock.unlock();

    const int64_t shift = setup_.HeaderDuration + setup_.HeaderMusicShift;
    const int64_t D = setup_.FOutputDuration;
    // For example, with D 60,000,000, H + S 3,500,000 and T 4,000,000, every ts from 67,500,000 on
    // ends the input.
    if (D > 0 && ts >= D + shift + setup_.TrailerDuration) return -1;  // the output has enough audio

    ExportAudioSource& song = *services_.song;
    // available consumes nothing. When the song's block is used up: without a body length the
    // input ends; if no next song follows, musicOver_ is set; if a next song gives no bytes, its
    // failure is reported through out and the input ends.
    int m = musicOver_ ? 0 : song.available(frameSize);
    if (m <= 0 && !musicOver_) {
        if (D <= 0) return -1;
        if (nextSong(ts) < 0) {
            // The music is over before the video: the sound goes on, silent,
            // as long as the pictures do (a song may hold less than planned).
            musicOver_ = true;
        } else {
            m = song.available(frameSize);
            if (m <= 0) {
                out.songFailed = true;
                out.songError = song.lastError();
                out.songFile = song.fileName();
                out.songFault = song.fault();
                return -1;
            }
        }
    }
    // During the segments the decoded song block stays pending.
    if (inOpening(ts)) {
        // A picture opening or a muted opening is silent rather than playing the song.
        if (setup_.HeaderMode != 1 || setup_.HeaderMute) return silence(data, frameSize);
        return segmentSound(headerAudio_.get(), data, frameSize);
    }
    if (inClosing(ts)) {
        if (setup_.TrailerMode != 1 || setup_.TrailerMute) return silence(data, frameSize);
        return segmentSound(trailerAudio_.get(), data, frameSize);
    }
    if (musicOver_) return silence(data, frameSize);
    // The read is capped both by the pending block and by the packet size.
    const int n = song.read(data, std::min(m, frameSize));
    return n > 0 ? n : silence(data, frameSize);
}

int ExportAudio::mixClip(uint8_t* data, int frameSize, int64_t ts, int e, std::unique_lock<std::mutex>& lock,
                         Deferred& out) {
    ExportSchedule& s = *schedule_;
    ExportAudioSource& song = *services_.song;
    constexpr int Song = ScheduledClipAudio::Song, Clip = ScheduledClipAudio::Clip;
    auto entry = [&]() -> ScheduledClipAudio& { return s.ClipAudio[size_t(e)]; };

    int m = 0;
    // The song only counts while that side of the entry is active and music remains.
    if (entry().ClipAudioActive[Song] && !musicOver_) {
        m = song.available(frameSize);
        if (m <= 0) {
            // The song change runs the lyric hooks: not while the producer waits on us.
            lock.unlock();
            const int changed = nextSong(ts);
            lock.lock();
            // Without more music the clip goes on alone when the video has a length.
            if (changed < 0 && setup_.FOutputDuration <= 0) return changed;
            musicOver_ = changed < 0;
            m = musicOver_ ? 0 : song.available(frameSize);
        }
    }
    // The song side ends when the music is over, or when it has nothing and LoopMusic is off.
    if (musicOver_ || (m <= 0 && entry().ClipAudioActive[Song] && !setup_.LoopMusic)) {
        entry().ClipAudioEnded[Song] = true;
        entry().ClipAudioActive[Song] = false;
    }

    int c = 0;
    bool clipEndsHere = false;
    // clipEndsHere delays the close until this packet is done, so the index moves on exactly once,
    // after the entry's last use.
    if (entry().ClipAudioActive[Clip]) {
        c = entry().decoder ? entry().decoder->available(frameSize) : -1;
        if (c <= 0) {
            entry().ClipAudioEnded[Clip] = true;
            entry().ClipAudioActive[Clip] = false;
            clipEndsHere = true;
        }
    }

    if (entry().ClipAudioEnded[Song] && entry().ClipAudioEnded[Clip]) {
        if (musicOver_) {
            // Both are over, the pictures are not: silence to their end.
            if (clipEndsHere) s.closeClipAudio(entry());
            return silence(data, frameSize);
        }
        // Both sides ended while music remains: the log line is deferred, and AudioEndOfFile ends
        // the input.
        out.log = QStringLiteral("all error or EOF");
        return AudioEndOfFile;
    }

    if (m <= 0 && setup_.LoopMusic && !musicOver_) {
        const QString file = song.fileName();
        // Looping reopens the same file from its own name. If the reopened song still gives
        // nothing, the input ends.
        song.open(file);
        m = song.available(frameSize);
        if (m <= 0) return AudioEndOfFile;
        entry().ClipAudioActive[Song] = true;
    }

    int n = 0;
    // Both sources are read to the shorter pending amount, so neither is read past its available
    // block. For example, m 4096, c 1764 and frameSize 4608 give 1764.
    if (m > 0 && c > 0)
        n = std::min(m, c);
    else if (m > 0)
        n = m;
    else if (c > 0)
        n = c;
    n = std::min(n, frameSize);

    if (n <= 0) {
        // Neither source has anything for this packet: it is silent.
        if (clipEndsHere) s.closeClipAudio(entry());
        return silence(data, frameSize);
    }

    // Both sources are mixed into the zeroed packet at their own volumes through the one FBuffer,
    // the song first and then the clip. The returned n may be less than frameSize.
    std::memset(data, 0, size_t(n));
    EnsureAudioBuffer(n);
    if (m > 0) {
        const int got = song.read(FBuffer.get(), n);
        if (got > 0) MixAudioS16(FBuffer.get(), data, got, entry().ClipAudioVolumes[Song]);
    }
    if (c > 0) {
        const int got = entry().decoder->read(FBuffer.get(), n);
        if (got > 0) MixAudioS16(FBuffer.get(), data, got, entry().ClipAudioVolumes[Clip]);
    }
    if (clipEndsHere) s.closeClipAudio(entry());
    return n;
}

int ExportAudio::nextSong(int64_t ts) {
    // Without a lyrics service the calls go to a default-constructed LyricHooks shared by every
    // ExportAudio.
    static LyricHooks none;
    LyricHooks& lyrics = services_.lyrics ? *services_.lyrics : none;
    // The song's start in music time leaves out the opening and its shift. For example, ts
    // 40,000,000 with H 3,000,000 and S 500,000 gives 36,500,000.
    const int64_t songStart = ts - setup_.HeaderDuration - setup_.HeaderMusicShift;
    ExportAudioSource& song = *services_.song;

    if (setup_.MusicCount > 1) {
        const int next = musicIndex_.load() + 1;
        // Decided before the lyrics change, so that a video running on after the
        // music does not show the first song's lyrics again.
        if (!setup_.LoopMusic && next >= setup_.MusicCount) return -1;
        musicIndex_.store(next);
        // With LoopMusic the index keeps growing and k wraps round: with three songs, next 3 gives
        // k 0. musicIndex_ is atomic because the output hook and the main thread read it.
        const int k = next % setup_.MusicCount;
        lyrics.SongStarts(ts, songStart);
        lyrics.LoadKscFile(k);
        lyrics.SetLRC(k);
        // A file that cannot be opened shows when it is read.
        song.open(setup_.SongFiles.value(k));
        lyrics.SetLrcProperty(setup_.LrcStyles.value(k));
        return 0;
    }
    // A single song ends the music unless it loops. If it loops, it is rewound and the lyric
    // positions start again.
    if (!setup_.LoopMusic) return -1;
    song.seekToStart();
    lyrics.SongStarts(ts, songStart);
    lyrics.ResetLyricPositions();
    return 0;
}
