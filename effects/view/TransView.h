#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "effects/TransitionTable.h"

class QPainter;

// The picture show control: shows one picture and plays a transition of the
// table from what it shows (or from its background) to a new picture.
//
// A run is stepped either by a timer while the caller goes on (Threaded), or
// by a loop inside Execute that keeps the application's events running
// between steps. Both step on the widget's own thread. Events are signals; a
// handler connected directly runs inside the step, as the splash window needs.
class TTransView : public QWidget {
    Q_OBJECT
public:
    enum TBackgroundMode { bmNone, bmTiled, bmStretched, bmCentered };

    // Milliseconds since some fixed start; and the wait between two steps of
    // the loop, which must keep the application's events running.
    using TickSource = std::function<uint32_t()>;
    using Pause = std::function<void(int ms)>;

    explicit TTransView(QWidget* parent = nullptr);
    ~TTransView() override;

    TBackgroundMode BgMode() const { return fBgMode; }
    void setBgMode(TBackgroundMode mode);
    const QImage& BgPicture() const { return fBgPicture; }
    void setBgPicture(const QImage& picture);
    const QImage& Picture() const { return fPicture; }
    void setPicture(const QImage& picture);

    bool Center() const { return fCenter; }
    void setCenter(bool value);
    bool Stretch() const { return fStretch; }
    void setStretch(bool value);
    bool Proportional() const { return fProportional; }
    void setProportional(bool value);
    QColor FrameColor() const { return fFrameColor; }
    void setFrameColor(const QColor& color);
    int FrameWidth() const { return fFrameWidth; }
    void setFrameWidth(int width);
    // The colour behind and around the picture where no background shows.
    QColor Color() const { return fColor; }
    void setColor(const QColor& color);

    uint16_t Step() const { return fStep; }
    void setStep(uint16_t step);
    uint16_t Delay() const { return fDelay; }
    void setDelay(uint16_t delay) { fDelay = delay; }
    bool ExactTiming() const { return fExactTiming; }
    void setExactTiming(bool value) { fExactTiming = value; }
    bool OverDraw() const { return fOverDraw; }
    void setOverDraw(bool value) { fOverDraw = value; }
    bool Threaded() const { return fThreaded; }
    void setThreaded(bool value) { fThreaded = value; }
    bool Reverse() const { return fReverse; }
    void setReverse(bool value) { fReverse = value; }
    bool Manual() const { return fManual; }
    void setManual(bool value);

    effects::TShowStyle Style() const { return fStyle; }
    void setStyle(effects::TShowStyle style);
    QString StyleName() const;
    void setStyleName(const QString& name);
    static void GetStyleNames(QStringList& list);

    effects::TPercent Progress() const { return fProgress; }
    void setProgress(effects::TPercent value);
    bool Busy() const { return fBusy; }
    bool Empty() const { return fPicture.isNull(); }

    // The frame shown, at the picture's size, and where it appears.
    const QImage& Display() const { return fDisplay; }
    QRect DisplayRect() const { return fDisplayRect; }

    virtual void Execute();
    virtual void Stop();
    virtual void Clear();

    void setTickSource(TickSource source);
    void setPause(Pause pause);

signals:
    void OnChange();
    void OnProgress();
    void OnComplete();
    void OnStop();
    void OnMouseEnter();
    void OnMouseLeave();
    // Picture is the incoming picture, Screen the frame being composed (at the
    // start: the outgoing picture). Handlers may draw into Screen.
    void OnCustomDraw(QImage* picture, QImage* screen);
    void OnBeforeNewFrame(QImage* picture, QImage* screen);
    void OnAfterNewFrame(QImage* picture, QImage* screen);
    void OnStart(QImage* picture, QImage* screen);

protected:
    virtual void PaintBackground(QPainter& painter, const QRect& rect);
    virtual void PaintDisplay(QPainter& painter);
    virtual void DoChange() { emit OnChange(); }
    virtual void DoProgress() { emit OnProgress(); }
    virtual void DoCustomDraw(QImage* picture, QImage* screen) { emit OnCustomDraw(picture, screen); }
    virtual void DoBeforeNewFrame(QImage* picture, QImage* screen) { emit OnBeforeNewFrame(picture, screen); }
    virtual void DoAfterNewFrame(QImage* picture, QImage* screen) { emit OnAfterNewFrame(picture, screen); }
    virtual void DoComplete() { emit OnComplete(); }
    virtual void DoStart(QImage* picture, QImage* screen) { emit OnStart(picture, screen); }
    virtual void DoStop() { emit OnStop(); }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void CalculateRect();
    void BuildDynamicOldPic();
    void PrepareImages();
    void Animate();
    bool AdvanceProgress();
    void UpdateDisplay();
    void FinishTransition();
    void StartTimer();
    void StopTimer();
    void BackgroundChanged();
    void ShowFrame();
    bool RecomposeWhilePaused();

    QImage fPicture;
    QImage fBgPicture;
    TBackgroundMode fBgMode = bmTiled;
    QColor fFrameColor;
    QColor fColor;
    int fFrameWidth = 0;
    bool fCenter = false, fStretch = false, fProportional = false, fOverDraw = true, fThreaded = true,
         fManual = false;
    effects::TShowStyle fStyle = 51;
    uint16_t fStep = 4, fDelay = 40;
    effects::TPercent fProgress = 0;
    bool fReverse = false, fBusy = false, fExactTiming = false;

    QImage fDisplay;
    QRect fDisplayRect;
    QRect PicRect;
    bool Stopping = false, DynamicOldPic = false, Destroying = false;
    QImage OldPic, Pic;
    uint32_t PatternKey = 0;
    QTimer Timer;
    uint32_t LastUpdateTime = 0;
    TickSource Tick;
    Pause Wait;
};
