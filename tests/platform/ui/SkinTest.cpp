#include "platform/ui/Skin.h"

#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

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
