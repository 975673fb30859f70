#pragma once
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MyRec.h"

#include <QString>
#include <functional>
#include <span>

class Prompts;

// Template numbers of the template menu in menu order; -1 is the separator.
std::span<const int> TemplateMenuTags();

// One item of the picture list (clips included) at position p gets the
// template's transition, motion and times. Unlike a new item, template 13
// gives 5 s, clips get the template's times, and the templates without motion
// make the item static (template 0 also clears its direction).
void ApplyListTemplate(TMyRec& rec, int templateNumber, int position, TemplateRandom& random);
// Every item in list order.
void ApplyTemplateToList(MyRecList& list, int templateNumber, TemplateRandom& random);

// The template menu's commands and the thumbnail drag over the picture list.
class TemplateCommands {
public:
    TemplateCommands(MyRecList& pictures, bool& ProjectModified, Prompts& prompts, TemplateRandom& random)
        : pictures_(pictures), modified_(ProjectModified), prompts_(prompts), random_(random) {}

    // Makes the number current: check mark, settings file, status bar.
    std::function<void(int)> UpdateTemplateChecked;
    // The picture list is to be painted again.
    std::function<void()> repaintList;

    // Asks whether Name's template is to be applied; Yes marks the project modified.
    bool ChangeTemplate(const QString& Name);
    // A template menu item was chosen: after Yes the template becomes current
    // and is applied to the whole picture list. False when the user said No.
    bool chooseTemplate(int templateNumber, const QString& caption);

    // A thumbnail dragged from position SelectedID onto InsertedID: before
    // that item when it lay higher, else after it. False (nothing changed)
    // when either position is not in the list or they are the same.
    bool ChangeListItem(int SelectedID, int InsertedID);

private:
    MyRecList& pictures_;
    bool& modified_;
    Prompts& prompts_;
    TemplateRandom& random_;
};
