/*
 * Builds a small fixed-size sharing dialog with three picture buttons, a don't-show-again check
 * box and an OK button. Each ShareImageButton switches among pictures drawn by buttonPictures as
 * the mouse presses, moves, releases and leaves, and emits clicked only for a left press released
 * inside it. All three buttons share one list of nine pictures, three looks per site, and each
 * button is given the index of its site's first look. Each button's clicked signal goes to its own
 * click slot, and share opens the address WebQueries::shareUrl builds from the base address, the
 * product number and the button number.
 */
#include "slideshow/ui/ShareFrm.h"

#include "common/WebQueries.h"
#include "platform/base/Services.h"
#include "slideshow/project/Language.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

ShareImageButton::ShareImageButton(const QList<QPixmap>& images, int normal, QWidget* parent)
    : QLabel(parent), pictures_(images), state_(normal) {
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    // Same size as each drawn picture, 149 by 32 pixels.
    setFixedSize(149, 32);
    // Shows the starting look before any mouse event arrives.
    showImage();
}

void ShareImageButton::showImage() {
    const int index = state_.current();
    // The index comes from the state object; a value outside the picture list leaves the current
    // pixmap as it is.
    if (index >= 0 && index < pictures_.size()) setPixmap(pictures_[index]);
}

void ShareImageButton::mousePressEvent(QMouseEvent* event) {
    state_.press(event->button());
    // leftDown_ remembers that the left button went down on this widget, which the release needs
    // to tell a click.
    if (event->button() == Qt::LeftButton) leftDown_ = true;
    showImage();
}

void ShareImageButton::mouseMoveEvent(QMouseEvent*) {
    state_.move();
    showImage();
}

void ShareImageButton::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs an earlier left press on this widget and a left release inside its rectangle;
    // pressing, dragging out and releasing elsewhere gives no click.
    const bool click = leftDown_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) leftDown_ = false;
    state_.release();
    showImage();
    // Emitted last, after the picture is back to its released look.
    if (click) emit clicked();
}

void ShareImageButton::leaveEvent(QEvent*) {
    state_.leave();
    showImage();
}

QList<QPixmap> TfrmShare::buttonPictures() {
    // Three sites, each normal, under the mouse and pressed.
    const QColor sites[] = {QColor(0xe6, 0x16, 0x2d), QColor(0x1d, 0xa1, 0xf2), QColor(0xf5, 0xb0, 0x00)};
    const char* names[] = {"Share 1", "Share 2", "Share 3"};
    QList<QPixmap> pictures;
    // Pictures go in site-major order at index site * 3 + look: look 0 is the plain colour, 1
    // lighter, 2 darker with the text shifted one pixel right and down; for example site 1 pressed
    // is index 5.
    for (int site = 0; site < 3; ++site) {
        for (int look = 0; look < 3; ++look) {
            QPixmap p(149, 32);
            const QColor base = sites[site];
            p.fill(look == 0 ? base : look == 1 ? base.lighter(125) : base.darker(130));
            QPainter painter(&p);
            painter.setPen(Qt::white);
            painter.drawText(p.rect().translated(look == 2 ? 1 : 0, look == 2 ? 1 : 0), Qt::AlignCenter,
                             QString::fromLatin1(names[site]));
            painter.end();
            pictures.append(p);
        }
    }
    return pictures;
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar without a close button.
TfrmShare::TfrmShare(UrlOpener& opener, const QUrl& base, int product, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      opener_(opener),
      base_(base),
      product_(product) {
    setObjectName(QStringLiteral("frmShare"));
    setFixedSize(561, 191);

    lblTitle = new QLabel(this);
    lblTitle->move(20, 14);
    spSkinGroupBox1 = new QGroupBox(this);
    spSkinGroupBox1->setGeometry(20, 36, 521, 101);
    spPngImageListWB = buttonPictures();
    // Starting indexes 0, 3 and 6 are each site's plain look in the shared list.
    btnSinaWB = new ShareImageButton(spPngImageListWB, 0, spSkinGroupBox1);
    btnSinaWB->move(14, 31);
    btnTXWB = new ShareImageButton(spPngImageListWB, 3, spSkinGroupBox1);
    btnTXWB->move(186, 31);
    btnQQKJ = new ShareImageButton(spPngImageListWB, 6, spSkinGroupBox1);
    btnQQKJ->move(358, 31);
    // Panel1 is created after the buttons in the same group box and covers nearly all of it, so it
    // would lie over them; it is hidden below.
    Panel1 = new QFrame(spSkinGroupBox1);
    Panel1->setGeometry(2, 4, 517, 95);
    chbNoShowAgain = new QCheckBox(this);
    chbNoShowAgain->move(20, 151);
    btnOK = new QPushButton(this);
    btnOK->setGeometry(466, 147, 75, 25);

    // FormCreate
    lblTitle->setText(LangShareTilte);
    lblTitle->adjustSize();
    chbNoShowAgain->setText(LangShareDontShowAgain);
    chbNoShowAgain->adjustSize();
    btnOK->setText(LangMainOK);
    Panel1->hide();

    connect(btnSinaWB, &ShareImageButton::clicked, this, &TfrmShare::btnSinaWBClick);
    connect(btnTXWB, &ShareImageButton::clicked, this, &TfrmShare::btnTXWBClick);
    connect(btnQQKJ, &ShareImageButton::clicked, this, &TfrmShare::btnQQKJClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmShare::share(int button) { opener_.openUrl(WebQueries::shareUrl(base_, product_, button)); }
