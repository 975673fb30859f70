#include "platform/player/AudioPlayer.h"

#include <algorithm>
#include <vector>

#include "platform/media/AudioDecoder.h"

namespace {
constexpr int BytesPerFrame = AudioDecoder::BytesPerSampleFrame;
constexpr int ChunkBytes = 16384;
}  // namespace

AudioPlayer::AudioPlayer(std::unique_ptr<AudioOutput> output, QObject* parent)
    : QObject(parent), output_(output ? std::move(output) : std::make_unique<SdlAudioOutput>()) {
    connect(&timer_, &QTimer::timeout, this, &AudioPlayer::pump);
}

AudioPlayer::~AudioPlayer() { close(); }

bool AudioPlayer::open(const QString& path, bool paused) {
    close();
    auto decoder = std::make_unique<AudioDecoder>();
    if (!decoder->open(path)) {
        error_ = decoder->lastError();
        return false;
    }
    if (!decoder->hasAudio()) {
        error_ = QStringLiteral("The file has no sound");
        return false;
    }
    if (!output_->open()) {
        error_ = QStringLiteral("The audio device cannot be opened");
        return false;
    }
    outputOpen_ = true;
    decoder_ = std::move(decoder);
    duration_ = decoder_->durationUs();
    decodedBytes_ = 0;
    decoderEnded_ = false;
    lastReported_ = -1;
    error_.clear();
    output_->clear();
    output_->setPaused(true);
    state_ = State::Stop;  // no event: the first one below tells the caller
    emit opened(duration_);
    if (paused) {
        setState(State::Pause);
    } else {
        output_->setPaused(false);
        setState(State::Play);
    }
    pump();
    if (pumpInterval_ > 0) timer_.start(pumpInterval_);
    return true;
}

void AudioPlayer::close() {
    const bool wasOpen = decoder_ != nullptr;
    timer_.stop();
    if (outputOpen_) {
        output_->clear();
        output_->close();
        outputOpen_ = false;
    }
    decoder_.reset();
    duration_ = 0;
    decodedBytes_ = 0;
    decoderEnded_ = false;
    state_ = State::Closed;
    if (wasOpen) emit closed();
}

bool AudioPlayer::isOpen() const { return decoder_ != nullptr; }
QString AudioPlayer::fileName() const { return decoder_ ? decoder_->fileName() : QString(); }
int64_t AudioPlayer::durationUs() const { return duration_; }
AudioPlayer::State AudioPlayer::state() const { return state_; }
bool AudioPlayer::isPlaying() const { return state_ == State::Play || state_ == State::Resume; }
QString AudioPlayer::lastError() const { return error_; }

int64_t AudioPlayer::bytesToUs(int64_t bytes) const {
    return bytes / BytesPerFrame * 1000000 / AudioDecoder::SampleRate;
}

int64_t AudioPlayer::usToBytes(int64_t us) const {
    return us * AudioDecoder::SampleRate / 1000000 * BytesPerFrame;
}

int64_t AudioPlayer::positionUs() const {
    if (!decoder_) return 0;
    const int64_t played = std::max<int64_t>(0, decodedBytes_ - output_->queuedBytes());
    return bytesToUs(played);
}

void AudioPlayer::setState(State state) {
    state_ = state;
    emit stateChanged(state);
}

void AudioPlayer::play() {
    if (!decoder_) return;
    if (state_ == State::Pause) {
        resume();
        return;
    }
    if (isPlaying()) return;
    // Stop and End start over.
    state_ = State::Play;
    seek(0);
    output_->setPaused(false);
    setState(State::Play);
    pump();
}

void AudioPlayer::pause() {
    if (!isPlaying()) return;
    output_->setPaused(true);
    setState(State::Pause);
}

void AudioPlayer::resume() {
    if (state_ != State::Pause) return;
    output_->setPaused(false);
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
    output_->setPaused(true);
    state_ = State::Stop;  // before the rewind, so that nothing is queued again
    seek(0);
    lastReported_ = -1;
    emit stateChanged(State::Stop);
    emit positionChanged(0);
}

bool AudioPlayer::skipTo(int64_t byteOffset) {
    if (byteOffset < decodedBytes_) {
        if (!decoder_->seekToStart()) return false;
        decodedBytes_ = 0;
        decoderEnded_ = false;
    }
    // The decoder only rewinds, so a forward move decodes and drops the sound
    // in between: exact to the sample, and fast enough for songs.
    std::vector<uint8_t> scratch(ChunkBytes);
    while (decodedBytes_ < byteOffset) {
        const int want = int(std::min<int64_t>(ChunkBytes, byteOffset - decodedBytes_));
        const int got = decoder_->read(scratch.data(), want);
        if (got <= 0) {
            decoderEnded_ = true;
            return got == 0;
        }
        decodedBytes_ += got;
    }
    return true;
}

void AudioPlayer::seek(int64_t positionUs) {
    if (!decoder_) return;
    const int64_t limit = duration_ > 0 ? duration_ : positionUs;
    const int64_t target = usToBytes(std::clamp<int64_t>(positionUs, 0, std::max<int64_t>(0, limit)));
    output_->clear();
    if (!skipTo(target)) error_ = decoder_->lastError();
    lastReported_ = -1;
    pump();
}

void AudioPlayer::setPumpInterval(int ms) {
    pumpInterval_ = ms;
    if (ms <= 0)
        timer_.stop();
    else if (decoder_)
        timer_.start(ms);
}

void AudioPlayer::pump() {
    if (!decoder_) return;
    if (state_ == State::Stop || state_ == State::End) {
        // Keep the start ready so that play() is immediate.
        return;
    }
    uint8_t chunk[ChunkBytes];
    while (!decoderEnded_ && output_->queuedBytes() < QueueAheadBytes) {
        const int got = decoder_->read(chunk, ChunkBytes);
        if (got < 0) error_ = decoder_->lastError();
        if (got <= 0) {
            decoderEnded_ = true;
            break;
        }
        if (!output_->queue(chunk, got)) {
            error_ = QStringLiteral("The audio device refused the sound");
            decoderEnded_ = true;
            break;
        }
        decodedBytes_ += got;
    }
    const int64_t position = positionUs();
    if (position != lastReported_) {
        lastReported_ = position;
        emit positionChanged(position);
    }
    if (decoderEnded_ && output_->queuedBytes() == 0 && isPlaying()) {
        output_->setPaused(true);
        setState(State::End);
    }
}
