#pragma once
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace testing_support {

// Runs the event loop until done() holds or the guard (20 s) ends a hung
// test; says whether done() holds in the end.
template <typename Done>
bool runUntil(Done done, int guardMs = 20000) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(guardMs);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(1);
    if (!done()) loop.exec();
    return done();
}

}  // namespace testing_support
