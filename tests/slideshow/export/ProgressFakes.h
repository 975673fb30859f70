#pragma once
// Fakes shared by the progress logic tests and the progress window tests.
#include "slideshow/export/ExportProgress.h"
#include "tests/support/FakeServices.h"

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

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
// event loop does. dismissOpen closes only the open questions asked with
// showDismissible, as the real boxes do.
class OpenBoxPrompts : public testing_support::FakePrompts {
public:
    std::function<void()> whileOpen;
    int dismissed = 0;  // dismissOpen() calls
    QStringList dismissedTexts;  // the boxes dismissOpen closed, in order
    Answer show(const QString& text, Icon icon, Buttons buttons) override { return open(text, icon, buttons, false); }
    QList<QObject*> owners;  // the window each box was put over (showOver, showDismissible), in order
    Answer showOver(QObject* owner, const QString& text, Icon icon, Buttons buttons) override {
        owners.append(owner);
        return open(text, icon, buttons, false);
    }
    Answer showDismissible(QObject* owner, const QString& text, Icon icon, Buttons buttons) override {
        owners.append(owner);
        return open(text, icon, buttons, true);
    }
    void dismissOpen() override {
        ++dismissed;
        for (Box& box : open_)
            if (box.dismissible && !box.dismissed) {
                box.dismissed = true;
                dismissedTexts << box.text;
            }
    }

private:
    struct Box {
        QString text;
        bool dismissible;
        bool dismissed;
    };
    Answer open(const QString& text, Icon icon, Buttons buttons, bool dismissible) {
        const size_t at = open_.size();
        open_.push_back({text, dismissible, false});
        // Recorded and answered as it opens, so boxes opened meanwhile come after it.
        const Answer answer = FakePrompts::show(text, icon, buttons);
        if (whileOpen) std::exchange(whileOpen, nullptr)();
        const bool closedFromOutside = open_[at].dismissed;
        open_.pop_back();
        // A box closed from outside answers as its escape button does.
        if (closedFromOutside) return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
        return answer;
    }
    std::vector<Box> open_;  // innermost last
};

inline encoder::TerminateInfo jobEnd(bool finished) {
    encoder::TerminateInfo info;
    info.task = -1;
    info.finished = finished;
    return info;
}

}  // namespace progress_fakes
