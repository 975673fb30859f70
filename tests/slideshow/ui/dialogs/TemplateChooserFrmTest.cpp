/*
 * Tests the template chooser TfrmTemplate, built from menu rows in which a row with id -1 is a
 * separator left out of the list. fn holds the listed ids as strings in list order, and the row of
 * the current template is selected. OK takes the selected row's id and sets okTag to 1. Cancel, or
 * OK with no row selected, keeps the template passed in and leaves okTag at 0.
 */
#include "slideshow/ui/dialogs/TemplateChooserFrm.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
// Four rows, one of them a separator: the list gets three rows, and template 3 is row 1.
const std::vector<TemplateRow> kMenu{{"Plain", 0}, {"-", -1}, {"Fade", 3}, {"Zoom", 7}};
}

TEST(TemplateChooserFrm, ListsTheMenuWithoutSeparatorsAndSelectsTheCurrentOne)
{
    TfrmTemplate dlg(kMenu, 3);
    ASSERT_EQ(dlg.spSkinListBox1->count(), 3);
    EXPECT_EQ(dlg.spSkinListBox1->item(1)->text(), "Fade");
    EXPECT_EQ(dlg.fn, (QStringList{"0", "3", "7"}));
    EXPECT_EQ(dlg.spSkinListBox1->currentRow(), 1);
}

TEST(TemplateChooserFrm, OkTakesTheChosenRowCancelAndNoRowChangeNothing)
{
    {
        TfrmTemplate dlg(kMenu, 3);
        dlg.spSkinListBox1->setCurrentRow(2);
        dlg.btnOK->click();
        // Row 2 is template 7.
        EXPECT_EQ(dlg.okTag(), 1);
        EXPECT_EQ(dlg.currentTemplate(), 7);
    }
    {
        TfrmTemplate dlg(kMenu, 3);
        dlg.spSkinListBox1->setCurrentRow(2);
        dlg.btnCancel->click();
        EXPECT_EQ(dlg.okTag(), 0);
        EXPECT_EQ(dlg.currentTemplate(), 3);
    }
    {
        // No row matches template 99 and none is clicked: OK keeps it.
        TfrmTemplate dlg(kMenu, 99);
        EXPECT_EQ(dlg.spSkinListBox1->currentRow(), -1);
        dlg.btnOK->click();
        // With no current row, OK leaves okTag at 0, just as Cancel does.
        EXPECT_EQ(dlg.okTag(), 0);
        EXPECT_EQ(dlg.currentTemplate(), 99);
        // A missing preview file leaves the preview empty instead of failing.
        EXPECT_TRUE(dlg.previewFile().isEmpty());
    }
}
