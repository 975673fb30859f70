#pragma once
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QUrl>

class QCheckBox;
class QFrame;
class QGroupBox;
class QPushButton;
class Prompts;
class UrlOpener;

// Which of its three pictures a share button shows: pressed while the left
// button is down on it, "under the mouse" when the mouse moves over it at
// rest, normal again on any release and on leaving.
class ShareButtonImages {
public:
    explicit ShareButtonImages(int normal) : normal_(normal), current_(normal) {}
    int current() const { return current_; }
    void press(Qt::MouseButton button) {
        if (button == Qt::LeftButton) current_ = normal_ + 2;
    }
    void move() {
        if (current_ == normal_) current_ = normal_ + 1;
    }
    void release() { current_ = normal_; }
    void leave() { current_ = normal_; }

private:
    int normal_;
    int current_;
};

// A picture button of the share dialog; clicked() on a left click.
class ShareImageButton : public QLabel {
    Q_OBJECT
public:
    ShareImageButton(const QList<QPixmap>& images, int normal, QWidget* parent);
    const ShareButtonImages& images() const { return state_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showImage();

    const QList<QPixmap>& pictures_;
    ShareButtonImages state_;
    bool leftDown_ = false;
};

// Invites the user to recommend the program; each picture button opens the
// share redirect in the browser. The caller sets the caption, may hide the
// check box and reads it afterwards.
class TfrmShare : public QDialog {
    Q_OBJECT
public:
    // base: the web service's address; product: 202 for this program. prompts
    // (may be null) tells when no browser can show the page.
    TfrmShare(UrlOpener& opener, Prompts* prompts, const QUrl& base, int product, QWidget* parent = nullptr);

    // The nine pictures of spPngImageListWB.
    static QList<QPixmap> buttonPictures();

    QLabel* lblTitle = nullptr;
    QGroupBox* spSkinGroupBox1 = nullptr;
    ShareImageButton* btnSinaWB = nullptr;
    ShareImageButton* btnTXWB = nullptr;
    ShareImageButton* btnQQKJ = nullptr;
    QFrame* Panel1 = nullptr;
    QCheckBox* chbNoShowAgain = nullptr;
    QPushButton* btnOK = nullptr;

    void btnSinaWBClick() { share(1); }
    void btnTXWBClick() { share(2); }
    void btnQQKJClick() { share(3); }

private:
    void share(int button);

    UrlOpener& opener_;
    Prompts* prompts_;
    QUrl base_;
    int product_;
    QList<QPixmap> spPngImageListWB;
};
