// The header's help button: in sight at the window's first size, with or
// without the skin, and doing what the Help menu's item does.
#include "platform/ui/Skin.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/main/CommandTable.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"

#include <QToolButton>

using namespace real_window;

namespace {

TEST_F(RealWindowTest, HelpButtonIsInSightAndOpensTheHelp) {
    for (const bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "under the skin" : "plain style");
        // The test's main puts the style back.
        if (skinned) {
            ASSERT_TRUE(Skin::apply(*qApp, QCoreApplication::applicationDirPath() + QStringLiteral("/skins/sorvel.qss")));
        }
        TfrmSorvel& w = open();
        ASSERT_EQ(w.size(), QSize(747, 578)) << w.width() << "x" << w.height();
        ASSERT_NE(w.btnHelp, nullptr);
        EXPECT_EQ(w.btnHelp->text(), LangMenuHelp);
        EXPECT_TRUE(w.btnHelp->isVisible());
        // Every header button lies whole inside the header, one beside the other.
        QWidget* header = w.btnHelp->parentWidget();
        const QRect inside = header->contentsRect();
        int right = inside.left() - 1;
        for (QToolButton* b : {w.btnAddImageFile, w.btnAddVideoFiles, w.btnAddAudioFile, w.btnRemoveSelected,
                               w.btnLRCSet, w.btnTemplate, w.btnOptions, w.btnShare, w.btnExtensionTools,
                               w.btnHelp}) {
            SCOPED_TRACE(qPrintable(b->objectName()));
            EXPECT_TRUE(inside.contains(b->geometry())) << b->geometry().left() << " " << b->geometry().right();
            EXPECT_GT(b->geometry().left(), right);
            EXPECT_GE(b->width(), b->sizeHint().width()) << "its caption cut short";
            right = b->geometry().right();
        }

        fakes.opener.urls.clear();
        ASSERT_TRUE(w.btnHelp->isEnabled());
        w.btnHelp->click();
        settle();
        EXPECT_EQ(fakes.opener.urls, QList<QUrl>{QUrl::fromLocalFile(program + QStringLiteral("/help/index.html"))});
        EXPECT_TRUE(w.commands().triggersOf(QStringLiteral("helpContent")).contains(w.btnHelp));
        parts = MainWindowParts();
    }
}

}  // namespace
