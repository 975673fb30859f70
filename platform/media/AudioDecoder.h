#pragma once
#include <QString>

#include "platform/media/MediaFault.h"

#include <cstdint>
#include <memory>

// Decodes the sound of any file FFmpeg can read to 44100 Hz, 2 channels,
// signed 16-bit little-endian, interleaved, handed out block by block.
// One instance per thread; instances share nothing.
class AudioDecoder {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;
    static constexpr int BytesPerSampleFrame = 4;  // one 16-bit sample per channel

    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens a file. A readable file without sound opens too (hasAudio() is
    // false and read() gives nothing). On failure see lastError().
    bool open(const QString& path);
    // Opens path as a song: a file with sound whose first block decodes, kept
    // open on it. Otherwise why it is none (NoStream for pictures or a video
    // without sound, NotMedia for a file with neither, such as lyrics);
    // lastError() then has FFmpeg's words where there are any.
    MediaFault openSong(const QString& path);
    void close();
    bool isOpen() const;
    QString fileName() const;

    bool hasAudio() const;
    int audioStreamCount() const;
    // FFmpeg's short name of the first audio stream's codec ("mp3", "aac",
    // "pcm_s16le"); empty without sound.
    QString codecName() const;
    // The short name with FFmpeg's long name in brackets, "mp3 (MP3 (MPEG audio
    // layer 3))", as media lists show it; empty without sound.
    QString codecDescription() const;
    // Length of the file in microseconds; 0 when unknown.
    int64_t durationUs() const;
    // How long the sound runs as decoding gives it, in microseconds, from its
    // packets without decoding them: a file cut short holds less than its
    // header says, and an encoder's delay and padding (an MP3's LAME header)
    // are no sound. A stream no header gives a length for (raw ADTS AAC) is
    // decoded, since its sample rate may change part way. Back at the start of
    // the sound afterwards; 0 without sound.
    int64_t soundLengthUs();

    // Copies up to maxBytes of the current decoded block into buffer and
    // returns the count; a new block is decoded only when the current one is
    // used up, so a read never spans two blocks. 0 at the end, -1 when the
    // file cannot be decoded (see lastError()).
    int read(uint8_t* buffer, int maxBytes);
    // How many bytes the next read() can give, at most maxBytes, decoding a
    // block when none is pending; nothing is consumed. 0 at the end, -1 on
    // failure.
    int available(int maxBytes);

    // Back to the beginning of the sound.
    bool seekToStart();

    QString lastError() const;
    // Why the last open, read or seek failed; None after a success.
    MediaFault fault() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
