#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

#include "platform/player/AudioOutput.h"

class AudioDecoder;

// Plays the sound of a song or video file: FFmpeg decodes, the output plays.
// Everything runs on the thread that owns the player; a timer keeps the
// output's queue filled. Positions are microseconds from the start.
//
// States follow what the windows react to: Play after opening unpaused or
// play(), Pause and Resume after pausing and resuming, Stop after stop(), End
// when the last sample has been played.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Play, Pause, Resume, Stop, End };

    // Without an output the player uses SDL's default device.
    explicit AudioPlayer(std::unique_ptr<AudioOutput> output = nullptr, QObject* parent = nullptr);
    ~AudioPlayer() override;

    // Opens a file and starts it, or holds it at 0 when paused (state Pause).
    // False when the file has no playable sound or the device cannot be opened;
    // see lastError().
    bool open(const QString& path, bool paused);
    // Stops and releases the file and the device (state Closed); an open
    // player reports closed().
    void close();
    bool isOpen() const;
    QString fileName() const;
    int64_t durationUs() const;

    void play();    // from Stop or End: starts at 0; from Pause: resumes
    void pause();   // Play/Resume -> Pause
    void resume();  // Pause -> Resume
    void togglePause();
    // Stops playing and rewinds to 0 (state Stop).
    void stop();
    // Moves the position; a playing file goes on from there.
    void seek(int64_t positionUs);

    State state() const;
    bool isPlaying() const;  // Play or Resume
    int64_t positionUs() const;

    // Decodes into the output until it holds enough, notices the end and
    // reports the position; the timer calls it, tests may call it directly.
    void pump();
    // The timer's period; 0 turns the timer off (tests drive pump() themselves).
    void setPumpInterval(int ms);

    QString lastError() const;

    // Bytes of sound the output is kept ahead of playback.
    static constexpr int64_t QueueAheadBytes = 44100 * 4 / 4;  // 250 ms

signals:
    void opened(qint64 durationUs);
    void stateChanged(AudioPlayer::State state);
    void positionChanged(qint64 positionUs);
    // The file was closed (by close(), a new open() or the player's end).
    void closed();

private:
    void setState(State state);
    bool skipTo(int64_t byteOffset);
    int64_t bytesToUs(int64_t bytes) const;
    int64_t usToBytes(int64_t us) const;

    std::unique_ptr<AudioOutput> output_;
    std::unique_ptr<AudioDecoder> decoder_;
    QTimer timer_;
    int pumpInterval_ = 20;
    State state_ = State::Closed;
    QString error_;
    int64_t duration_ = 0;
    int64_t decodedBytes_ = 0;  // position of the decoder in the sound
    int64_t lastReported_ = -1;
    bool decoderEnded_ = false;
    bool outputOpen_ = false;
};
