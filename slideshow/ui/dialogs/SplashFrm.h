#pragma once
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "effects/view/TransView.h"

class Clock;

// The product picture of the splash window; a click on it is reported.
class SplashImage : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The splash window: at start-up it plays a transition from the desktop to
// the product picture, holds it two seconds and plays back to the desktop.
// With its transition control hidden the same window is the About box.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 469;
    static constexpr int kHeight = 250;
    static constexpr int kHoldMs = 2000;
    // The transitions a start may play.
    static constexpr std::array<int, 45> SplashTransitions{
        14, 15, 31, 32, 33, 34, 51, 52, 57, 64, 66, 67, 68, 71, 72, 73, 74, 75, 76, 77, 78, 79, 98,
        99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 116, 117, 118, 119, 120, 121, 122, 124, 125, 126, 127};

    explicit TSplashForm(QWidget* owner = nullptr);

    // Creates the window and, when the program got no arguments, plays it;
    // the caller keeps the window (still shown) and frees it.
    static std::unique_ptr<TSplashForm> Execute(const QStringList& arguments, Clock& clock);
    // Centres the window, opens it onto the desktop behind it and plays the
    // whole run. clock gives the ticks and the blocking hold at full picture.
    void Play(Clock& clock);
    // Reseeds the program's generator from its clock and draws one of the
    // splash transitions.
    static int ChooseTransition();

    // The About box: the picture alone, modal, closed by a click on it. The
    // window deletes itself when closed.
    static TSplashForm* ShowAbout(QWidget* owner);

    // The product picture, kWidth x kHeight.
    static QImage ProductPicture();

    SplashImage* Image1 = nullptr;
    TTransView* TransView = nullptr;
    int ID = 0;
    // What the screen shows in a rectangle; replaced in tests.
    std::function<QImage(const QRect&)> GrabScreen;

private:
    void FormCreate();
    void TransViewProgress();
    void Image1Click();

    Clock* HoldClock = nullptr;
};
