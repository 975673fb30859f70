#pragma once
#include <QObject>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

#include "slideshow/project/MyRec.h"
#include "slideshow/ui/edit/ApplyAllModel.h"

// Copies the chosen groups of the edited picture to every other picture of
// the list. The copies are made on a worker thread from snapshots; each
// result comes back by queued signal and is written, rendered and counted on
// the thread that owns the list, in list order, one target per pass of the
// event loop: rendering a large picture takes a while, and a loop that ends
// meanwhile (the program told to quit) must not wait for all the others.
// Destroying the object stops the worker before its next target.
class TApplyToAll : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Renders a target again from its own file (skipped for timing-only groups).
        std::function<void(int index, PMyRec rec)> redraw;
        // The waiting panel's gauge: value and maximum.
        std::function<void(int value, int maximum)> progress;
    };

    TApplyToAll(MyRecList& list, ApplyAllSource source, unsigned groups, bool closeWindow, Hooks hooks,
                QObject* parent = nullptr);
    ~TApplyToAll() override;

    void start();
    bool closeWindow() const { return closeWindow_; }
    bool isRunning() const { return thread_ && thread_->isRunning(); }

signals:
    // Internal: one target's updated copy, from the worker thread.
    void targetReady(int index, const TMyRec& rec);
    // All targets are written; closeWindow tells whether the dialog closes.
    void finished(bool closeWindow);

private:
    void queueTarget(int index, const TMyRec& rec);
    void writeNext();
    void finishWhenDone();
    void writeBack(int index, const TMyRec& rec);

    MyRecList& list_;
    ApplyAllSource source_;
    unsigned groups_;
    bool closeWindow_;
    Hooks hooks_;
    int gauge_ = 0;
    std::deque<std::pair<int, TMyRec>> pending_;
    bool writeQueued_ = false;
    bool workerDone_ = false;
    std::atomic<bool> cancel_{false};
    std::unique_ptr<QThread> thread_;
};
