#pragma once
// Fakes shared by the progress logic tests and the progress window tests.
#include "slideshow/export/ExportProgress.h"
#include "tests/support/FakeServices.h"

#include <QStringList>
#include <functional>
#include <utility>

namespace progress_fakes {

// Records the control calls and keeps the paused state like the encoder does.
class FakeEncoder : public EncoderControl {
public:
    QStringList calls;
    bool paused = false;
    bool startResult = true;
    QString error;

    bool start() override {
        calls << QStringLiteral("start");
        return startResult;
    }
    QString lastError() const override { return error; }
    void pause() override {
        calls << QStringLiteral("pause");
        paused = true;
    }
    void resume() override {
        calls << QStringLiteral("resume");
        paused = false;
    }
    bool isPaused() const override { return paused; }
    void stop() override { calls << QStringLiteral("stop"); }
};

// Prompts that can let something happen while a box is open, as a modal box's
// event loop does.
class OpenBoxPrompts : public testing_support::FakePrompts {
public:
    std::function<void()> whileOpen;
    int dismissed = 0;  // dismissOpen() calls
    Answer show(const QString& text, Icon icon, Buttons buttons) override {
        if (whileOpen) std::exchange(whileOpen, nullptr)();
        const Answer answer = FakePrompts::show(text, icon, buttons);
        // A box closed from outside answers as its escape button does.
        if (std::exchange(dismissedWhileOpen_, false)) return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
        return answer;
    }
    QList<QObject*> owners;  // the window each box was put over (showOver), in order
    Answer showOver(QObject* owner, const QString& text, Icon icon, Buttons buttons) override {
        owners.append(owner);
        return show(text, icon, buttons);
    }
    void dismissOpen() override {
        ++dismissed;
        dismissedWhileOpen_ = true;
    }

private:
    bool dismissedWhileOpen_ = false;
};

inline encoder::TerminateInfo jobEnd(bool finished) {
    encoder::TerminateInfo info;
    info.task = -1;
    info.finished = finished;
    return info;
}

}  // namespace progress_fakes
