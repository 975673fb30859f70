/*
 * Tests QtInvoker as the encoder's bridge to the GUI thread. With it set, frame requests and event
 * callbacks run on the context object's thread through the Qt event loop, and a stop and wait from
 * a queued GUI handler completes while the export is running. Calls posted after the context is
 * destroyed never run. Each encoding test spins a QEventLoop that onJobEnd quits.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include "platform/encoder/Encoder.h"
#include "platform/encoder/QtInvoker.h"
#include "tests/platform/encoder/MediaFixtures.h"
#include "tests/support/TempDir.h"

using namespace encoder;
using namespace encoder_testing;

namespace {

bool onGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

}  // namespace

TEST(QtInvoker, FramesAndEventsComeThroughTheEventLoop) {
    testing_support::TempDir dir;
    QObject context;
    QtInvoker invoker(&context);
    Encoder enc;
    RecordingEvents events;
    PatternFrames frames;
    ToneWave tone;
    QEventLoop loop;
    // onGuiThread is checked in every callback, so any call made on the encoder's own threads sets
    // onWrongThread.
    frames.isExpectedThread = onGuiThread;
    events.isExpectedThread = onGuiThread;
    events.onJobEnd = [&] { loop.quit(); };
    enc.setInvoker(&invoker);
    enc.setEvents(&events);
    ASSERT_EQ(enc.addTask(frames, "-f frameinput -re -input_type canvas -pix_fmt bgra -r 25/1 -s 64*48"), 0);
    ASSERT_EQ(enc.addInput(0, tone, "-f waveinput -ar 44100  -ac 2 -sample_fmt s16"), 0);
    const std::string out = dir.file("qt.mp4").toStdString();
    ASSERT_EQ(enc.setOutput(0, out, {"-c:v mpeg4 -c:a aac -t 1"}), 0);
    ASSERT_TRUE(enc.start());
    // Runs the event loop that the posted calls go through, until the job's termination arrives.
    loop.exec();
    enc.wait();
    EXPECT_FALSE(frames.onWrongThread);
    EXPECT_FALSE(events.onWrongThread);
    // 25 fps for 1 s gives frames 0 to 24.
    EXPECT_EQ(frames.requested.load(), 25);
    const auto terms = events.terminations();
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_TRUE(terms[0].finished);
    EXPECT_EQ(terms[1].task, -1);
    EXPECT_EQ(probeFile(out).video.packets, 25);
}

TEST(QtInvoker, StopAndWaitFromAGuiHandlerWhileAFrameIsRequested) {
    testing_support::TempDir dir;
    QObject context;
    QtInvoker invoker(&context);
    Encoder enc;
    RecordingEvents events;
    PatternFrames frames;
    QEventLoop loop;
    bool waited = false;
    frames.onFrame = [&](int64_t index) {
        // Queued, so the stop and wait run later from the event loop rather than inside this frame
        // callback; the counts below show that no frame after 8 was requested.
        if (index == 8)
            QMetaObject::invokeMethod(
                &context,
                [&] {
                    enc.stop();
                    enc.wait();
                    waited = true;
                },
                Qt::QueuedConnection);
        return true;
    };
    events.onJobEnd = [&] { loop.quit(); };
    enc.setInvoker(&invoker);
    enc.setEvents(&events);
    ASSERT_EQ(enc.addTask(frames, "-f frameinput -r 25/1 -s 64*48"), 0);
    const std::string out = dir.file("qt-stop.avi").toStdString();
    ASSERT_EQ(enc.setOutput(0, out, {"-c:v mpeg4 -t 60"}), 0);
    ASSERT_TRUE(enc.start());
    loop.exec();
    EXPECT_TRUE(waited);
    // Frames 0 to 8 were requested, and all nine were written.
    EXPECT_EQ(frames.requested.load(), 9);
    ASSERT_EQ(events.terminations().size(), 2u);
    EXPECT_FALSE(events.terminations()[0].finished);
    EXPECT_EQ(probeFile(out).video.packets, 9);
}

TEST(QtInvoker, CallsForADestroyedContextAreDropped) {
    auto* context = new QObject;
    QtInvoker invoker(context);
    EXPECT_TRUE(invoker.isTargetThread());
    bool ran = false;
    invoker.post([&] { ran = true; });
    delete context;
    // The pending call targets the deleted context, so processing events does not run it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(invoker.isTargetThread());
    // A call posted after the context is gone is dropped as well.
    invoker.post([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
