/*
 * Builds the splash window and plays its start-up run. The window holds a picture label beneath a
 * transition control, and both get ProductPicture. Play gives the control a snapshot of the screen
 * under the window, picks a transition and runs it with the given clock. The progress slot turns
 * the run round once, after a blocking hold at the full picture. ShowAbout reuses the window with
 * the control hidden, so the label and its click show instead.
 */
#include "slideshow/ui/dialogs/SplashFrm.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "platform/base/ProgramRandom.h"
#include "platform/base/Services.h"

void SplashImage::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit clicked();
}

namespace {

// Grabs window 0, which is the whole screen, cut to area; with no primary screen the image is
// null.
QImage grabPrimaryScreen(const QRect& area) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

}  // namespace

TSplashForm::TSplashForm(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), GrabScreen(grabPrimaryScreen) {
    setFixedSize(kWidth, kHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new SplashImage(this);
    Image1->setGeometry(0, 0, kWidth, kHeight);
    connect(Image1, &SplashImage::clicked, this, &TSplashForm::Image1Click);

    TransView = new TTransView(this);
    TransView->setGeometry(0, 0, kWidth, kHeight);
    TransView->setBgMode(TTransView::bmCentered);
    TransView->setDelay(30);
    TransView->setStep(6);
    // The style set here is replaced in Play by ChooseTransition.
    TransView->setStyle(52);
    TransView->setThreaded(false);
    connect(TransView, &TTransView::OnProgress, this, &TSplashForm::TransViewProgress);

    FormCreate();
}

QImage TSplashForm::ProductPicture() {
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(32, 64, 128));
    sky.setColorAt(1, QColor(200, 120, 60));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 200), 3));
    p.setBrush(Qt::NoBrush);
    // Three picture frames fanned out, for a photo slideshow maker.
    for (int i = 0; i < 3; ++i) {
        // save and restore keep each frame's translate and rotate from adding up. The frames sit
        // at x 110, 140 and 170, turned -12, 0 and 12 degrees.
        p.save();
        p.translate(110 + i * 30, 120);
        p.rotate(-12 + i * 12);
        p.drawRect(-45, -32, 90, 64);
        p.restore();
    }
    QFont font = p.font();
    font.setPixelSize(48);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(200, 70, 260, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zandrel"));
    font.setPixelSize(16);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(204, 140, 260, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Photo slideshow maker"));
    return img;
}

void TSplashForm::FormCreate() {
    const QImage picture = ProductPicture();
    Image1->setPixmap(QPixmap::fromImage(picture));
    TransView->setPicture(picture);
}

std::unique_ptr<TSplashForm> TSplashForm::Execute(const QStringList& arguments, Clock& clock) {
    auto form = std::make_unique<TSplashForm>();
    // With arguments, the window is returned neither shown nor played.
    if (!arguments.isEmpty()) return form;
    form->Play(clock);
    return form;
}

void TSplashForm::Play(Clock& clock) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
    // Centred on the primary screen, or on a 1280 x 800 area when there is none: there x = (1280 -
    // 469) / 2 = 405 and y = (800 - 250) / 2 = 275.
    move(desktop.left() + (desktop.width() - width()) / 2, desktop.top() + (desktop.height() - height()) / 2);

    // The control is empty and centres its background, so the first frame is
    // this snapshot: the window seems to open onto the desktop behind it.
    TransView->setBgPicture(GrabScreen ? GrabScreen(QRect(pos(), size())) : QImage());
    show();
    // repaint paints now, before the blocking run below starts.
    repaint();

    ID = ChooseTransition();
    TransView->setStyle(ID);
    TransView->setTickSource([&clock] { return clock.tickMilliseconds(); });
    // HoldClock is set only for the run, so the hold in TransViewProgress happens only while Play
    // is running.
    HoldClock = &clock;
    TransView->Execute();
    HoldClock = nullptr;
}

int TSplashForm::ChooseTransition() {
    ProgramRandom::randomize();
    // The bound is the table's 45 entries, and the drawn value indexes the table.
    return SplashTransitions[size_t(ProgramRandom::next(int32_t(SplashTransitions.size())))];
}

void TSplashForm::TransViewProgress() {
    // The Reverse check makes the hold happen once: the backward run may also report 100, but by
    // then it is already reversed.
    if (TransView->Progress() == 100 && !TransView->Reverse()) {
        // Turn the run round after holding the full picture; the hold blocks
        // on purpose, the window neither repaints nor reacts meanwhile.
        TransView->setReverse(true);
        if (HoldClock) HoldClock->sleepMilliseconds(kHoldMs);
    }
}

void TSplashForm::Image1Click() { close(); }

TSplashForm* TSplashForm::ShowAbout(QWidget* owner) {
    auto* form = new TSplashForm(owner);
    form->setAttribute(Qt::WA_DeleteOnClose);
    // With the control hidden, the label underneath shows and gets the click that closes the
    // window.
    form->TransView->setVisible(false);
    form->setWindowModality(Qt::ApplicationModal);
    if (owner) {
        const QRect o = owner->frameGeometry();
        form->move(o.left() + (o.width() - form->width()) / 2, o.top() + (o.height() - form->height()) / 2);
    }
    // show rather than exec, so this returns at once, and application modality blocks the other
    // windows meanwhile. Without an owner, the window keeps its default position.
    form->show();
    return form;
}
