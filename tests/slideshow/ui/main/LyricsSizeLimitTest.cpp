// The lyrics dialog refuses a lyrics file above the size limit with a message
// naming the file and the limit, instead of a song that shows no lyrics.
#include "common/MyloadFile.h"
#include "platform/base/DelphiFormat.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/lyrics/LRCUnit.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(LyricsSizeLimit, OkRefusesAnOversizedLyricsFileWithItsNameAndTheLimit) {
    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    const QString big = dir.write(QStringLiteral("big.lrc"), "[00:01.00]hi\n");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(MaxTextFileSize + 1));  // sparse: costs no disk
    }
    TLRCFrm frm(LrcStyle{}, KscStyle{}, QStringLiteral("1280"), QSize(1280, 720), {QStringLiteral("A")});
    frm.prompts = &fakes.prompts;
    frm.AudioFileDuration = 240'000'000;
    frm.setLyricsFile(big);
    EXPECT_FALSE(frm.btnOKClick());
    EXPECT_EQ(fakes.prompts.texts(),
              QStringList{DelphiFormat::format(LangDialogFileTooLarge, {big, MaxTextFileSizeMiB})});
}
