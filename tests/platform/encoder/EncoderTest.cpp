/*
 * Runs the Encoder end to end. A task is made by addTask from one source and its input options,
 * may get a second source through addInput, and needs setOutput with output options and an
 * optional VideoHook. start then runs the tasks on a worker and wait blocks until they end.
 * Results come from RecordingEvents (one termination per task, then one with task -1 for the job),
 * from counters in the test sources and hooks, and from probing the written file. Later tests
 * check that a LoopThread Invoker carries frame requests, previews and events, and that lent or
 * kSameFrame frames give byte-identical files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <chrono>
#include <thread>
#include <typeinfo>

#include <QDir>

#include "platform/encoder/Encoder.h"
#include "platform/encoder/EncoderError.h"
#include "platform/encoder/FrameTiming.h"
#include "tests/platform/encoder/MediaFixtures.h"
#include "tests/support/TempDir.h"

using namespace encoder;
using namespace encoder_testing;

namespace {

// Gives each test a temporary folder, an Encoder and an event recorder. Tests that loop over cases
// build their own Encoder and recorder per case, so the counts of terminations they check start
// from zero each time.
class EncoderTest : public ::testing::Test {
protected:
    // A file name inside this test's temporary folder.
    std::string path(const char* name) const { return dir.file(name).toStdString(); }

    // Starts the job, waits for it and returns the task's termination.
    TerminateInfo runToEnd() {
        // Expects exactly two terminations: the task's, then the job's with task -1, whose
        // finished flag must equal the task's. On any other count it returns a default
        // TerminateInfo, so callers fail their checks instead of indexing past the end.
        encoder.setEvents(&events);
        EXPECT_TRUE(encoder.start()) << encoder.lastError();
        encoder.wait();
        const auto terms = events.terminations();
        EXPECT_EQ(terms.size(), 2u);
        if (terms.size() != 2) return {};
        EXPECT_EQ(terms[1].task, -1);
        EXPECT_EQ(terms[1].finished, terms[0].finished);
        return terms[0];
    }

    testing_support::TempDir dir;
    Encoder encoder;
    RecordingEvents events;
};

// Opening for reading is enough to tell whether a failed task left a file behind.
bool fileExists(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

}  // namespace

// outputFramesThrough gives the number of output frames shown by inputs up to the given index. An
// input that falls between output times adds none, and one spanning two adds two, so 60 inputs at
// 30 fps give 50 outputs. framesBefore counts frames starting before a time: 83456000 µs at 25 fps
// covers frames 0 to 2086, i.e. 2087. frameTimeUs(3, 30000/1001) is 3 * 1001 / 30000 s = 100100
// µs.
TEST(FrameTiming, OutputFramesFollowTheirTimes) {
    struct Case {
        Rational in, out;
        int64_t inputIndex;
        int64_t outputFrames;
    };
    const Case cases[] = {
        {{25, 1}, {25, 1}, 0, 1},
        {{25, 1}, {25, 1}, 49, 50},
        {{30, 1}, {25, 1}, 0, 1},
        {{30, 1}, {25, 1}, 2, 3},   // output 0, 1, 2 show inputs 0, 1, 2
        {{30, 1}, {25, 1}, 3, 3},   // input 3 is dropped: output 3 shows input 4
        {{30, 1}, {25, 1}, 59, 50}, // 2 s
        {{24, 1}, {25, 1}, 23, 25}, // one input in 24 is shown twice
        {{30, 1}, {30000, 1001}, 499, 500},
        {{30, 1}, {30000, 1001}, 500, 500}, // one input in 1000 is dropped
        {{30, 1}, {30000, 1001}, 501, 501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.num << "/" << c.in.den << " -> " << c.out.num << "/" << c.out.den
                                        << " input " << c.inputIndex);
        EXPECT_EQ(timing::outputFramesThrough(c.inputIndex, c.in, c.out), c.outputFrames);
    }
    EXPECT_EQ(timing::framesBefore(2000000, {25, 1}), 50);
    EXPECT_EQ(timing::framesBefore(83456000, {25, 1}), 2087);
    EXPECT_EQ(timing::framesBefore(2000000, {30000, 1001}), 60);
    EXPECT_EQ(timing::frameTimeUs(3, {30000, 1001}), 100100);
    EXPECT_EQ(timing::samplesIn(2000000, 44100), 88200);
}

// Each case writes 2 s from a 320x240, 25 fps frame source and a stereo 44100 Hz tone. That gives
// 50 video packets, 50 decoded frames and 2 s of audio. tone.closed == 1 shows the wave source is
// closed exactly once.
TEST_F(EncoderTest, WritesEachContainerWithItsCodecs) {
    struct Case {
        const char* file;
        const char* options;
        const char* format;  // part of the demuxer's name
        const char* videoCodec;
        const char* audioCodec;
        int width, height;
        int rateNum, rateDen;
        int sampleRate;
    };
    const Case cases[] = {
        {"a.mp4",
         "-q:v 0 -f mp4 -c:v libx264 -r 25/1 -vf \"scale=320:240\" -c:a aac -astrict experimental -b:a 128k -ac 2 "
         "-ar 44100 -t 00:00:02.000 -aspect 4:3 -threads 2",
         "mp4", "h264", "aac", 320, 240, 25, 1, 44100},
        {"a.avi", "-q:v 0 -f avi -c:v mpeg4 -vf \"scale=320:240\" -c:a libmp3lame -b:a 128k -ac 2 -ar 44100 -t 2",
         "avi", "mpeg4", "mp3", 320, 240, 25, 1, 44100},
        {"a.flv", "-q:v 0 -f flv -c:v flv -s 320x240 -c:a libmp3lame -b:a 128k -ac 2 -ar 44100 -t 2", "flv", "flv1",
         "mp3", 320, 240, 25, 1, 44100},
        {"a.wmv", "-q:v 0 -f asf -c:v wmv2 -vf \"scale=320:240\" -c:a wmav2 -b:a 128k -ac 2 -ar 44100 -t 2", "asf",
         "wmv2", "wmav2", 320, 240, 25, 1, 44100},
        {"a.vob", "-target pal-dvd -t 2", "mpeg", "mpeg2video", "ac3", 720, 576, 25, 1, 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Encoder enc;
        RecordingEvents ev;
        PatternFrames frames;
        ToneWave tone;
        enc.setEvents(&ev);
        // Task and output calls return -1 on failure; the first task gets index 0.
        const int task = enc.addTask(frames, "-f frameinput -re -input_type canvas -pix_fmt bgra -r 25/1 -s 320*240");
        ASSERT_EQ(task, 0) << enc.lastError();
        ASSERT_EQ(enc.addInput(task, tone, "-f waveinput -ar 44100  -ac 2 -sample_fmt s16"), 0) << enc.lastError();
        const std::string out = path(c.file);
        ASSERT_EQ(enc.setOutput(task, out, OutputOptions{c.options, nullptr}), 0) << enc.lastError();
        ASSERT_TRUE(enc.start());
        enc.wait();
        const auto terms = ev.terminations();
        ASSERT_EQ(terms.size(), 2u);
        EXPECT_TRUE(terms[0].finished) << terms[0].detail;
        EXPECT_FALSE(terms[0].exception);
        EXPECT_EQ(terms[1].task, -1);
        EXPECT_TRUE(terms[1].finished);
        EXPECT_EQ(tone.closed, 1);

        const FileFacts f = probeFile(out);
        ASSERT_TRUE(f.opened) << f.error;
        // The probed format is matched as a substring, since a demuxer's name may list several
        // formats.
        EXPECT_NE(f.format.find(c.format), std::string::npos) << f.format;
        EXPECT_EQ(f.video.codec, c.videoCodec);
        EXPECT_EQ(f.audio.codec, c.audioCodec);
        EXPECT_EQ(f.video.width, c.width);
        EXPECT_EQ(f.video.height, c.height);
        // Rates are compared by cross-multiplying, so equal rates written with different
        // numerators and denominators still match.
        EXPECT_EQ(int64_t(f.video.rateNum) * c.rateDen, int64_t(c.rateNum) * f.video.rateDen);
        EXPECT_EQ(f.video.packets, 50);
        EXPECT_EQ(f.video.decodedFrames, 50);
        EXPECT_EQ(f.video.decodeErrors, 0);
        EXPECT_EQ(f.audio.sampleRate, c.sampleRate);
        EXPECT_EQ(f.audio.channels, 2);
        EXPECT_NEAR(f.audio.durationSeconds, 2.0, f.audio.audioTolerance());
        EXPECT_EQ(f.audio.decodeErrors, 0);

        // The last progress report carries the planned length from -t (2000000 µs), the encoded
        // length within 50 ms, and all 50 frames.
        const auto progress = ev.progress();
        ASSERT_FALSE(progress.empty());
        EXPECT_GT(progress.back().currentSize, 0);
        EXPECT_EQ(progress.back().totalDuration, 2000000);
        EXPECT_NEAR(double(progress.back().currentDuration), 2e6, 50000);
        EXPECT_EQ(progress.back().frames, 50);
    }
}

TEST_F(EncoderTest, AspectRatioReachesTheStream) {
    PatternFrames frames;
    ASSERT_EQ(encoder.addTask(frames, "-f frameinput -r 25/1 -s 320*240"), 0);
    const std::string out = path("aspect.mp4");
    ASSERT_EQ(encoder.setOutput(0, out, {"-c:v mpeg4 -s 720x480 -aspect 16:9 -t 0.2"}), 0) << encoder.lastError();
    EXPECT_TRUE(runToEnd().finished);
    const FileFacts f = probeFile(out);
    // 16:9 on 720x480 pixels: each pixel is 32:27.
    EXPECT_EQ(f.video.sampleAspectNum, 32);
    EXPECT_EQ(f.video.sampleAspectDen, 27);
    // 0.2 s at 25 fps is 5 frames.
    EXPECT_EQ(f.video.packets, 5);
}

// The hook records the input index each output frame shows. Dropped inputs are those up to the
// last shown that no output shows, and repeats are equal neighbours. 30 to 25 over 2 s covers 60
// inputs with 50 outputs, so 10 are dropped. 24 to 25 covers 48 inputs with 50 outputs, so 2
// repeat. 34 s at 30000/1001 is 1018.98 frames, hence 1019 outputs.
TEST_F(EncoderTest, RateConversionDropsAndRepeatsFramesByTime) {
    struct Case {
        const char* name;
        const char* inputRate;
        const char* outputRate;
        const char* duration;
        int64_t outputFrames;
        int64_t dropped;   // input frames no output frame shows
        int64_t repeated;  // output frames showing the same input as the one before
    };
    const Case cases[] = {
        {"30 to 25", "30/1", "25", "2", 50, 10, 0},
        {"30 to 29.97", "30/1", "30000/1001", "34", 1019, 1, 0},
        {"24 to 25", "24/1", "25", "2", 50, 0, 2},
        {"25 to 25", "25/1", "25", "2", 50, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Encoder enc;
        RecordingEvents ev;
        PatternFrames frames;
        RecordingHook hook;
        enc.setEvents(&ev);
        ASSERT_EQ(enc.addTask(frames, std::string("-f frameinput -s 64*48 -r ") + c.inputRate), 0);
        // A file of its own each: a finished video never replaces the one before.
        const std::string out = path(("rate" + std::to_string(&c - cases) + ".avi").c_str());
        const std::string options = std::string("-c:v mpeg4 -q:v 5 -r ") + c.outputRate + " -t " + c.duration;
        ASSERT_EQ(enc.setOutput(0, out, {options, &hook}), 0) << enc.lastError();
        ASSERT_TRUE(enc.start());
        enc.wait();
        ASSERT_EQ(ev.terminations().size(), 2u);
        EXPECT_TRUE(ev.terminations()[0].finished);

        ASSERT_EQ(int64_t(hook.shownInputs.size()), c.outputFrames);
        std::set<int64_t> shown(hook.shownInputs.begin(), hook.shownInputs.end());
        int64_t repeated = 0;
        for (size_t j = 1; j < hook.shownInputs.size(); ++j) {
            // Shown inputs must never go backwards.
            EXPECT_GE(hook.shownInputs[j], hook.shownInputs[j - 1]);
            repeated += hook.shownInputs[j] == hook.shownInputs[j - 1];
        }
        const int64_t last = hook.shownInputs.back();
        // Inputs 0 to last are last + 1 frames; those not among the distinct shown ones were
        // dropped.
        EXPECT_EQ(last + 1 - int64_t(shown.size()), c.dropped);
        EXPECT_EQ(repeated, c.repeated);
        // No input frame is asked for beyond the last one shown.
        EXPECT_EQ(frames.requested.load(), last + 1);
        // Hook times are the output frames' times.
        EXPECT_EQ(hook.pts[1] - hook.pts[0], timing::frameTimeUs(1, c.outputRate == std::string("30000/1001")
                                                                           ? Rational{30000, 1001}
                                                                           : Rational{25, 1}));
        const FileFacts f = probeFile(out);
        EXPECT_EQ(f.video.packets, c.outputFrames);
    }
}

// Frame times are index / 30 s rounded to microseconds: 33333, then 66667. Each 1000-byte chunk of
// s16 stereo holds 250 sample frames of 4 bytes, so chunk n starts at n * 250 * 1000000 / 44100 µs
// in integer arithmetic.
TEST_F(EncoderTest, InputTimesAndWaveTimestampsCountFromZero) {
    PatternFrames frames;
    ToneWave tone;
    tone.chunkBytes = 1000;  // short packets, not whole sample frames
    ASSERT_EQ(encoder.addTask(frames, "-f frameinput -r 30/1 -s 64*48"), 0);
    ASSERT_EQ(encoder.addInput(0, tone, "-f waveinput -ar 44100 -ac 2 -sample_fmt s16"), 0);
    const std::string out = path("times.mp4");
    ASSERT_EQ(encoder.setOutput(0, out, {"-c:v mpeg4 -c:a aac -r 30 -t 1"}), 0) << encoder.lastError();
    EXPECT_TRUE(runToEnd().finished);

    ASSERT_GE(frames.pts.size(), 3u);
    EXPECT_EQ(frames.pts[0], 0);
    EXPECT_EQ(frames.pts[1], 33333);
    EXPECT_EQ(frames.pts[2], 66667);
    ASSERT_GE(tone.timestamps.size(), 3u);
    EXPECT_EQ(tone.timestamps[0], 0);
    EXPECT_EQ(tone.timestamps[1], 250 * 1000000 / 44100);
    EXPECT_EQ(tone.timestamps[2], 500 * 1000000 / 44100);
    const FileFacts f = probeFile(out);
    EXPECT_NEAR(f.audio.durationSeconds, 1.0, f.audio.audioTolerance());
    EXPECT_EQ(f.video.packets, 30);
}

// The hook fills the top half white on frames at the output size (320x240), not the 160x120 input.
// Ten frames of 0.4 s end at pts 9 * 40000 = 360000. The probe must find the white in the top half
// and the source grey in the bottom.
TEST_F(EncoderTest, HookDrawsOnOutputSizedFramesThatReachTheFile) {
    PatternFrames frames;
    RecordingHook hook;
    hook.draw = [](FrameView v) {
        for (int y = 0; y < v.height / 2; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(v.data + ptrdiff_t(y) * v.stride);
            std::fill(row, row + v.width, 0xFFFFFFFFu);
        }
    };
    ASSERT_EQ(encoder.addTask(frames, "-f frameinput -r 25/1 -s 160*120"), 0);
    const std::string out = path("hook.avi");
    ASSERT_EQ(encoder.setOutput(0, out, {"-c:v mpeg4 -q:v 2 -vf \"scale=320:240\" -t 0.4", &hook}), 0);
    EXPECT_TRUE(runToEnd().finished);
    EXPECT_EQ(hook.width, 320);
    EXPECT_EQ(hook.height, 240);
    ASSERT_EQ(hook.pts.size(), 10u);
    EXPECT_EQ(hook.pts[9], 360000);
    const FileFacts f = probeFile(out);
    EXPECT_GT(f.topLuma, 220);     // white drawn by the hook
    EXPECT_NEAR(f.bottomLuma, 126, 6);  // the grey of the frame source
}

// onFrame returns false from index 25, ending the frame input after 25 frames. Audio from the
// endless tone must stop at the same second, with no -t given.
TEST_F(EncoderTest, AudioEndsWithThePictureWhenTheFrameInputEnds) {
    PatternFrames frames;
    frames.onFrame = [](int64_t index) { return index < 25; };  // one second of pictures
    ToneWave tone;  // never ends by itself
    ASSERT_EQ(encoder.addTask(frames, "-f frameinput -r 25/1 -s 64*48"), 0);
    ASSERT_EQ(encoder.addInput(0, tone, "-f waveinput -ar 44100 -ac 2 -sample_fmt s16"), 0);
    const std::string out = path("short.mp4");
    ASSERT_EQ(encoder.setOutput(0, out, {"-c:v mpeg4 -c:a aac"}), 0);
    EXPECT_TRUE(runToEnd().finished);
    const FileFacts f = probeFile(out);
    EXPECT_EQ(f.video.packets, 25);
    EXPECT_NEAR(f.audio.durationSeconds, 1.0, f.audio.audioTolerance());
}

// pause is called from inside the frame callback at index 10, and the condition variable hands
// control back to the test thread. Indices 0 to 10 make 11 requests. After resume, the job still
// completes all 50 frames of -t 2.
TEST_F(EncoderTest, PauseHoldsTheWorkerAndResumeCompletesTheFile) {
    PatternFrames frames;
    std::mutex m;
    std::condition_variable cv;
    bool pausedAtTen = false;
    frames.onFrame = [&](int64_t index) {
        if (index == 10) {
            encoder.pause();
            std::lock_guard lock(m);
            pausedAtTen = true;
            cv.notify_all();
        }
        return true;
    };
    ASSERT_EQ(encoder.addTask(frames, "-f frameinput -r 25/1 -s 64*48"), 0);
    const std::string out = path("pause.mp4");
    ASSERT_EQ(encoder.setOutput(0, out, {"-c:v mpeg4 -t 2"}), 0);
    encoder.setEvents(&events);
    ASSERT_TRUE(encoder.start());
    {
        std::unique_lock lock(m);
        // The predicate guards against a wakeup before pausedAtTen is set.
        cv.wait(lock, [&] { return pausedAtTen; });
    }
    EXPECT_TRUE(encoder.isPaused());
    EXPECT_TRUE(encoder.isRunning());
    // A paused worker asks for no further frame, however long it waits.
    EXPECT_EQ(frames.requested.load(), 11);
    encoder.resume();
    encoder.wait();
    ASSERT_EQ(events.terminations().size(), 2u);
    EXPECT_TRUE(events.terminations()[0].finished);
    EXPECT_FALSE(encoder.isRunning());
    const FileFacts f = probeFile(out);
    EXPECT_EQ(f.video.packets, 50);
    EXPECT_EQ(f.video.decodedFrames, 50);
}

// stop is issued at frame 30, either directly from the callback or later from the test thread
// while paused. Either way frames 0 to 30, i.e. 31, reach a file that decodes without errors. The
// task ends not finished and without exception, the tone is closed once, and audio lasts about 31
// / 25 s.
TEST_F(EncoderTest, StopMidwayLeavesAPlayableFile) {
    struct Case {
        const char* file;
        const char* options;
        bool stopWhilePaused;
    };
    const Case cases[] = {
        {"stop.mp4", "-c:v libx264 -c:a aac -t 4 -threads 2", false},
        {"stop.avi", "-c:v mpeg4 -c:a libmp3lame -t 4", false},
        {"stop-paused.mp4", "-c:v mpeg4 -c:a aac -t 4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Encoder enc;
        RecordingEvents ev;
        PatternFrames frames;
        ToneWave tone;
        std::mutex m;
        std::condition_variable cv;
        bool reached = false;
        frames.onFrame = [&](int64_t index) {
            if (index == 30) {
                if (c.stopWhilePaused) {
                    enc.pause();
                    std::lock_guard lock(m);
                    reached = true;
                    cv.notify_all();
                } else {
                    enc.stop();
                }
            }
            return true;
        };
        enc.setEvents(&ev);
        ASSERT_EQ(enc.addTask(frames, "-f frameinput -r 25/1 -s 160*120"), 0);
        ASSERT_EQ(enc.addInput(0, tone, "-f waveinput -ar 44100 -ac 2 -sample_fmt s16"), 0);
        const std::string out = path(c.file);
        ASSERT_EQ(enc.setOutput(0, out, {c.options}), 0) << enc.lastError();
        ASSERT_TRUE(enc.start());
        if (c.stopWhilePaused) {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return reached; });
            // The lock is released before stop so the test thread holds no mutex while the encoder
            // stops.
            lock.unlock();
            enc.stop();
        }
        enc.wait();
        const auto terms = ev.terminations();
        ASSERT_EQ(terms.size(), 2u);
        EXPECT_FALSE(terms[0].finished);
        EXPECT_FALSE(terms[0].exception) << terms[0].detail;
        EXPECT_FALSE(terms[1].finished);
        EXPECT_EQ(tone.closed, 1);
        EXPECT_EQ(frames.requested.load(), 31);

        const FileFacts f = probeFile(out);
        ASSERT_TRUE(f.opened) << f.error;
        EXPECT_EQ(f.video.packets, 31);
        EXPECT_EQ(f.video.decodedFrames, 31);
        EXPECT_EQ(f.video.decodeErrors, 0);
        EXPECT_TRUE(f.audio.present);
        EXPECT_NEAR(f.audio.durationSeconds, 31 / 25.0, f.audio.audioTolerance());
    }
}

// No video replaces a file of its name. A stopped job's cut video takes its
// name only where the name is free, else it is gone; a finished one goes under
// the first free numbered name, also when the file came while it was written.
TEST_F(EncoderTest, NoOutputReplacesAFileOfTheSameName) {
    // None: the name is free. Before: a file of that name exists at start. During: the frame
    // callback writes it at index 20, mid-encode. BeforeWithFirstNumber: full.mp4 and full1.mp4
    // both exist, so the next numbered name is full2.mp4.
    enum class Earlier { None, Before, During, BeforeWithFirstNumber };
    struct Case {
        const char* what;
        Earlier earlier;
        bool stop;
        OutputKept kept;
        const char* videoAt;  // empty: no video kept
    };
    const Case cases[] = {
        {"stopped, name free", Earlier::None, true, OutputKept::CutShort, "full.mp4"},
        {"stopped, name taken", Earlier::Before, true, OutputKept::EarlierKept, ""},
        {"finished, name free", Earlier::None, false, OutputKept::Complete, "full.mp4"},
        {"finished, name taken before", Earlier::Before, false, OutputKept::Renamed, "full1.mp4"},
        {"finished, name taken meanwhile", Earlier::During, false, OutputKept::Renamed, "full1.mp4"},
        {"finished, first number taken too", Earlier::BeforeWithFirstNumber, false, OutputKept::Renamed, "full2.mp4"},
    };
    // Every earlier file must keep exactly these bytes.
    const QByteArray earlier("an earlier complete video, byte for byte");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir folder;
        const std::string out = folder.file("full.mp4").toStdString();
        QStringList others;
        if (c.earlier == Earlier::Before || c.earlier == Earlier::BeforeWithFirstNumber) others << "full.mp4";
        if (c.earlier == Earlier::BeforeWithFirstNumber) others << "full1.mp4";
        for (const QString& name : others) folder.write(name, earlier);
        Encoder enc;
        RecordingEvents ev;
        PatternFrames frames;
        frames.onFrame = [&](int64_t index) {
            if (c.stop && index == 30) enc.stop();
            // Another program writes a file of that name while ours is written.
            if (c.earlier == Earlier::During && index == 20) folder.write("full.mp4", earlier);
            return true;
        };
        // The file written during encoding is added to the names to check only after it is
        // expected to exist.
        if (c.earlier == Earlier::During) others << "full.mp4";
        enc.setEvents(&ev);
        ASSERT_EQ(enc.addTask(frames, "-f frameinput -r 25/1 -s 160*120"), 0);
        ASSERT_EQ(enc.setOutput(0, out, {"-c:v mpeg4 -t 2"}), 0) << enc.lastError();
        ASSERT_TRUE(enc.start());
        enc.wait();
        const auto terms = ev.terminations();
        ASSERT_EQ(terms.size(), 2u);
        EXPECT_FALSE(terms[0].exception) << terms[0].detail;
        EXPECT_EQ(terms[0].output, c.kept);
        for (const QString& name : others) EXPECT_EQ(folder.read(name), earlier) << name.toStdString();
        // The other files and the video, nothing else: no temporary left behind.
        QStringList expected = others;
        // An empty videoAt means the stopped cut was dropped, so only the earlier files may
        // remain.
        if (*c.videoAt) expected << c.videoAt;
        expected.sort();
        expected.removeDuplicates();
        // Listing hidden files too means any temporary the encoder left would make the list
        // differ.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        if (!*c.videoAt) continue;
        EXPECT_EQ(terms[0].outputPath, folder.file(c.videoAt).toStdString());
        const FileFacts f = probeFile(terms[0].outputPath);
        ASSERT_TRUE(f.opened) << f.error;
        // Stopped jobs hold 31 frames and finished ones 50. outputDuration in µs is frames times
        // 40000 within 1 ms.
        EXPECT_EQ(f.video.decodedFrames, c.stop ? 31 : 50);
        EXPECT_NEAR(double(terms[0].outputDuration), (c.stop ? 31 : 50) * 40000.0, 1000.0);
    }
}

// Any name a folder takes exports, up to its 255 bytes; a longer one fails as
// too long before a frame is encoded, not after the whole video.
TEST_F(EncoderTest, NamesUpToTheFileSystemLimitExportLongerOnesFailAtOnce) {
    struct Case {
        size_t bytes;
        bool exports;
    };
    // The name is c.bytes - 4 'n's plus ".mp4", so the whole name is c.bytes long. 247 and 255
    // export; 256 must fail before any frame is requested, leave no file, and report NameTooLong.
    for (const Case c : {Case{247, true}, Case{255, true}, Case{256, false}}) {
        SCOPED_TRACE(c.bytes);
        testing_support::TempDir folder;
        const std::string name = std::string(c.bytes - 4, 'n') + ".mp4";
        const std::string out = folder.path().toStdString() + "/" + name;
        Encoder enc;
        RecordingEvents ev;
        PatternFrames frames;
        enc.setEvents(&ev);
        ASSERT_EQ(enc.addTask(frames, "-f frameinput -r 25/1 -s 160*120"), 0);
        ASSERT_EQ(enc.setOutput(0, out, {"-c:v mpeg4 -t 1"}), 0) << enc.lastError();
        ASSERT_TRUE(enc.start());
        enc.wait();
        const auto terms = ev.terminations();
        ASSERT_EQ(terms.size(), 2u);
        EXPECT_EQ(terms[0].exception, !c.exports) << terms[0].detail;
        if (c.exports) {
            EXPECT_EQ(terms[0].output, OutputKept::Complete);
            EXPECT_EQ(probeFile(out).video.decodedFrames, 25);
        } else {
            EXPECT_EQ(terms[0].outputFailure, int(OutputFailure::NameTooLong));
            EXPECT_EQ(frames.requested.load(), 0);
        }
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), c.exports ? 1 : 0);
    }
}

// setOutput checks codecs only for streams the task has. The same audio settings pass before the
// wave input is added and fail after it, with kEncoderOpenFailedMessage and a detail naming the
// encoder.
TEST_F(EncoderTest, CodecsThisBuildLacksFailWithTheSettingsMessage) {
    PatternFrames frames;
    ToneWave tone;
    ASSERT_EQ(encoder.addTask(frames, "-f frameinput -r 25/1 -s 176*144"), 0);
    // Without an audio input the audio settings are not used, so nothing is missing.
    EXPECT_EQ(encoder.setOutput(0, path("a.3gp"), {"-c:v h263 -c:a libopencore_amrnb -b:a 12.2k -ac 1 -ar 8000"}), 0)
        << encoder.lastError();

    ASSERT_EQ(encoder.addInput(0, tone, "-f waveinput -ar 44100 -ac 2 -sample_fmt s16"), 0);
    struct Case {
        const char* options;
        const char* detail;
    };
    const Case cases[] = {
        {"-c:v h263 -c:a libopencore_amrnb -b:a 12.2k -ac 1 -ar 8000", "libopencore_amrnb"},
        {"-c:v nosuchvideo", "nosuchvideo"},
        {"-vcodec aac", "aac"},  // an audio encoder for the picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(encoder.setOutput(0, path("a.3gp"), {c.options}), -1);
        EXPECT_EQ(encoder.lastError(), kEncoderOpenFailedMessage);
        EXPECT_NE(encoder.lastErrorDetail().find(c.detail), std::string::npos) << encoder.lastErrorDetail();
    }
    // An unknown extension with no -f, an unknown -f and an unknown option each fail with a
    // lastError naming the word.
    EXPECT_EQ(encoder.setOutput(0, path("a.xyz"), {""}), -1);
    EXPECT_NE(encoder.lastError().find("a.xyz"), std::string::npos);
    EXPECT_EQ(encoder.setOutput(0, path("a.mp4"), {"-f nosuchformat"}), -1);
    EXPECT_NE(encoder.lastError().find("nosuchformat"), std::string::npos);
    EXPECT_EQ(encoder.setOutput(0, path("a.mp4"), {"-q:v 0 -bogus 1"}), -1);
    EXPECT_NE(encoder.lastError().find("bogus"), std::string::npos);
}

// These settings pass setOutput but are refused when the encoders open at start. The task ends
// with an exception carrying kEncoderOpenFailedMessage and a detail naming the codec or option.
// The job's termination has no exception, and no file or frame request happens.
TEST_F(EncoderTest, EncodersThatRefuseTheSettingsEndTheTaskWithTheSettingsMessage) {
    struct Case {
        const char* file;
        const char* options;
        const char* detail;
    };
    const Case cases[] = {
        // H.263 has a fixed list of picture sizes.
        {"bad.3gp", "-c:v h263 -s 320x240 -c:a aac -t 1", "h263"},
        {"bad.avi", "-c:v mpeg4 -vnosuchoption 1 -t 1", "nosuchoption"},
        {"bad.mp3.avi", "-c:v mpeg4 -c:a libmp3lame -ar 12345 -t 1", "libmp3lame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Encoder enc;
        RecordingEvents ev;
        PatternFrames frames;
        ToneWave tone;
        enc.setEvents(&ev);
        ASSERT_EQ(enc.addTask(frames, "-f frameinput -r 25/1 -s 320*240"), 0);
        ASSERT_EQ(enc.addInput(0, tone, "-f waveinput"), 0);
        const std::string out = path(c.file);
        ASSERT_EQ(enc.setOutput(0, out, {c.options}), 0) << enc.lastError();
        ASSERT_TRUE(enc.start());
        enc.wait();
        const auto terms = ev.terminations();
        ASSERT_EQ(terms.size(), 2u);
        EXPECT_TRUE(terms[0].exception);
        EXPECT_FALSE(terms[0].finished);
        EXPECT_EQ(terms[0].message, kEncoderOpenFailedMessage);
        EXPECT_NE(terms[0].detail.find(c.detail), std::string::npos) << terms[0].detail;
        EXPECT_EQ(terms[1].task, -1);
        EXPECT_FALSE(terms[1].exception);
        EXPECT_FALSE(fileExists(out));
        EXPECT_EQ(frames.requested.load(), 0);
    }
}

// A missing folder surfaces the system's error text in the message. An exception thrown by the
// frame source becomes the termination message word for word, and the partial file is removed.
TEST_F(EncoderTest, FfmpegAndSourceErrorsBecomeMessages) {
    {
        PatternFrames frames;
        ASSERT_EQ(encoder.addTask(frames, "-f frameinput -r 25/1 -s 64*48"), 0);
        ASSERT_EQ(encoder.setOutput(0, path("no/such/folder/x.mp4"), {"-c:v mpeg4 -t 1"}), 0);
        const TerminateInfo t = runToEnd();
        EXPECT_TRUE(t.exception);
        EXPECT_NE(t.message.find("No such file or directory"), std::string::npos) << t.message;
    }
    {
        Encoder enc;
        RecordingEvents ev;
        PatternFrames frames;
        frames.onFrame = [](int64_t index) -> bool {
            if (index == 5) throw std::runtime_error("picture failed");
            return true;
        };
        enc.setEvents(&ev);
        ASSERT_EQ(enc.addTask(frames, "-f frameinput -r 25/1 -s 64*48"), 0);
        const std::string out = path("thrown.mp4");
        ASSERT_EQ(enc.setOutput(0, out, {"-c:v mpeg4 -t 1"}), 0);
        ASSERT_TRUE(enc.start());
        enc.wait();
        const auto terms = ev.terminations();
        ASSERT_EQ(terms.size(), 2u);
        EXPECT_TRUE(terms[0].exception);
        EXPECT_EQ(terms[0].message, "picture failed");
        // A failed task leaves no file behind.
        EXPECT_FALSE(fileExists(out));
    }
}

// A frame source with wave options and a frame input without -s are refused. A task takes one
// frame input, and addInput needs an existing task. inputInfoText is empty past the last input.
// start fails while a task lacks an output and when no task exists, and removeTask fails for an
// index already gone.
TEST_F(EncoderTest, TaskListRules) {
    PatternFrames frames;
    ToneWave tone;
    EXPECT_EQ(encoder.addTask(frames, "-f waveinput"), -1);
    EXPECT_EQ(encoder.addTask(frames, "-f frameinput -r 25"), -1);  // no size
    EXPECT_NE(encoder.lastError().find("-s"), std::string::npos);
    EXPECT_EQ(encoder.addTask(frames, "-f frameinput -s 64*48 -bogus 1"), -1);
    EXPECT_NE(encoder.lastError().find("bogus"), std::string::npos);
    ASSERT_EQ(encoder.addTask(frames, "-f frameinput -s 64*48"), 0);
    EXPECT_EQ(encoder.addInput(0, frames, "-f frameinput -s 64*48"), -1);  // one picture input per task
    EXPECT_EQ(encoder.addInput(3, tone, "-f waveinput"), -1);
    ASSERT_EQ(encoder.addInput(0, tone, "-f waveinput -ar 44100 -ac 2 -sample_fmt s16"), 0);
    EXPECT_NE(encoder.inputInfoText(0, 0).find("64x48"), std::string::npos);
    EXPECT_NE(encoder.inputInfoText(0, 1).find("44100 Hz"), std::string::npos);
    EXPECT_EQ(encoder.inputInfoText(0, 2), "");
    EXPECT_FALSE(encoder.start());  // the task has no output yet
    ASSERT_EQ(encoder.addTask(frames, "-f frameinput -s 64*48"), 1);
    EXPECT_EQ(encoder.taskCount(), 2);
    EXPECT_TRUE(encoder.removeTask(1));
    EXPECT_FALSE(encoder.removeTask(1));
    EXPECT_EQ(encoder.taskCount(), 1);
    encoder.clearTasks();
    EXPECT_EQ(encoder.taskCount(), 0);
    EXPECT_FALSE(encoder.start());
}

// Tasks end in order, each termination followed by the job's (-1). 0.4 s and 0.2 s at 25 fps give
// 10 and 5 packets. A second start on the same encoder reruns both tasks.
TEST_F(EncoderTest, TasksRunOneAfterTheOther) {
    PatternFrames first, second;
    ASSERT_EQ(encoder.addTask(first, "-f frameinput -r 25 -s 64*48"), 0);
    ASSERT_EQ(encoder.setOutput(0, path("one.avi"), {"-c:v mpeg4 -t 0.4"}), 0);
    ASSERT_EQ(encoder.addTask(second, "-f frameinput -r 25 -s 64*48"), 1);
    ASSERT_EQ(encoder.setOutput(1, path("two.avi"), {"-c:v mpeg4 -t 0.2"}), 1);
    encoder.setEvents(&events);
    ASSERT_TRUE(encoder.start());
    encoder.wait();
    const auto terms = events.terminations();
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_EQ(terms[0].task, 0);
    EXPECT_EQ(terms[1].task, 1);
    EXPECT_EQ(terms[2].task, -1);
    EXPECT_TRUE(terms[2].finished);
    EXPECT_EQ(probeFile(path("one.avi")).video.packets, 10);
    EXPECT_EQ(probeFile(path("two.avi")).video.packets, 5);
    // The job can run again.
    RecordingEvents again;
    encoder.setEvents(&again);
    ASSERT_TRUE(encoder.start());
    encoder.wait();
    EXPECT_EQ(again.terminations().size(), 3u);
}

namespace {

// Records each painted frame's number, width and first pixel. Returning false once stopAfter
// frames are painted tells the encoder to stop previewing; 1 << 30 is the default. A wrong-thread
// call is only flagged, since the check runs away from the test thread.
class CountingPreview : public PreviewSink {
public:
    bool paintFrame(FrameView frame, int64_t frameNumber, int64_t) override {
        if (isExpectedThread && !isExpectedThread()) onWrongThread = true;
        numbers.push_back(frameNumber);
        width = frame.width;
        firstPixel = *reinterpret_cast<const uint32_t*>(frame.data);
        return int(numbers.size()) < stopAfter;
    }
    std::vector<int64_t> numbers;
    int width = 0;
    uint32_t firstPixel = 0;
    int stopAfter = 1 << 30;
    std::function<bool()> isExpectedThread;
    bool onWrongThread = false;
};

}  // namespace

// ---- a stand-in GUI thread ----

namespace {

// Runs posted calls on its own thread, like a GUI event loop.
class LoopThread : public Invoker {
public:
    // thread_ is declared last, so it is built after the mutex, condition variable and queue it
    // uses.
    LoopThread() : thread_([this] { loop(); }) {}
    // An empty call tells the loop to return; join waits for calls queued before it to run first.
    ~LoopThread() override {
        post({});
        thread_.join();
    }
    // Notifying under the lock wakes both loop() and waitForQueued, which wait on the same
    // condition.
    void post(std::function<void()> call) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(call));
        changed_.notify_all();
    }
    bool isTargetThread() const override { return std::this_thread::get_id() == thread_.get_id(); }

    // The kind of the call running now (calls posted from one place share it);
    // only on the loop's own thread.
    const std::type_info& runningKind() const { return *running_; }
    // From a call on the loop's thread: waits until a call of that kind is
    // queued behind it. False when none came within a minute.
    bool waitForQueued(const std::type_info& kind) {
        // post notifies changed_ on every push, so the predicate is rechecked each time the queue
        // grows; after a minute it returns false.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] {
            return std::any_of(queue_.begin(), queue_.end(), [&](const auto& call) { return call.target_type() == kind; });
        });
    }

private:
    // Each call is moved out under the lock and run unlocked, so a call may post further calls or
    // block in waitForQueued without deadlocking the queue.
    void loop() {
        for (;;) {
            std::function<void()> call;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !queue_.empty(); });
                call = std::move(queue_.front());
                queue_.pop_front();
            }
            if (!call) return;
            // Read only by runningKind on this same thread, so it needs no lock.
            running_ = &call.target_type();
            call();
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    const std::type_info* running_ = &typeid(void);
    std::thread thread_;
};

// A one-shot gate: once open, every wait returns at once.
struct Latch {
    void open() {
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return done; });
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
};

}  // namespace

// With an Invoker set, frame requests, preview paints and events must run on the loop thread; each
// callback flags a call made elsewhere. start is posted there too. The test thread waits for the
// job-end event, then posts wait. Interval 0 previews all 25 frames of 1 s.
TEST_F(EncoderTest, FramesAndEventsArriveOnTheInvokersThread) {
    LoopThread gui;
    PatternFrames frames;
    ToneWave tone;
    Latch ended;
    CountingPreview preview;
    frames.isExpectedThread = [&] { return gui.isTargetThread(); };
    events.isExpectedThread = frames.isExpectedThread;
    preview.isExpectedThread = frames.isExpectedThread;
    events.onJobEnd = [&] { ended.open(); };
    encoder.setInvoker(&gui);
    encoder.setPreview(&preview, 0);
    encoder.setEvents(&events);
    ASSERT_EQ(encoder.addTask(frames, "-f frameinput -r 25 -s 64*48"), 0);
    ASSERT_EQ(encoder.addInput(0, tone, "-f waveinput"), 0);
    ASSERT_EQ(encoder.setOutput(0, path("gui.mp4"), {"-c:v mpeg4 -c:a aac -t 1"}), 0);
    gui.post([&] { EXPECT_TRUE(encoder.start()); });
    ended.wait();
    gui.post([&] { encoder.wait(); });
    EXPECT_FALSE(frames.onWrongThread);
    EXPECT_FALSE(events.onWrongThread);
    EXPECT_FALSE(preview.onWrongThread);
    EXPECT_EQ(preview.numbers.size(), 25u);
    EXPECT_EQ(frames.requested.load(), 25);
    const auto terms = events.terminations();
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_TRUE(terms[0].finished);
    EXPECT_FALSE(events.progress().empty());
    // The loop thread is joined first, so the encoder's wait has run.
}

// At index 10 a call is posted from inside the frame request. It blocks until the worker's request
// for frame 11 is queued behind it, then stops and waits on the loop thread. Requests must stay at
// 11 and the file must hold 11 packets that decode without errors.
TEST_F(EncoderTest, StopAndWaitOnTheGuiThreadWithAFrameRequestQueued) {
    LoopThread gui;
    PatternFrames frames;
    ToneWave tone;
    Latch stopped;
    bool requestQueued = false;
    frames.onFrame = [&](int64_t index) {
        // Runs on the GUI thread, inside a frame request: the stop is queued
        // ahead of the next request and waits until the worker has queued it.
        if (index == 10)
            gui.post([&, &request = gui.runningKind()] {
                requestQueued = gui.waitForQueued(request);
                encoder.stop();
                encoder.wait();
                stopped.open();
            });
        return true;
    };
    encoder.setInvoker(&gui);
    encoder.setEvents(&events);
    ASSERT_EQ(encoder.addTask(frames, "-f frameinput -r 25 -s 64*48"), 0);
    ASSERT_EQ(encoder.addInput(0, tone, "-f waveinput"), 0);
    const std::string out = path("gui-stop.mp4");
    ASSERT_EQ(encoder.setOutput(0, out, {"-c:v mpeg4 -c:a aac -t 10"}), 0);
    gui.post([&] { EXPECT_TRUE(encoder.start()); });
    stopped.wait();
    // False means the worker never queued a request for frame 11, so the ordering under test did
    // not happen.
    ASSERT_TRUE(requestQueued) << "the worker queued no request for frame 11";
    EXPECT_FALSE(encoder.isRunning());
    EXPECT_EQ(frames.requested.load(), 11);
    const FileFacts f = probeFile(out);
    EXPECT_EQ(f.video.packets, 11);
    EXPECT_EQ(f.video.decodeErrors, 0);
    // The termination events are delivered after the wait returned.
    Latch drained;
    gui.post([&] { drained.open(); });
    drained.wait();
    ASSERT_EQ(events.terminations().size(), 2u);
    EXPECT_FALSE(events.terminations()[0].finished);
}

// The loop thread blocks in wait at index 5 while the job still needs frames and previews, so the
// encoder must answer them during the wait or neither thread could go on. onFrame returns false at
// index 20: 21 requests, 20 previews, 20 packets.
TEST_F(EncoderTest, WaitingOnTheGuiThreadAnswersFrameRequestsItself) {
    LoopThread gui;
    PatternFrames frames;
    Latch waited;
    CountingPreview preview;
    encoder.setPreview(&preview, 0);
    frames.onFrame = [&](int64_t index) {
        // The GUI thread blocks in wait() while the job still needs frames and previews.
        if (index == 5)
            gui.post([&] {
                encoder.wait();
                waited.open();
            });
        return index < 20;
    };
    encoder.setInvoker(&gui);
    ASSERT_EQ(encoder.addTask(frames, "-f frameinput -r 25 -s 64*48"), 0);
    const std::string out = path("gui-wait.avi");
    ASSERT_EQ(encoder.setOutput(0, out, {"-c:v mpeg4"}), 0);
    gui.post([&] { EXPECT_TRUE(encoder.start()); });
    waited.wait();
    EXPECT_EQ(frames.requested.load(), 21);
    EXPECT_EQ(preview.numbers.size(), 20u);
    EXPECT_EQ(probeFile(out).video.packets, 20);
}


// Previews show the hook's output: the first pixel is the white it wrote, at the output width 128.
// Interval 0 shows all 10 frames of 0.4 s, stopAfter 3 stops at three, and an hour apart leaves
// only frame 0.
TEST_F(EncoderTest, PreviewSeesHookedFramesAndIsThrottled) {
    struct Case {
        const char* name;
        int64_t intervalUs;
        int stopAfter;
        size_t shown;
    };
    const Case cases[] = {
        {"every frame", 0, 1 << 30, 10},
        {"switched off by the preview", 0, 3, 3},
        {"an hour apart", 3600LL * 1000000, 1 << 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Encoder enc;
        PatternFrames frames;
        RecordingHook hook;
        hook.draw = [](FrameView v) { *reinterpret_cast<uint32_t*>(v.data) = 0xFFFFFFFFu; };
        CountingPreview preview;
        preview.stopAfter = c.stopAfter;
        enc.setPreview(&preview, c.intervalUs);
        ASSERT_EQ(enc.addTask(frames, "-f frameinput -r 25/1 -s 64*48"), 0);
        ASSERT_EQ(enc.setOutput(0, path("preview.avi"), {"-c:v mpeg4 -s 128x96 -t 0.4", &hook}), 0);
        ASSERT_TRUE(enc.start());
        enc.wait();
        EXPECT_EQ(preview.numbers.size(), c.shown);
        EXPECT_EQ(preview.numbers.front(), 0);
        EXPECT_EQ(preview.width, 128);
        EXPECT_EQ(preview.firstPixel, 0xFFFFFFFFu);
    }
}

// Three seconds of tone are cut to one by -t. The file has no video stream, and the source is
// closed once.
TEST_F(EncoderTest, AudioOnlyTask) {
    ToneWave tone;
    tone.totalBytes = 44100 * 4 * 3;  // three seconds, cut to one by -t
    ASSERT_EQ(encoder.addTask(tone, "-f waveinput -ar 44100 -ac 2 -sample_fmt s16"), 0);
    const std::string out = path("tone.mp3");
    ASSERT_EQ(encoder.setOutput(0, out, {"-c:a libmp3lame -b:a 128k -t 1"}), 0) << encoder.lastError();
    EXPECT_TRUE(runToEnd().finished);
    const FileFacts f = probeFile(out);
    EXPECT_FALSE(f.video.present);
    EXPECT_EQ(f.audio.codec, "mp3");
    EXPECT_NEAR(f.audio.durationSeconds, 1.0, f.audio.audioTolerance());
    EXPECT_EQ(tone.closed, 1);
}

namespace {

// Frames that differ from one index to the next. Lent frames come from a ring
// of buffers like a drawing queue's; the one handed back is scribbled over at
// once, so that an encoder still reading it would write other pictures.
class MovingFrames : public FrameSource {
public:
    // Two ring buffers, each width * height * 4 bytes of BGRA.
    MovingFrames(bool lend, int width, int height) : lend_(lend), width_(width), height_(height) {
        for (auto& b : ring_) b.resize(size_t(width) * height * 4);
    }
    // The picture changes every `hold` frames; with `reportSame` a frame that
    // shows the picture of the frame before answers kSameFrame undrawn.
    void holdPictures(int hold, bool reportSame) {
        hold_ = hold;
        reportSame_ = reportSame;
    }
    bool readsOnAnyThread() const override { return true; }
    bool fillsWholeCanvas() const override { return true; }
    // Lends only when asked for exactly its own size, so a scaled request falls back to readFrame.
    bool lendsFrames(int width, int height) const override {
        return lend_ && width == width_ && height == height_;
    }
    // Draws into the encoder's canvas unless the frame repeats the one before.
    int readFrame(FrameView canvas, int64_t index, int64_t) override {
        if (unchanged(index)) return kSameFrame;
        draw(canvas, index / hold_);
        return 0;
    }
    // On kSameFrame it hands back the current slot unchanged. Otherwise it fills the current slot,
    // the one lent last time, with a fixed byte, advances, and draws into the other. An encoder
    // still reading the previous lent frame would then see the filled bytes.
    int lendFrame(FrameView& frame, int64_t index, int64_t) override {
        if (unchanged(index)) {
            frame = FrameView{ring_[next_].data(), width_ * 4, width_, height_};
            return kSameFrame;
        }
        std::fill(ring_[next_].begin(), ring_[next_].end(), uint8_t(0x5A));  // the slot given back
        next_ = (next_ + 1) % ring_.size();
        frame = FrameView{ring_[next_].data(), width_ * 4, width_, height_};
        draw(frame, index / hold_);
        ++lent;
        return 0;
    }
    int lent = 0;
    int same = 0;

private:
    bool unchanged(int64_t index) {
        // With hold 4, indices 1, 2 and 3 repeat index 0, and index 4 starts a new picture; index
        // 0 never counts as unchanged.
        const bool yes = reportSame_ && index > 0 && index / hold_ == (index - 1) / hold_;
        same += yes;
        return yes;
    }
    // Red and blue depend on the picture number and green on the row, so each picture differs
    // everywhere; alpha stays opaque.
    static void draw(FrameView v, int64_t index) {
        for (int y = 0; y < v.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(v.data + ptrdiff_t(y) * v.stride);
            for (int x = 0; x < v.width; ++x)
                row[x] = 0xFF000000u | uint32_t((x * 3 + index * 5) & 0xFF) << 16 | uint32_t((y * 2) & 0xFF) << 8 |
                         uint32_t((x + y + index * 7) & 0xFF);
        }
    }
    const bool lend_;
    const int width_, height_;
    int hold_ = 1;
    bool reportSame_ = false;
    std::array<std::vector<uint8_t>, 2> ring_;
    size_t next_ = 0;
};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Encodes a 96x64 (or `size`), 25 fps frame input with the output options into out; the file's bytes.
std::string encodeFrames(FrameSource& frames, const char* options, VideoHook* hook, const std::string& out,
                         const char* size = "96*64") {
    // Each call builds its own encoder and recorder and returns the file's bytes, so callers
    // compare whole files.
    Encoder enc;
    RecordingEvents ev;
    enc.setEvents(&ev);
    EXPECT_EQ(enc.addTask(frames, std::string("-f frameinput -r 25/1 -s ") + size), 0);
    EXPECT_EQ(enc.setOutput(0, out, {options, hook}), 0) << enc.lastError();
    EXPECT_TRUE(enc.start());
    enc.wait();
    const auto terms = ev.terminations();
    EXPECT_TRUE(terms.size() == 2u && terms[0].finished);
    return fileBytes(out);
}

}  // namespace

// A source that lends its frames gives the same file as one the encoder copies
// from, with the hook drawing, the output scaled, and frames repeated.
TEST_F(EncoderTest, LentFramesEncodeLikeCopiedOnes) {
    struct Case {
        const char* name;
        const char* options;
        bool hook;
    };
    const Case cases[] = {
        {"hook drawing in place", "-c:v mpeg4 -q:v 2 -t 0.6", true},
        {"no hook", "-c:v mpeg4 -q:v 2 -t 0.6", false},
        {"scaled", "-c:v mpeg4 -q:v 2 -vf \"scale=128:96\" -t 0.6", true},
        {"repeated frames", "-c:v mpeg4 -q:v 2 -r 50 -t 0.6", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string files[2];
        for (const bool lend : {false, true}) {
            MovingFrames frames(lend, 96, 64);
            RecordingHook hook;
            hook.draw = [](FrameView v) {
                for (int y = v.height / 3; y < v.height / 2; ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(v.data + ptrdiff_t(y) * v.stride);
                    std::fill(row, row + v.width / 2, 0xFFFFFFFFu);
                }
            };
            // files[0] holds the copied run and files[1] the lent one, each under its own name;
            // lent > 0 must hold exactly when lending.
            files[lend] = encodeFrames(frames, c.options, c.hook ? &hook : nullptr, path(lend ? "lent.avi" : "copied.avi"));
            EXPECT_EQ(frames.lent > 0, lend);
        }
        EXPECT_FALSE(files[0].empty());
        EXPECT_TRUE(files[0] == files[1]);
    }
}

// A source that answers kSameFrame for a picture held on screen gives the same
// file as one that draws every frame, lending or copying, whatever the output
// does with the input frames: encoded one for one, dropped, repeated, scaled.
TEST_F(EncoderTest, UnchangedFramesEncodeLikeDrawnOnes) {
    struct Case {
        const char* name;
        const char* options;
    };
    const Case cases[] = {
        {"one for one", "-c:v mpeg4 -q:v 2 -t 1.2"},
        {"dropped frames", "-c:v mpeg4 -q:v 2 -r 10 -t 1.2"},
        {"repeated frames", "-c:v mpeg4 -q:v 2 -r 50 -t 1.2"},
        {"scaled", "-c:v mpeg4 -q:v 2 -vf \"scale=128:96\" -t 1.2"},
        {"BGRA output", "-c:v rawvideo -pix_fmt bgra -t 1.2"},
    };
    for (const Case& c : cases) {
        for (const bool lend : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lend ? ", lent" : ", copied"));
            std::string files[2];
            for (const bool reportSame : {false, true}) {
                MovingFrames frames(lend, 96, 64);
                // Pictures change every 4 frames, so the dropped, repeated and scaled cases mix
                // held and new pictures.
                frames.holdPictures(4, reportSame);
                files[reportSame] = encodeFrames(frames, c.options, nullptr, path(reportSame ? "same.avi" : "drawn.avi"));
                EXPECT_EQ(frames.same > 0, reportSame);
            }
            EXPECT_FALSE(files[0].empty());
            EXPECT_TRUE(files[0] == files[1]);
        }
    }
}

namespace {

// Draws a bar whose rows move, grow and vanish with the frame time, and
// reports those rows.
class BarHook : public VideoHook {
public:
    // step is the output frame index at 25 fps. top moves 7 rows per step, wrapping at the height.
    // Every step with step % 5 == 4 draws no rows; otherwise 1 to 9 rows, cut at the bottom. Step
    // 1 gives rows 7 to 11, step 4 none. XOR inverts the colour channels from column step % 11 to
    // width - 4.
    void videoOutputHook(FrameView frame, int64_t pts) override {
        const int step = int(pts / 40000);
        top_ = (step * 7) % frame.height;
        bottom_ = step % 5 == 4 ? top_ : std::min(frame.height, top_ + 1 + (step * 3) % 9);
        for (int y = top_; y < bottom_; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(frame.data + ptrdiff_t(y) * frame.stride);
            for (int x = step % 11; x < frame.width - 3; ++x) row[x] ^= 0x00FFFFFFu;
        }
    }
    bool reportsDrawnRows() const override { return true; }
    // Reports the rows of the last draw, empty when top equals bottom.
    bool drawnRows(int& top, int& bottom) const override {
        top = top_;
        bottom = bottom_;
        return true;
    }

private:
    int top_ = 0, bottom_ = 0;
};

}  // namespace

// With a hook that reports the rows it draws, a held picture answered with
// kSameFrame gives the file of a source that draws every frame: the rows the
// hook drew before are cleared and only the changed rows are converted.
TEST_F(EncoderTest, UnchangedFramesUnderAHookThatReportsItsRowsEncodeLikeDrawnOnes) {
    // Pictures are held for 10 frames, so most frames answer kSameFrame while the bar still moves.
    // The encoder must undo the rows the hook drew before and convert only the changed rows. The
    // 63-row case leaves a chroma row with a single luma row.
    struct Case {
        const char* name;
        const char* options;
        const char* size;
    };
    const Case cases[] = {
        {"raw 4:2:0", "-c:v rawvideo -t 1.2", "96*64"},
        {"odd height", "-c:v rawvideo -t 1.2", "96*63"},
        {"repeated frames", "-c:v rawvideo -r 50 -t 1.2", "96*64"},
        {"scaled", "-c:v mpeg4 -q:v 2 -vf \"scale=128:96\" -t 1.2", "96*64"},
        {"BGRA output", "-c:v rawvideo -pix_fmt bgra -t 1.2", "96*64"},
    };
    for (const Case& c : cases) {
        // The height after '*' in the size string sets MovingFrames to the input's size, so
        // lending still matches.
        const int height = std::atoi(std::strchr(c.size, '*') + 1);
        for (const bool lend : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lend ? ", lent" : ", copied"));
            std::string files[2];
            for (const bool reportSame : {false, true}) {
                MovingFrames frames(lend, 96, height);
                frames.holdPictures(10, reportSame);
                BarHook hook;
                files[reportSame] =
                    encodeFrames(frames, c.options, &hook, path(reportSame ? "same.avi" : "drawn.avi"), c.size);
                EXPECT_EQ(frames.same > 0, reportSame);
            }
            EXPECT_FALSE(files[0].empty());
            EXPECT_TRUE(files[0] == files[1]);
        }
    }
}
