#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/MediaFault.h"
#include "platform/player/AudioClock.h"
#include "platform/player/AudioOutput.h"

class AudioDecoder;

// Plays the sound of a song or video file: FFmpeg decodes, the output plays.
// A feeder thread decodes into a ring that the device drains from its own
// thread, so a busy GUI thread never starves the sound; a timer on the owning
// thread reports the position and notices the end. Positions are
// microseconds from the start and come from one clock: the sample being heard.
//
// The device is opened with the first file and kept, playing silence between
// files, until the player goes (or the device is lost, when the next file
// opens it again): closing a sound device waits for its thread (and a sound
// server), which on a busy machine can take long enough to freeze a window
// that stops and starts songs as quickly as its user clicks.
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
    // Silences and releases the file (state Closed) at once; the device stays
    // open for the next file. An open player reports closed().
    void close();
    bool isOpen() const;
    // The sound device is open (it outlives the files, see above).
    bool deviceOpen() const { return outputOpen_; }
    QString fileName() const;
    int64_t durationUs() const;

    void play();    // from Stop or End: starts at 0; from Pause: resumes
    void pause();   // Play/Resume -> Pause, held at the sample heard
    void resume();  // Pause -> Resume, from that sample
    void togglePause();
    // Stops playing and rewinds to 0 (state Stop).
    void stop();
    // Moves the position; a playing file goes on from there.
    void seek(int64_t positionUs);

    State state() const;
    bool isPlaying() const;  // Play or Resume
    // The sample heard now.
    int64_t positionUs() const;
    // The sample heard at an earlier moment of the output's clock (nowUs()):
    // where a key pressed then belongs.
    int64_t positionAtUs(int64_t clockUs) const;
    // positionAtUs for a key that went down at clockUs: never before the
    // position of the key before it, until the next seek, pause or stop.
    int64_t pressPositionUs(int64_t clockUs);
    // The output's monotonic clock.
    int64_t nowUs() const;

    // Reports the position and notices the end; without the feeder thread
    // (interval 0) it first decodes into the ring itself. The timer calls it,
    // tests may call it directly.
    void pump();
    // The timer's period; 0 turns the timer and the feeder thread off (tests
    // drive pump() themselves).
    void setPumpInterval(int ms);

    QString lastError() const;
    // Why the last open failed when the file was at fault; None when it
    // opened, or when the sound device would not.
    MediaFault fault() const;

    // Sound decoded ahead of the device.
    static constexpr int64_t AheadFrames = 44100;  // 1 s

signals:
    void opened(qint64 durationUs);
    void stateChanged(AudioPlayer::State state);
    void positionChanged(qint64 positionUs);
    // The file was closed (by close(), a new open() or the player's end).
    void closed();

private:
    void setState(State state);
    void setDeviceTakes(bool takes);
    bool skipTo(int64_t frame);
    void feed();
    void feederLoop();
    void startFeeder();
    void stopFeeder();
    void wakeFeeder();
    // The device's pull, on its own thread.
    void fill(uint8_t* data, int bytes);

    std::unique_ptr<AudioOutput> output_;
    QTimer timer_;
    int pumpInterval_ = 20;
    State state_ = State::Closed;
    QString error_;
    MediaFault fault_ = MediaFault::None;
    int64_t duration_ = 0;
    int64_t lastReported_ = -1;
    bool outputOpen_ = false;

    // The decoder and its place; the feeder thread decodes under this lock,
    // seeks take it first.
    std::mutex decoderMutex_;
    std::unique_ptr<AudioDecoder> decoder_;
    int64_t decodedFrames_ = 0;
    bool decoderEnded_ = false;

    // The ring and the clock, shared with the device's thread. Frames are
    // counted from the start of the song: [ringStart_, ringEnd_) is in the
    // ring, the device has been handed everything before handed_, and frames
    // from ringStart_ on are kept so that a pause can go back to the one heard.
    mutable std::mutex ringMutex_;
    std::vector<uint8_t> ring_;
    int64_t ringStart_ = 0;
    int64_t handed_ = 0;
    int64_t ringEnd_ = 0;
    bool ringComplete_ = false;  // ringEnd_ is the end of the song
    bool deviceTakes_ = false;   // playing: the device gets the song, else silence
    int latencyFrames_ = 0;
    QString feedError_;
    mutable AudioClock clock_;

    std::thread feeder_;
    std::mutex feederMutex_;
    std::condition_variable feederWake_;
    bool feederQuit_ = false;
    bool feederWoken_ = false;
};
