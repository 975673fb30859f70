// Zandrel's writers on a disk that takes no more: the old file stays byte for
// byte, the failure comes back with its reason, and no temporary is left.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>

#include "platform/base/AppPaths.h"
#include "platform/base/LegacyCodePage.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/edit/EditModel.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

namespace {

// The result every case's writer is reduced to, so one loop can check them all the same way.
struct Outcome {
    bool ok = true;
    SafeWrite::Failure failure = SafeWrite::Failure::None;  // None: the writer does not say why
    QString message{};                                      // what the user reads, where the writer words it
};

TEST(FullDiskWriters, EveryWriterKeepsTheOldFileAndSaysWhy) {
    testing_support::TempDir dir;
    LegacyCodePage::setSystem(LegacyCodePage::Japanese);
    AppPaths::setRoot(dir.file("home"));
    // FileSizeLimit takes this size, so a writer fails as soon as its new file would pass 40
    // bytes.
    const QByteArray old(40, 'o');  // the previous file; every new one is larger
    const QString picture = dir.write("media/a.jpg", "picture");

    QList<TMyRec> items;
    // Twenty records, each naming the one picture file; the Ids run Pictrues1 to Pictrues20.
    for (int i = 0; i < 20; ++i) {
        TMyRec r;
        r.Text = QStringLiteral("a%1.jpg").arg(i);
        r.Id = QStringLiteral("Pictrues%1").arg(i + 1);
        r.OriginalImageFileName = r.ImageFileName = picture;
        items << r;
    }
    MyRecList pictures, songs;
    // The same records go into the list that SaveDocument takes; songs stays empty.
    for (const TMyRec& r : items) *pictures.append() = r;

    struct Case {
        const char* name;
        QString target;
        std::function<Outcome()> write;
        // The reason that is expected back; None is for a writer that reports no reason code.
        SafeWrite::Failure failure;
    };
    const Case cases[] = {
        {"edited picture", dir.file("Temp/Pictrues7.jpg"),
         [&] {
             QImage source(64, 64, QImage::Format_RGB32);
             source.fill(Qt::red);
             TMyRec r = items[0];
             r.Id = QStringLiteral("Pictrues7");
             r.Rotate = 90;
             QString error;
             // A rotation of 90 makes the picture be rendered into Temp, where the size limit
             // makes the write fail.
             const bool ok = EditModel::renderEditResult(r, source, dir.file("Temp"), &error);
             EXPECT_EQ(r.ImageFileName, r.OriginalImageFileName) << "the export keeps a picture that exists";
             EXPECT_FALSE(error.isEmpty());
             return Outcome{ok, SafeWrite::Failure::None, error};
         },
         SafeWrite::Failure::None},
        {"settings", SlideshowSettings::settingsFile(),
         [&] {
             SlideshowSettings settings;
             // The output path is longer than the old file, so the settings file written for it
             // outgrows the limit.
             return Outcome{settings.setOutputPath(dir.file("a folder whose name is longer than the old file"))};
         },
         SafeWrite::Failure::None},
        {"item list", dir.file("lists/lastimage.lif"),
         [&] {
             const ItemListSaveResult r =
                 AutoSaveLastImageAudio(items, ItemListKind::Pictures, dir.file("lists/lastimage.lif"));
             return Outcome{r.ok, r.failure};
         },
         SafeWrite::Failure::TooLarge},
        {"settings document", dir.file("docs/album.pad"),
         [&] {
             DocumentPackage::SaveOptions options;
             options.workFolder = dir.file("work");
             const DocumentPackage::SaveResult r =
                 DocumentPackage::SaveDocument(pictures, songs, nullptr, dir.file("docs/album.pad"), false, options);
             return Outcome{r.ok, r.failure};
         },
         SafeWrite::Failure::TooLarge},
    };
    // For each writer: put the old bytes at its target, run the writer under the limit, then check
    // the result and the folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = c.target;
        QDir().mkpath(QFileInfo(target).absolutePath());
        {
            // The QFile closes at the end of this scope, so the old bytes are on disk before the
            // limit starts.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        Outcome outcome;
        {
            // The limit lasts only while the writer runs, so the checks below read and list files
            // without it.
            testing_support::FileSizeLimit limit(old.size());
            outcome = c.write();
        }
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.failure, c.failure);
        // A writer that gives no reason code but words a message must put the too-large wording in
        // it.
        if (c.failure == SafeWrite::Failure::None && !outcome.message.isEmpty()) {
            EXPECT_TRUE(outcome.message.contains(LangDialogWriteTooLarge)) << outcome.message.toStdString();
        }
        EXPECT_EQ(dir.read(target), old);
        // Hidden files are listed too, so a temporary file left next to the target would fail
        // this.
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(target).fileName()});
    }
    AppPaths::reset();
}

}  // namespace
