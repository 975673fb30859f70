/*
 * Cuts or overwrites five fixtures in six ways each and runs the probe, the audio decoder and the
 * video decoder over every damaged copy, requiring that each read loop ends and that a failed open
 * or a negative read leaves an error text. The damaged files come from MediaFixture::write, so
 * they sit in the shared fixture folder.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/VideoDecoder.h"
#include "tests/platform/media/MediaFixtures.h"

using DamagedMedia = MediaFixture;

// Cut or overwritten files: every reader ends, and a failure carries a text.
TEST_F(DamagedMedia, EveryReaderEndsWithoutCrashing) {
    struct Damage {
        const char* name;
        // The share is taken with left(), so 0.3 of a 100000-byte file keeps its first 30000
        // bytes.
        double cutAt;          // keep this share of the file (1 = all)
        double overwriteAt;    // overwrite 2 KiB here with noise (<0 = none)
    };
    const Damage damages[] = {
        {"cut at 5%", 0.05, -1}, {"cut at 30%", 0.3, -1}, {"cut at 70%", 0.7, -1},
        {"noise at 10%", 1, 0.1}, {"noise at 50%", 1, 0.5}, {"noise at 90%", 1, 0.9},
    };
    for (const char* source : {ClipFastStart, Clip5994Ts, SongMp3, SongWav, SongLeftOnly}) {
        const QByteArray whole = contents(source);
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(source) + ", " + d.name);
            QByteArray bytes = whole.left(qsizetype(whole.size() * d.cutAt));
            if (d.overwriteAt >= 0) {
                quint32 seed = 99;
                // The start is a share of the possibly cut length; the loop stops after 2048 bytes
                // or at the file's end, whichever comes first.
                const qsizetype from = qsizetype(bytes.size() * d.overwriteAt);
                for (qsizetype i = from; i < from + 2048 && i < bytes.size(); ++i) {
                    // Fixed seed and step, so every run writes the same noise; each byte is the
                    // step's top eight bits.
                    seed = seed * 1664525u + 1013904223u;
                    bytes[i] = char(seed >> 24);
                }
            }
            // One name per source: each damage rewrites the file left by the one before it.
            const QString path = write(QStringLiteral("damaged-") + QString::fromLatin1(source), bytes);

            MediaProbe::read(path);

            AudioDecoder audio;
            if (audio.open(path)) {
                std::vector<uint8_t> buffer(4096);
                int n = 0;
                int64_t total = 0;
                while ((n = audio.read(buffer.data(), 4096)) > 0) total += n;
                // Zero is the end of the sound; only a negative count is an error.
                if (n < 0) {
                    EXPECT_FALSE(audio.lastError().isEmpty());
                }
                // 352800 bytes, two seconds at 44.1 kHz and four bytes a sample frame, which is
                // twice any source's length.
                EXPECT_LT(total, 4 * 44100 * 2);  // no endless sound from a one-second file
            } else {
                EXPECT_FALSE(audio.lastError().isEmpty());
            }

            VideoDecoder video;
            if (video.open(path)) {
                VideoDecoder::Frame frame;
                int frames = 0;
                while (video.readFrame(frame) && frames < 1000) ++frames;
                EXPECT_LT(frames, 200);
            } else {
                EXPECT_FALSE(video.lastError().isEmpty());
            }
        }
    }
}
