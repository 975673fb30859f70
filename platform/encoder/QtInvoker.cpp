/*
 * Runs posted calls on the context object's thread as queued invocations; through the guarded
 * pointer a destroyed context drops new calls and matches no thread.
 */
#include "platform/encoder/QtInvoker.h"

#include <QMetaObject>
#include <QThread>

namespace encoder {

QtInvoker::QtInvoker(QObject* context) : context_(context) {}

void QtInvoker::post(std::function<void()> call) {
    QObject* context = context_.data();
    if (!context) return;
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

bool QtInvoker::isTargetThread() const {
    const QObject* context = context_.data();
    return context && QThread::currentThread() == context->thread();
}

}  // namespace encoder
