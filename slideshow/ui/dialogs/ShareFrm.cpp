/*
 * Builds the share dialog and its picture buttons. buttonPictures paints nine images, three looks
 * for each of three sites, into a list that the dialog keeps. Each ShareImageButton holds a
 * reference to that list and a ShareButtonImages state that turns mouse events into an index into
 * it, so the list must be filled before the buttons are made and must outlive them. A left click
 * on a button ends in share, which opens the web service's share address for that button's number.
 */
#include "slideshow/ui/dialogs/ShareFrm.h"

#include <QLinearGradient>

#include <QPainterPath>

#include "common/ShellIntegration.h"
#include "common/WebQueries.h"
#include "platform/base/Services.h"
#include "slideshow/project/Language.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

// normal is the button's first index into images. The fixed 149 x 32 size matches the painted
// pictures, and mouse tracking lets moves without a pressed button reach mouseMoveEvent.
ShareImageButton::ShareImageButton(const QList<QPixmap>& images, int normal, QWidget* parent)
    : QLabel(parent), pictures_(images), state_(normal) {
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setFixedSize(149, 32);
    showImage();
}

void ShareImageButton::showImage() {
    const int index = state_.current();
    // An index outside the list leaves the previous pixmap in place.
    if (index >= 0 && index < pictures_.size()) setPixmap(pictures_[index]);
}

void ShareImageButton::mousePressEvent(QMouseEvent* event) {
    state_.press(event->button());
    if (event->button() == Qt::LeftButton) leftDown_ = true;
    showImage();
}

void ShareImageButton::mouseMoveEvent(QMouseEvent*) {
    state_.move();
    showImage();
}

void ShareImageButton::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs the left button to be pressed on this button and released inside it; pressing
    // elsewhere and dragging in, or releasing outside, emits nothing.
    const bool click = leftDown_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) leftDown_ = false;
    state_.release();
    showImage();
    // Emitted only after the normal picture is shown again.
    if (click) emit clicked();
}

void ShareImageButton::leaveEvent(QEvent*) {
    state_.leave();
    showImage();
}

QList<QPixmap> TfrmShare::buttonPictures() {
    // Three sites, each normal, under the mouse and pressed: a rounded button
    // in the site's colour with its glyph and name.
    const QColor sites[] = {QColor(0xd8, 0x3a, 0x3a), QColor(0x1d, 0x8f, 0xd8), QColor(0xe0, 0x9a, 0x10)};
    const QString names[] = {QStringLiteral("ミニブログで共有"), QStringLiteral("つぶやきで共有"),
                             QStringLiteral("コミュニティで共有")};
    QList<QPixmap> pictures;
    for (int site = 0; site < 3; ++site) {
        for (int look = 0; look < 3; ++look) {
            QPixmap p(149, 32);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            painter.setRenderHint(QPainter::Antialiasing);
            // look 0 is normal, 1 is under the mouse and 2 is pressed. The list is filled site by
            // site, so the picture is at site*3+look; for example, site 1 pressed is index 5,
            // which is btnTXWB's normal 3 plus 2.
            const QColor base = look == 0 ? sites[site] : look == 1 ? sites[site].lighter(118) : sites[site].darker(125);
            QLinearGradient fill(0, 0, 0, 32);
            // A pressed button gets a flat fill, since lighter(100) is the base itself; the other
            // looks get a lighter top.
            fill.setColorAt(0, base.lighter(look == 2 ? 100 : 115));
            fill.setColorAt(1, base);
            painter.setPen(QPen(base.darker(130), 1));
            painter.setBrush(fill);
            // The half-pixel offset puts the one-pixel pen on whole pixels inside the 149 x 32
            // pixmap.
            painter.drawRoundedRect(QRectF(0.5, 0.5, 148, 31), 6, 6);
            // In the pressed look, the glyph and text move one pixel right and down.
            const QPointF shift(look == 2 ? 1 : 0, look == 2 ? 1 : 0);
            // Glyph in a white disc.
            const QPointF centre = QPointF(17, 16) + shift;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(centre, 11, 11);
            painter.setBrush(base);
            if (site == 0) {  // a bird
                QPainterPath bird;
                bird.moveTo(centre + QPointF(-7, 1));
                bird.quadTo(centre + QPointF(-2, -7), centre + QPointF(6, -4));
                bird.lineTo(centre + QPointF(3, -1));
                bird.quadTo(centre + QPointF(2, 6), centre + QPointF(-7, 1));
                painter.drawPath(bird);
            } else if (site == 1) {  // a speech bubble
                painter.drawRoundedRect(QRectF(centre + QPointF(-7, -6), QSizeF(14, 10)), 3, 3);
                QPainterPath tail;
                tail.moveTo(centre + QPointF(-3, 3));
                tail.lineTo(centre + QPointF(-5, 8));
                tail.lineTo(centre + QPointF(1, 3));
                painter.drawPath(tail);
            } else {  // three people
                for (int k = -1; k <= 1; ++k) {
                    painter.drawEllipse(centre + QPointF(k * 5, -3), 2.4, 2.4);
                    painter.drawRoundedRect(QRectF(centre + QPointF(k * 5 - 3, 0), QSizeF(6, 6)), 2, 2);
                }
            }
            QFont font = painter.font();
            font.setPixelSize(12);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(32, 0, 113, 32).translated(shift), Qt::AlignCenter, names[site]);
            painter.end();
            pictures.append(p);
        }
    }
    return pictures;
}

TfrmShare::TfrmShare(UrlOpener& opener, Prompts* prompts, const QUrl& base, int product, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      opener_(opener),
      prompts_(prompts),
      base_(base),
      product_(product) {
    setObjectName(QStringLiteral("frmShare"));
    setFixedSize(561, 191);

    lblTitle = new QLabel(this);
    lblTitle->move(20, 14);
    spSkinGroupBox1 = new QGroupBox(this);
    spSkinGroupBox1->setGeometry(20, 36, 521, 101);
    // Filled before the buttons are made, since each button keeps a reference to this list; the
    // normals 0, 3 and 6 pick the three sites.
    spPngImageListWB = buttonPictures();
    btnSinaWB = new ShareImageButton(spPngImageListWB, 0, spSkinGroupBox1);
    btnSinaWB->move(14, 31);
    btnTXWB = new ShareImageButton(spPngImageListWB, 3, spSkinGroupBox1);
    btnTXWB->move(186, 31);
    btnQQKJ = new ShareImageButton(spPngImageListWB, 6, spSkinGroupBox1);
    btnQQKJ->move(358, 31);
    // Made after the buttons in the same group box, so the frame lies above them; it is hidden
    // below so the buttons stay reachable.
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

void TfrmShare::share(int button) {
    // button is 1, 2 or 3, as set by the click slots; prompts_ is passed on as it is and may be
    // null.
    ShellIntegration::openPage(WebQueries::shareUrl(base_, product_, button), opener_, prompts_, LangDialogNoBrowser, this);
}
