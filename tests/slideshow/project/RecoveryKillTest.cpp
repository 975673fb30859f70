// A program killed (SIGKILL) while it writes the recovery copy, a document or
// runs an export: what the next start restores is exactly one of the lists it
// wrote, never a mix with an older list, and an earlier document stays intact.
#include "platform/base/AppPaths.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/Recovery.h"
#include "tests/slideshow/project/helpers/RecoveryLists.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

// The fields the rounds change, item by item.
QStringList describe(const MyRecList& pictures, const MyRecList& songs) {
    QStringList out;
    for (int i = 0; i < pictures.count(); ++i) {
        const TMyRec& r = *pictures.at(i);
        out << QStringLiteral("P|%1|%2|%3|%4|%5|%6|%7")
                   .arg(r.Text)
                   .arg(r.PictureDelay)
                   .arg(r.TransitionDelay)
                   .arg(r.TransitionID)
                   .arg(r.Rotate)
                   .arg(QFileInfo(r.OriginalImageFileName).fileName())
                   .arg(r.ImageSizeW);
    }
    for (int i = 0; i < songs.count(); ++i) {
        const TMyRec& r = *songs.at(i);
        out << QStringLiteral("S|%1|%2|%3").arg(r.Text).arg(r.MusicDuration).arg(QFileInfo(r.OriginalImageFileName).fileName());
    }
    return out;
}

QStringList roundLists(int round, const QString& root) {
    MyRecList pictures, songs;
    ItemIdCounters ids;
    recovery_lists::fill(round, root, pictures, songs, ids);
    return describe(pictures, songs);
}

class RecoveryKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.file("run");
        QDir().mkpath(root + "/media");
        for (int i = 0; i < 4; ++i) {
            QImage img(64, 48, QImage::Format_RGB32);
            img.fill(qRgb(40 * i, 200 - 40 * i, 90));
            ASSERT_TRUE(img.save(recovery_lists::mediaFile(root, i)));
        }
        dir.write("run/media/song.wav", QByteArray(64, '\0'));
        child = QCoreApplication::applicationDirPath() + "/recovery_child";
        ASSERT_TRUE(QFileInfo(child).isExecutable()) << child.toStdString();
    }
    void TearDown() override { AppPaths::reset(); }

    // Starts the child, waits until it says `moment` ("writing N": round N's
    // write has begun; "done N": round N is written and marked) and kills it
    // right then, so the kill lands in that write or just after the mark.
    // Returns the last round marked done (-1 for none); fails the test when
    // the child never got there, or got there without the rounds before.
    int runAndKill(const QString& mode, const QByteArray& moment) {
        QProcess process;
        process.start(child, {root, mode});
        EXPECT_TRUE(process.waitForStarted(10000));
        const bool reached = waitForLine(process, moment);
        process.kill();  // SIGKILL
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_TRUE(reached) << "the child never said \"" << moment.toStdString() << "\"";
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        QFile file(root + "/done");
        const int done = file.open(QIODevice::ReadOnly) ? file.readAll().toInt() : -1;
        const int round = moment.split(' ').last().toInt();
        EXPECT_GE(done, moment.startsWith("done") ? round : round - 1) << "rounds before the kill are not marked";
        return done;
    }

    // Reads the child's lines until `line` comes; false when the child ends
    // first or it does not come within two minutes.
    static bool waitForLine(QProcess& process, const QByteArray& line) {
        const QDeadlineTimer deadline(std::chrono::minutes(2));
        for (;;) {
            while (process.canReadLine())
                if (process.readLine().trimmed() == line) return true;
            if (process.state() != QProcess::Running || deadline.hasExpired()) return false;
            process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        }
    }

    // What opening the document gives, as the first activation does it.
    QStringList restore(const QString& document, const QString& recoveryDocument, bool* opened) {
        AppPaths::setRoot(root);
        MyRecList pictures, songs;
        ItemIdCounters ids;
        ItemListLoadContext context;
        context.ids = &ids;
        DocumentPackage::OpenOptions options;
        options.workFolder = DocumentPackage::OpenFolder();
        options.recoveryDocument = recoveryDocument;
        const auto result = DocumentPackage::OpenDocument(document, pictures, songs, context, options);
        *opened = result.status == DocumentPackage::OpenStatus::Opened;
        EXPECT_TRUE(*opened) << result.error.toStdString();
        return describe(pictures, songs);
    }

    // The restored lists are those of the last completed round, or of the
    // round being written when the kill came if its copy was already in place.
    void expectOneRound(const QStringList& restored, int done) {
        const QStringList last = roundLists(done, root);
        const QStringList next = roundLists(done + 1, root);
        EXPECT_TRUE(restored == last || restored == next)
            << "done " << done << "\nrestored:\n" << restored.join('\n').toStdString() << "\nlast:\n"
            << last.join('\n').toStdString();
    }

    testing_support::TempDir dir;
    QString root;
    QString child;
};

TEST_F(RecoveryKillTest, KilledWhileWritingTheCopyOrExportingRestoresExactlyTheLastLists) {
    struct Case {
        const char* mode;
        const char* moment;
    };
    const Case cases[] = {{"copies", "writing 0"}, {"copies", "writing 1"}, {"copies", "done 1"},
                          {"copies", "writing 4"}, {"copies", "done 9"},    {"export", "writing 0"},
                          {"export", "done 0"},    {"export", "writing 1"}, {"export", "done 2"}};
    AppPaths::setRoot(root);
    const Recovery::Files files = Recovery::defaultFiles();
    // The user's document, saved before: no copy may touch it.
    const QString earlier = root + "/earlier.pad";
    {
        MyRecList pictures, songs;
        ItemIdCounters ids;
        recovery_lists::fill(7, root, pictures, songs, ids);
        ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, earlier, false, {root + "/usersave"}).ok);
    }
    const QByteArray earlierBytes = [&] {
        QFile f(earlier);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + ", killed at " + c.moment);
        QFile::remove(files.lastPad);
        // An earlier document's lists in the open folder must never come back
        // with the copy's.
        {
            MyRecList pictures, songs;
            ItemIdCounters ids;
            recovery_lists::fill(4, root, pictures, songs, ids);
            ASSERT_TRUE(AutoSaveLastImageAudio(songs, ItemListKind::Songs,
                                               DocumentPackage::OpenFolder() + "/music.lif").ok);
        }
        const int done = runAndKill(QString::fromLatin1(c.mode), c.moment);
        AppPaths::setRoot(root);
        if (!QFileInfo::exists(files.lastPad)) {
            EXPECT_EQ(done, -1) << "a completed copy is gone";
            continue;
        }
        bool opened = false;
        const QStringList restored = restore(files.lastPad, files.lastPad, &opened);
        if (opened)
            expectOneRound(restored, done);
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), earlierBytes);
    }
}

TEST_F(RecoveryKillTest, KilledWhileSavingADocumentLeavesTheLastSavedOneWhole) {
    const QString document = root + "/album.padx";
    for (const char* moment : {"writing 0", "writing 1", "done 1", "writing 3", "done 5"}) {
        SCOPED_TRACE(moment);
        // Each child starts its rounds again from 0: the document an earlier
        // child left would otherwise stand for a round this one never wrote.
        QFile::remove(document);
        const int done = runAndKill(QStringLiteral("document"), moment);
        // The child marks a round done after its document is in place: a kill
        // between the two leaves the first round's document and no mark.
        if (done < 0 && !QFileInfo::exists(document)) continue;
        bool opened = false;
        const QStringList restored = restore(document, QString(), &opened);
        if (opened && done < 0)
            EXPECT_EQ(restored, roundLists(0, root));
        else if (opened)
            expectOneRound(restored, done);
    }
    // The next save clears what the killed ones left beside the document.
    AppPaths::setRoot(root);
    MyRecList pictures, songs;
    ItemIdCounters ids;
    recovery_lists::fill(1, root, pictures, songs, ids);
    ASSERT_TRUE(DocumentPackage::SaveDocument(pictures, songs, nullptr, document, true, {root + "/save"}).ok);
    EXPECT_EQ(QDir(root).entryList({"*album*"}, QDir::Files | QDir::Hidden), QStringList{"album.padx"});
}

}  // namespace
