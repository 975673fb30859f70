// What the main window checks when it starts: the profile table, and outputs
// that a killed export left behind.
#include "platform/base/AppPaths.h"
#include "platform/base/DelphiFormat.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Profile.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/main/CommandTable.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/MainWindowBuilder.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

class StartupChecksTest : public testing::Test {
protected:
    // Drops the window parts before AppPaths is reset, so the window is destroyed while its paths
    // are still set.
    void TearDown() override {
        parts = MainWindowParts();
        AppPaths::reset();
    }

    // A program folder with the language file and, when given, this profile table.
    void makeProgramFolder(const QByteArray* table) {
        program = dir.file(QStringLiteral("program"));
        QDir().mkpath(program + QStringLiteral("/Languages"));
        // Copies the Japanese language file from the test binary's folder, so the Lang texts
        // compared below are the loaded ones.
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Languages/Sorvel_JPN.lang"),
                    program + QStringLiteral("/Languages/Sorvel_JPN.lang"));
        if (table) {
            QFile f(program + QStringLiteral("/KVTP.kvp"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*table);
        }
        AppPaths::setRoot(dir.file(QStringLiteral("user")), program);
        // Any prompt that has no queued answer is answered No.
        fakes.prompts.defaultAnswer = Prompts::Answer::No;
    }

    // Adds two 64×48 PNGs through a queued file-dialog result. It waits until the image list stops
    // loading, then runs five more event rounds for updates already posted.
    void addPictures(TfrmSorvel& w) {
        QStringList files;
        for (int i = 0; i < 2; ++i) {
            QImage img(64, 48, QImage::Format_RGB32);
            img.fill(QColor(40 * i, 120, 200));
            files << dir.file(QStringLiteral("pic%1.png").arg(i));
            img.save(files.last());
        }
        fakes.fileDialogs.openFilesResults.push_back(files);
        w.btnAddImageFile->click();
        ASSERT_NE(w.frmImageList, nullptr);
        while (w.frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    QString program;
    MainWindowParts parts;
};

}  // namespace

TEST_F(StartupChecksTest, StartSaysSoAndTheStartCommandStaysOff) {
    const QByteArray empty;
    const QByteArray sectionOnly("[Profile]\r\n");
    struct Case {
        const char* name;
        const QByteArray* table;
    };
    // A missing file, an empty file and a section with no rows should each give the
    // no-profile-table message.
    const Case cases[] = {{"missing", nullptr}, {"empty", &empty}, {"no rows", &sectionOnly}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeProgramFolder(c.table);
        fakes.prompts.shown.clear();
        parts = buildMainWindow(fakes.services(), {});
        TfrmSorvel& w = *parts.window;
        w.show();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

        const QString message = DelphiFormat::format(
            LangDialogNoProfileTable, {QDir::toNativeSeparators(ShippedProfileTableFile())});
        EXPECT_TRUE(fakes.prompts.texts().contains(message)) << fakes.prompts.texts().join('|').toStdString();

        addPictures(w);
        ASSERT_EQ(w.project().vsttree.count(), 2);
        w.refreshCommands();
        // Even with two pictures listed, the export command stays disabled when no profile row
        // exists.
        EXPECT_FALSE(w.commands().isEnabled(QStringLiteral("startExport")));
        EXPECT_FALSE(w.btnStartConvert->isEnabled());
        // Each case makes a new program folder, so the window and AppPaths are released before the
        // next case.
        parts = MainWindowParts();
        AppPaths::reset();
    }
}

// An export killed part-way leaves its hidden temporary output in the output
// folder; the next start of the program removes it, and only it.
TEST_F(StartupChecksTest, StartRemovesTheTemporaryOutputOfAKilledExport) {
    // One valid profile row, so the start is not held up by a missing table.
    const QByteArray table("[Profile]\r\nMP4=MP4||mp4&mp4@&mpeg4&25&aac+640*480&mpeg4&25&aac\r\n");
    makeProgramFolder(&table);
    const QString output = dir.file(QStringLiteral("videos"));
    QDir().mkpath(output);
    SlideshowSettings settings;
    // Saves the output folder, with a trailing slash, under OPP in the options file the window
    // reads when it starts.
    ASSERT_TRUE(settings.SaveOptionsToINI(QStringLiteral("OPP"), output + QLatin1Char('/')));
    // A process id that is not running: a child that has ended.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    // The hidden partial name holds the process id, which lets the start tell an orphaned output
    // from one still being written.
    const QString leftover = output + QStringLiteral("/.show.mp4.%1.partial").arg(child);
    const QString finished = output + QStringLiteral("/earlier.mp4");
    for (const QString& file : {leftover, finished}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    // Building the window runs the start checks, which remove the leftover and keep the finished
    // output.
    parts = buildMainWindow(fakes.services(), {});
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo::exists(finished));
}
