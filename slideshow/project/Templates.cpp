/*
 * Applies slideshow templates to the items of a picture list and runs the template menu's
 * commands. ApplyListTemplate starts from the draws a new item would get, then overrides motion,
 * direction and delay, and ApplyTemplateToList passes each item through it with its position.
 * TemplateCommands holds references to the picture list, the project's modified flag, the prompts
 * and the random source, all of which must outlive it. chooseTemplate confirms through
 * ChangeTemplate before anything changes, then updates the checked template, rewrites every item
 * and requests a repaint.
 */
#include "slideshow/project/Templates.h"

#include "platform/base/DelphiFormat.h"
#include "platform/base/Services.h"
#include "slideshow/project/Language.h"

namespace {

constexpr int kMenuTags[] = {0, 13, -1, 1, 4, 5, 2, 6, 12, 3, 7, 8, 9, 10, 11};
// Times are kept in millionths of a second, so 5 * Second is five seconds.
constexpr int64_t Second = 1000000;

// Only templates 1, 4, 7, 8 and 13 keep the push-pull length that the new-item draw gave.
bool hasMotion(int templateNumber) {
    switch (templateNumber) {
    case 1:
    case 4:
    case 7:
    case 8:
    case 13:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::span<const int> TemplateMenuTags() { return kMenuTags; }

void ApplyListTemplate(TMyRec& rec, int templateNumber, int position, TemplateRandom& random) {
    const int number = NormalTemplate(templateNumber);
    // The draws are those of a new item; only what differs is set afterwards.
    ApplyNewItemTemplate(rec, number, position, random);
    if (!hasMotion(number)) rec.PushPullLen = 0;
    if (number == 0) rec.LenDirection = 0;
    if (number == 13) rec.PictureDelay = 5 * Second;
}

void ApplyTemplateToList(MyRecList& list, int templateNumber, TemplateRandom& random) {
    for (int p = 0; p < list.count(); ++p) ApplyListTemplate(*list.at(p), templateNumber, p, random);
}

bool TemplateCommands::ChangeTemplate(const QString& Name) {
    const QString text = DelphiFormat::format(LangDialogChangeTemplate, {Name});
    // On No nothing is touched, not even the modified flag.
    if (!prompts_.confirm(text)) return false;
    modified_ = true;
    return true;
}

bool TemplateCommands::chooseTemplate(int templateNumber, const QString& caption) {
    if (!ChangeTemplate(caption)) return false;
    // The normalised number, not the menu's, is what becomes current and is applied.
    const int number = NormalTemplate(templateNumber);
    if (UpdateTemplateChecked) UpdateTemplateChecked(number);
    ApplyTemplateToList(pictures_, number, random_);
    if (repaintList) repaintList();
    return true;
}

bool TemplateCommands::ChangeListItem(int SelectedID, int InsertedID) {
    const int n = pictures_.count();
    // Rejecting equal positions means a drop onto itself reports no change and leaves the project
    // unmodified.
    if (SelectedID < 0 || SelectedID >= n || InsertedID < 0 || InsertedID >= n || SelectedID == InsertedID)
        return false;
    // Positions count after the dragged item is taken out: InsertedID is then
    // just before the target when it lay higher, just after it otherwise.
    if (!pictures_.move(SelectedID, InsertedID)) return false;
    modified_ = true;
    return true;
}
