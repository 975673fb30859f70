#include "slideshow/ui/edit/ApplyAll.h"

#include <vector>

TApplyToAll::TApplyToAll(MyRecList& list, ApplyAllSource source, unsigned groups, bool closeWindow, Hooks hooks,
                         QObject* parent)
    : QObject(parent), list_(list), source_(std::move(source)), groups_(groups), closeWindow_(closeWindow),
      hooks_(std::move(hooks))
{
    connect(this, &TApplyToAll::targetReady, this, &TApplyToAll::queueTarget, Qt::QueuedConnection);
}

TApplyToAll::~TApplyToAll()
{
    cancel_ = true;
    if (thread_)
        thread_->wait();
}

void TApplyToAll::start()
{
    if (thread_)
        return;
    // The worker sees only copies; the list itself is touched on this thread alone.
    std::vector<TMyRec> snapshot;
    snapshot.reserve(size_t(list_.count()));
    for (int i = 0; i < list_.count(); ++i)
        snapshot.push_back(*list_.at(i));
    thread_.reset(QThread::create([this, snapshot = std::move(snapshot), source = source_, groups = groups_] {
        for (const ApplyAllResult& r : ComputeApplyAll(snapshot, source, groups)) {
            if (cancel_)
                return;
            emit targetReady(r.index, r.rec);
        }
    }));
    // Queued after every targetReady, so every target is queued by then.
    connect(thread_.get(), &QThread::finished, this, [this] {
        workerDone_ = true;
        finishWhenDone();
    }, Qt::QueuedConnection);
    thread_->start();
}

void TApplyToAll::queueTarget(int index, const TMyRec& rec)
{
    pending_.emplace_back(index, rec);
    if (writeQueued_)
        return;
    // Posted anew for each target: events posted while the loop delivers
    // others wait for its next pass, so a quit request is seen in between.
    writeQueued_ = true;
    QMetaObject::invokeMethod(this, &TApplyToAll::writeNext, Qt::QueuedConnection);
}

void TApplyToAll::writeNext()
{
    writeQueued_ = false;
    if (pending_.empty())
        return;
    const auto [index, rec] = std::move(pending_.front());
    pending_.pop_front();
    writeBack(index, rec);
    if (!pending_.empty()) {
        writeQueued_ = true;
        QMetaObject::invokeMethod(this, &TApplyToAll::writeNext, Qt::QueuedConnection);
        return;
    }
    finishWhenDone();
}

void TApplyToAll::finishWhenDone()
{
    if (workerDone_ && pending_.empty() && !writeQueued_)
        emit finished(closeWindow_);
}

void TApplyToAll::writeBack(int index, const TMyRec& rec)
{
    PMyRec live = list_.at(index);
    // The list is blocked by the modal dialog meanwhile; should it have
    // changed anyway, a record that moved is not overwritten.
    if (!live || live->Id != rec.Id)
        return;
    *live = rec;
    ++gauge_;
    if (hooks_.progress)
        hooks_.progress(gauge_, list_.count() - 1);
    if (!ApplyAllNoRedraw(groups_) && hooks_.redraw)
        hooks_.redraw(index, live);
}
