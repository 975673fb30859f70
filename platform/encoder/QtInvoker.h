#pragma once
#include <QObject>
#include <QPointer>

#include "platform/encoder/EncoderTypes.h"

namespace encoder {

// Delivers the encoder's frame requests and events on the thread of a QObject
// (the GUI thread) by queued calls. Calls still queued when the object is gone
// are dropped by Qt.
class QtInvoker : public Invoker {
public:
    explicit QtInvoker(QObject* context);
    void post(std::function<void()> call) override;
    bool isTargetThread() const override;

private:
    QPointer<QObject> context_;
};

}  // namespace encoder
