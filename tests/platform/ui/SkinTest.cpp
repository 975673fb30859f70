#include "platform/ui/Skin.h"

#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSpinBox>
#include <gtest/gtest.h>

namespace {

class SpinBox : public QSpinBox {
public:
    QRect buttonRect(QStyle::SubControl button) {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_SpinBox, &option, button, this);
    }
};

// What is drawn in a button, row by row: how many pixels stand out from the
// button's face (its top left pixel), and whether any of them is dark.
struct Glyph {
    QList<int> widths;  // rows with ink only, top to bottom
    bool dark = false;
    bool pointsUp() const { return widths.size() >= 3 && widths.first() < widths.last(); }
    bool pointsDown() const { return widths.size() >= 3 && widths.first() > widths.last(); }
};

Glyph glyphIn(const QImage& image, QRect r) {
    Glyph g;
    r = r.adjusted(2, 1, -1, -1);  // past the button's own border
    const QColor face = image.pixelColor(r.center().x(), r.top());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int width = 0;
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - face.red()) + qAbs(c.green() - face.green()) + qAbs(c.blue() - face.blue()) < 60)
                continue;
            ++width;
            if (qGray(c.rgb()) < 110) g.dark = true;
        }
        if (width > 0) g.widths << width;
    }
    return g;
}

}  // namespace

TEST(Skin, ShippedSheetIsAppliedAndAMissingOneKeepsTheOld) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QString shipped = Skin::sheetPath(QStringLiteral("sorvel"));
    ASSERT_TRUE(QFileInfo(shipped).isFile()) << shipped.toStdString();

    ASSERT_TRUE(Skin::apply(*app, shipped));
    const QString sheet = app->styleSheet();
    EXPECT_TRUE(sheet.contains(QStringLiteral("#btnStartConvert")));

    testing_support::TempDir dir;
    EXPECT_FALSE(Skin::apply(*app, dir.file(QStringLiteral("missing.qss"))));
    EXPECT_FALSE(Skin::apply(*app, dir.write(QStringLiteral("empty.qss"), QByteArray())));
    EXPECT_EQ(app->styleSheet(), sheet);
    app->setStyleSheet(QString());
}

// Under the shipped sheet a spin box shows an up and a down arrow, dark while
// a step that way is possible and grey at that end of the range.
TEST(Skin, SpinBoxesShowTheirArrows) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QString oldStyle = app->style()->name();
    const QPalette oldPalette = app->palette();
    ASSERT_TRUE(Skin::apply(*app, Skin::sheetPath(QStringLiteral("sorvel"))));

    const struct Case {
        const char* name;
        int value;
        bool upDark;
        bool downDark;
    } cases[] = {
        {"inside the range", 50, true, true},
        {"at the top", 100, false, true},
        {"at the bottom", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpinBox box;
        box.setRange(0, 100);
        box.setValue(c.value);
        box.resize(120, box.sizeHint().height());
        box.show();
        const QImage image = box.grab().toImage();
        const Glyph up = glyphIn(image, box.buttonRect(QStyle::SC_SpinBoxUp));
        const Glyph down = glyphIn(image, box.buttonRect(QStyle::SC_SpinBoxDown));
        EXPECT_TRUE(up.pointsUp()) << up.widths.size();
        EXPECT_TRUE(down.pointsDown()) << down.widths.size();
        EXPECT_EQ(up.dark, c.upDark);
        EXPECT_EQ(down.dark, c.downDark);
    }

    app->setStyleSheet(QString());
    QApplication::setStyle(QStyleFactory::create(oldStyle));
    app->setPalette(oldPalette);
}
