#pragma once
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/encoder/EncoderTypes.h"

class QTabWidget;

// Shows the last frame it was given, stretched over its whole area. It keeps
// that one frame only.
class PreviewImage : public QWidget {
    Q_OBJECT
public:
    explicit PreviewImage(QWidget* parent);
    void setFrame(QImage frame);
    const QImage& frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};

// The encoder's preview: on the first frame it puts a black page of its own
// at the end of the progress window's page control and shows it; every frame
// then replaces the picture, scaled into the page with its aspect kept. The
// page control is asked for anew on each use, so a closed window simply ends
// the preview. Frames are taken on the GUI thread; from another thread the
// call waits for the GUI thread to take it.
class PreviewPage : public encoder::PreviewSink {
public:
    using PageControlSource = std::function<QTabWidget*()>;
    using TabSheetShowEvent = std::function<void(QWidget*)>;
    using Clock = std::function<int64_t()>;  // wall clock, microseconds
    static constexpr int64_t kPreviewInterval = 100000;

    // clock empty: the steady clock.
    explicit PreviewPage(PageControlSource pageControl, TabSheetShowEvent onShow = {}, QString hint = {},
                         Clock clock = {});
    ~PreviewPage() override;
    PreviewPage(const PreviewPage&) = delete;
    PreviewPage& operator=(const PreviewPage&) = delete;

    // False once the previewer is closed or its window has gone: the encoder
    // then stops asking.
    bool paintFrame(encoder::FrameView frame, int64_t frameNumber, int64_t pts) override;
    // No painting afterwards; the page is released.
    void close();

    bool closed() const { return FClosed; }
    QWidget* tabSheet() const { return TabSheet; }
    PreviewImage* image() const { return FImage; }
    int64_t frameNumber() const { return FFrameNumber; }
    int64_t pts() const { return FPTS; }

    // Where a frame of `frame` size goes inside a page of `page` size: full
    // height up to 16:9, full width beyond, centred in the other direction.
    static QRect imageRect(QSize frame, QSize page);

private:
    bool paintOnGuiThread(const encoder::FrameView& frame, int64_t frameNumber, int64_t pts);
    void createPage(QTabWidget* pageControl);
    void releasePage();

    QPointer<PreviewImage> FImage;
    bool FClosed = false;
    int64_t FFrameNumber = 0;
    int64_t FPTS = 0;
    QPointer<QWidget> TabSheet;
    QPointer<QTabWidget> FPagectrlUsed;  // the control the page went into
    PageControlSource FPagectrl;
    QString Ffn;
    TabSheetShowEvent FTabSheetShowEvent;
    Clock clock_;
    bool madePage_ = false;
    bool shownOnce_ = false;
    int64_t lastShown_ = 0;
};
