/*
 * Plays a song by decoding it into a ring of sample frames that the audio device drains from its
 * own thread. feed() decodes up to AheadFrames past handed_, on the feeder thread or, without one,
 * inside pump(); fill() copies from handed_ on the device thread and tells the AudioClock what was
 * handed and heard; pump(), on the GUI timer, reads the clock, reports the position and detects
 * the end. ringStart_, handed_ and ringEnd_ are absolute song frames, ringStart_ <= handed_ <=
 * ringEnd_, mapped into ring_ modulo RingFrames. decoderMutex_ guards the decoder, ringMutex_ the
 * ring and clock; where both are held, decoderMutex_ is taken first.
 */
#include "platform/player/AudioPlayer.h"

#include <algorithm>
#include <cstring>

#include "platform/media/AudioDecoder.h"

namespace {
constexpr int BytesPerFrame = AudioDecoder::BytesPerSampleFrame;
constexpr int Rate = AudioDecoder::SampleRate;
constexpr int ChunkBytes = 16384;
constexpr int64_t RingFrames = 65536;  // the 1 s ahead, what the device holds, and room for a chunk

int64_t framesToUs(int64_t frames) { return frames * 1000000 / Rate; }
int64_t usToFrames(int64_t us) { return us * Rate / 1000000; }
}  // namespace

// A null output falls back to the SDL device; the ring is allocated once for the player's whole
// life.
AudioPlayer::AudioPlayer(std::unique_ptr<AudioOutput> output, QObject* parent)
    : QObject(parent),
      output_(output ? std::move(output) : std::make_unique<SdlAudioOutput>()),
      ring_(size_t(RingFrames * BytesPerFrame)),
      clock_(Rate) {
    connect(&timer_, &QTimer::timeout, this, &AudioPlayer::pump);
}

AudioPlayer::~AudioPlayer() {
    close();
    // The device is closed only here, so its callback, which captures this, stops before the
    // object goes away.
    if (outputOpen_) output_->close();
}

bool AudioPlayer::open(const QString& path, bool paused) {
    close();
    fault_ = MediaFault::None;
    auto decoder = std::make_unique<AudioDecoder>();
    if (!decoder->open(path)) {
        error_ = decoder->lastError();
        fault_ = decoder->fault();
        return false;
    }
    if (!decoder->hasAudio()) {
        error_ = QStringLiteral("The file has no sound");
        fault_ = MediaFault::NoStream;
        return false;
    }
    {
        // The device thread may be in fill() right now, so the ring state and clock are reset
        // under ringMutex_.
        std::scoped_lock lock(decoderMutex_, ringMutex_);
        decoder_ = std::move(decoder);
        decodedFrames_ = 0;
        decoderEnded_ = false;
        ringStart_ = handed_ = ringEnd_ = 0;
        ringComplete_ = false;
        deviceTakes_ = false;
        feedError_.clear();
        clock_.reset(0);
    }
    // A device that was unplugged never pulls again; reopening it is the only way back to sound.
    if (outputOpen_ && output_->lost()) {
        output_->close();
        outputOpen_ = false;
    }
    if (!outputOpen_) {
        // Between files the device pulls silence: fill() gives the song only
        // while deviceTakes_ is set.
        if (!output_->open([this](uint8_t* data, int bytes) { fill(data, bytes); })) {
            error_ = QStringLiteral("The audio device cannot be opened");
            std::scoped_lock lock(decoderMutex_);
            decoder_.reset();
            return false;
        }
        outputOpen_ = true;
    }
    {
        std::scoped_lock lock(ringMutex_);
        latencyFrames_ = output_->latencyFrames();
    }
    duration_ = decoder_->durationUs();
    lastReported_ = -1;
    error_.clear();
    state_ = State::Stop;  // no event: the first one below tells the caller
    emit opened(duration_);
    if (paused) {
        setState(State::Pause);
    } else {
        setDeviceTakes(true);
        setState(State::Play);
    }
    // With no interval, nothing runs in the background and each pump() decodes on the caller's
    // thread.
    if (pumpInterval_ > 0) {
        startFeeder();
        timer_.start(pumpInterval_);
    }
    // Fills the ring at once, so the device's first pull already gets sound.
    pump();
    return true;
}

void AudioPlayer::close() {
    // closed() is emitted only when a file was actually open.
    const bool wasOpen = decoder_ != nullptr;
    timer_.stop();
    {
        // Silence from the device's next pull on; the device keeps running.
        std::scoped_lock lock(ringMutex_);
        deviceTakes_ = false;
    }
    // The device stops reading the ring before the feeder is joined and the decoder released, so
    // neither thread touches a decoder being destroyed.
    stopFeeder();
    {
        std::scoped_lock lock(decoderMutex_, ringMutex_);
        decoder_.reset();
        ringStart_ = handed_ = ringEnd_ = 0;
        clock_.reset(0);
    }
    duration_ = 0;
    state_ = State::Closed;
    if (wasOpen) emit closed();
}

bool AudioPlayer::isOpen() const { return decoder_ != nullptr; }
QString AudioPlayer::fileName() const { return decoder_ ? decoder_->fileName() : QString(); }
int64_t AudioPlayer::durationUs() const { return duration_; }
AudioPlayer::State AudioPlayer::state() const { return state_; }
bool AudioPlayer::isPlaying() const { return state_ == State::Play || state_ == State::Resume; }
QString AudioPlayer::lastError() const { return error_; }
MediaFault AudioPlayer::fault() const { return fault_; }
int64_t AudioPlayer::nowUs() const { return output_->nowUs(); }

int64_t AudioPlayer::positionUs() const {
    if (!decoder_) return 0;
    // The time is read before locking, so waiting for the lock does not shift the answer.
    const int64_t now = output_->nowUs();
    std::scoped_lock lock(ringMutex_);
    return framesToUs(clock_.frameNow(now));
}

int64_t AudioPlayer::positionAtUs(int64_t clockUs) const {
    if (!decoder_) return 0;
    std::scoped_lock lock(ringMutex_);
    return framesToUs(clock_.frameAt(clockUs));
}

int64_t AudioPlayer::pressPositionUs(int64_t clockUs) {
    if (!decoder_) return 0;
    std::scoped_lock lock(ringMutex_);
    return framesToUs(clock_.framePressed(clockUs));
}

void AudioPlayer::setState(State state) {
    state_ = state;
    emit stateChanged(state);
}

void AudioPlayer::setDeviceTakes(bool takes) {
    const int64_t now = output_->nowUs();
    {
        std::scoped_lock lock(ringMutex_);
        // Example: handed_ 10000 and the clock hearing 8976 now; handed_ drops to 8976, so the
        // 1024 frames the device got but never played are handed again on resume.
        if (deviceTakes_ && !takes) {
            // Held at the sample heard now; what the device got after it is
            // handed over again on resuming.
            clock_.hold(now);
            handed_ = std::clamp(clock_.frameNow(now), ringStart_, ringEnd_);
        }
        deviceTakes_ = takes;
    }
    wakeFeeder();
}

void AudioPlayer::play() {
    if (!decoder_) return;
    if (state_ == State::Pause) {
        resume();
        return;
    }
    if (isPlaying()) return;
    // Stop and End start over.
    seek(0);
    setDeviceTakes(true);
    setState(State::Play);
    pump();
}

void AudioPlayer::pause() {
    if (!isPlaying()) return;
    setDeviceTakes(false);
    setState(State::Pause);
}

void AudioPlayer::resume() {
    if (state_ != State::Pause) return;
    setDeviceTakes(true);
    setState(State::Resume);
    pump();
}

void AudioPlayer::togglePause() {
    if (isPlaying())
        pause();
    else if (state_ == State::Pause)
        resume();
}

void AudioPlayer::stop() {
    if (!decoder_) return;
    setDeviceTakes(false);
    // state_ is set directly so the single stateChanged(Stop) comes after seek, with position 0
    // reported last.
    state_ = State::Stop;
    seek(0);
    lastReported_ = -1;
    emit stateChanged(State::Stop);
    emit positionChanged(0);
}

// The caller holds decoderMutex_. Returns false only on a read error; reaching the end of the file
// returns true with decoderEnded_ set.
bool AudioPlayer::skipTo(int64_t frame) {
    if (frame < decodedFrames_) {
        if (!decoder_->seekToStart()) return false;
        decodedFrames_ = 0;
        decoderEnded_ = false;
    }
    // The decoder only rewinds, so a forward move decodes and drops the sound
    // in between: exact to the sample, and fast enough for songs.
    std::vector<uint8_t> scratch(ChunkBytes);
    while (decodedFrames_ < frame) {
        // want is in bytes and never more than ChunkBytes, so the last read takes only the frames
        // still missing.
        const int want = int(std::min<int64_t>(ChunkBytes, (frame - decodedFrames_) * BytesPerFrame));
        const int got = decoder_->read(scratch.data(), want);
        if (got <= 0) {
            decoderEnded_ = true;
            return got == 0;
        }
        decodedFrames_ += got / BytesPerFrame;
    }
    return true;
}

void AudioPlayer::seek(int64_t positionUs) {
    if (!decoder_) return;
    // With an unknown duration (0) there is no upper cap: seek(5000000) aims at
    // usToFrames(5000000), and the decoder stops wherever the file really ends.
    const int64_t limit = duration_ > 0 ? duration_ : positionUs;
    const int64_t target = usToFrames(std::clamp<int64_t>(positionUs, 0, std::max<int64_t>(0, limit)));
    {
        std::scoped_lock lock(decoderMutex_);
        // Even on a failed skip the ring restarts wherever decoding got to.
        if (!skipTo(target)) error_ = decoder_->lastError();
        std::scoped_lock ring(ringMutex_);
        // Past the end the ring starts where the sound ended.
        ringStart_ = handed_ = ringEnd_ = decodedFrames_;
        ringComplete_ = decoderEnded_;
        // The clock is held at the new frame until the device's next pull starts a run.
        clock_.reset(decodedFrames_);
    }
    lastReported_ = -1;
    wakeFeeder();
    pump();
}

void AudioPlayer::feed() {
    std::scoped_lock lock(decoderMutex_);
    if (!decoder_) return;
    uint8_t chunk[ChunkBytes];
    while (!decoderEnded_) {
        int64_t room = 0;
        {
            std::scoped_lock ring(ringMutex_);
            // ringMutex_ is held only to read the indices, never while decoding, so fill() on the
            // device thread is not kept waiting.
            if (ringEnd_ - handed_ >= AheadFrames) break;
            // Room is what the ring holds beyond the frames still needed from ringStart_ on.
            room = RingFrames - (ringEnd_ - ringStart_);
        }
        const int want = int(std::min<int64_t>(ChunkBytes, room * BytesPerFrame));
        // Under 1024 frames of room, the loop waits for the device to free more instead of
        // decoding tiny pieces.
        if (want < BytesPerFrame * 1024) break;  // the device frees room as it plays
        const int got = decoder_->read(chunk, want);
        std::scoped_lock ring(ringMutex_);
        if (got <= 0) {
            // The error is passed on through feedError_, which pump() moves into error_ on the GUI
            // thread.
            if (got < 0) feedError_ = decoder_->lastError();
            decoderEnded_ = true;
            ringComplete_ = true;
            break;
        }
        const int64_t frames = got / BytesPerFrame;
        // Copies in at most two pieces around the wrap: at 65000 with 1000 frames, 536 go to the
        // end of the ring and 464 to its start.
        for (int64_t done = 0; done < frames;) {
            const int64_t at = (ringEnd_ + done) % RingFrames;
            const int64_t n = std::min(frames - done, RingFrames - at);
            std::memcpy(ring_.data() + at * BytesPerFrame, chunk + done * BytesPerFrame, size_t(n * BytesPerFrame));
            done += n;
        }
        ringEnd_ += frames;
        decodedFrames_ += frames;
    }
}

void AudioPlayer::fill(uint8_t* data, int bytes) {
    // The time is taken before the lock, so it stays close to the moment of the pull.
    const int64_t now = output_->nowUs();
    const int64_t wanted = bytes / BytesPerFrame;
    int64_t given = 0;
    {
        std::scoped_lock lock(ringMutex_);
        if (deviceTakes_) {
            given = std::min(wanted, ringEnd_ - handed_);
            const int64_t first = handed_;
            for (int64_t done = 0; done < given;) {
                const int64_t at = (first + done) % RingFrames;
                const int64_t n = std::min(given - done, RingFrames - at);
                std::memcpy(data + done * BytesPerFrame, ring_.data() + at * BytesPerFrame, size_t(n * BytesPerFrame));
                done += n;
            }
            handed_ += given;
            if (given > 0) {
                // The song's frames lead the block, so the first of them is
                // heard no later than the device's latency allows.
                const int64_t heard = std::max(first, handed_ - latencyFrames_);
                clock_.pulled(now, heard, handed_);
                // heard is never below first, so ringStart_ moves to the first frame of this
                // block; frames from there on stay in the ring so a pause can hand them over
                // again.
                ringStart_ = std::max(ringStart_, std::min(heard, first));
            }
            // A short block breaks the run: the clock starts a new line at the next pull.
            if (given < wanted) clock_.gap();
        }
    }
    // Silence (0 in signed 16-bit) after the song's frames, and while not playing.
    std::memset(data + given * BytesPerFrame, 0, size_t(bytes) - size_t(given * BytesPerFrame));
}

void AudioPlayer::feederLoop() {
    for (;;) {
        {
            std::unique_lock lock(feederMutex_);
            // The device frees a block about every 23 ms; a wake-up every
            // 10 ms keeps a second decoded ahead without any signal from it.
            feederWake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return feederQuit_ || feederWoken_; });
            if (feederQuit_) return;
            // Cleared before feed(), so a wake-up that arrives during feed() causes one more
            // round.
            feederWoken_ = false;
        }
        feed();
    }
}

void AudioPlayer::startFeeder() {
    if (feeder_.joinable()) return;
    {
        std::scoped_lock lock(feederMutex_);
        feederQuit_ = false;
        // Set so the new thread decodes at once rather than after its first 10 ms wait.
        feederWoken_ = true;
    }
    feeder_ = std::thread([this] { feederLoop(); });
}

void AudioPlayer::stopFeeder() {
    if (!feeder_.joinable()) return;
    {
        std::scoped_lock lock(feederMutex_);
        feederQuit_ = true;
    }
    feederWake_.notify_all();
    feeder_.join();
}

void AudioPlayer::wakeFeeder() {
    {
        std::scoped_lock lock(feederMutex_);
        feederWoken_ = true;
    }
    feederWake_.notify_all();
}

void AudioPlayer::setPumpInterval(int ms) {
    pumpInterval_ = ms;
    // Zero or less stops the timer and the feeder, so feeding happens only when the caller calls
    // pump().
    if (ms <= 0) {
        timer_.stop();
        stopFeeder();
    } else if (decoder_) {
        startFeeder();
        timer_.start(ms);
    }
}

void AudioPlayer::pump() {
    if (!decoder_) return;
    if (!feeder_.joinable()) feed();
    const int64_t now = output_->nowUs();
    bool ended = false;
    int64_t frame = 0;
    {
        std::scoped_lock lock(ringMutex_);
        frame = clock_.frameNow(now);
        // The end needs all four: the device taking, the decoder finished, every frame handed, and
        // the clock having reached the last one.
        ended = deviceTakes_ && ringComplete_ && handed_ == ringEnd_ && frame >= ringEnd_;
        if (ended) {
            deviceTakes_ = false;
            // The clock is held at the end so the reported position stays there.
            clock_.reset(ringEnd_);
        }
        if (!feedError_.isEmpty()) {
            error_ = feedError_;
            feedError_.clear();
        }
    }
    const int64_t position = framesToUs(frame);
    // lastReported_ of -1 forces the next position out even when it is unchanged.
    if (position != lastReported_) {
        lastReported_ = position;
        emit positionChanged(position);
    }
    // End is announced only from Play or Resume, not after a pause or stop.
    if (ended && isPlaying()) setState(State::End);
}
