#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>

#include "tests/support/UnansweredBoxes.h"

namespace {

// What a test's windows may set for the whole application (a style, a sheet,
// the program's name, an event filter parented to the application) is put
// back after each test, so no test depends on which ran before it.
class ApplicationState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        children_.clear();
        for (QObject* child : qApp->children()) children_ << child;
        name_ = QCoreApplication::applicationName();
        style_ = QApplication::style()->name();
        sheet_ = qApp->styleSheet();
        palette_ = QApplication::palette();
        font_ = QApplication::font();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        if (QCoreApplication::applicationName() != name_) QCoreApplication::setApplicationName(name_);
        if (qApp->styleSheet() != sheet_) qApp->setStyleSheet(sheet_);
        if (QApplication::style()->name() != style_)
            if (QStyle* style = QStyleFactory::create(style_)) QApplication::setStyle(style);
        if (QApplication::palette() != palette_) QApplication::setPalette(palette_);
        if (QApplication::font() != font_) QApplication::setFont(font_);
        // Objects of the program that a window parents to the application
        // (the window placement's event filter) carry a name; Qt's own (input
        // devices, the drag manager) carry none and stay.
        const QObjectList now = qApp->children();
        for (QObject* child : now)
            if (!children_.contains(child) && !child->objectName().isEmpty() && !child->inherits("QStyle") &&
                !child->objectName().startsWith(QLatin1String("qt_")))
                delete child;
    }

    QList<QPointer<QObject>> children_;
    QString name_;
    QString style_;
    QString sheet_;
    QPalette palette_;
    QFont font_;
};

}  // namespace

// Widget and painting tests need an application object; they run offscreen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // What a window registers with the desktop (file types, default programs)
    // goes to a folder of the run's own, never into the user's.
    QTemporaryDir desktopHome;
    if (desktopHome.isValid()) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(desktopHome.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(desktopHome.filePath(QStringLiteral("config"))));
    }
    QApplication app(argc, argv);
    const testing_support::UnansweredBoxWatch boxWatch;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ApplicationState);
    return RUN_ALL_TESTS();
}
