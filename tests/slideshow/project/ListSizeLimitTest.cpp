#include <gtest/gtest.h>

#include "platform/base/DelphiFormat.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MyRec.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QFile>

// A list above the size limit is refused with a message naming it and the
// limit, instead of loading as an empty list without a word.
TEST(ListSizeLimit, OversizedListIsRefusedWithItsNameAndTheLimit) {
    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    const QString path = dir.write(QStringLiteral("big.lif"), "[1]\r\n");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(qint64(64) * 1024 * 1024 + 1));  // sparse: costs no disk
    }
    ItemIdCounters ids;
    ItemListLoadContext context;
    context.ids = &ids;
    context.prompts = &fakes.prompts;
    MyRecList list;
    const ItemListLoadResult result = AutoLoadLastImage(list, path, 0, context);
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(fakes.prompts.texts(), QStringList{DelphiFormat::format(LangDialogFileTooLarge, {path, 64})});
}
