#pragma once
#include <QObject>
#include <functional>

class Prompts;
class QWidget;
class SlideshowSettings;
struct OverlayEdit;
struct Services;
class TfrmEdit;
class TfrmImageList;
class TfrmSorvel;

// The main window's picture editing: opens the edit dialog for a picture of
// the list (Edit menu, thumbnail edit icon and double click) and renders the
// stored edits into the picture's edit result.
class EditCommands : public QObject {
    Q_OBJECT
public:
    // services: the browser and web address for more frames; null offers none.
    // settings: the image tab's start folder; null keeps none.
    EditCommands(TfrmSorvel& window, Prompts& prompts, const Services* services = nullptr,
                 SlideshowSettings* settings = nullptr);

    // The thumbnail window exists from the first activation on.
    void attachImageList(TfrmImageList* list);

    // Edits the picture at position Id of the picture list; clips and
    // positions outside the list are left alone.
    void EditImages(int Id);
    // The same, opened on one of the dialog's pages (TfrmEdit::Page; -1: the first).
    void EditImagesOnPage(int Id, int page);
    // The Edit menu: the thumbnail under the pointer, else the first highlighted one.
    void menuEditImageClick();

    // Shows the dialog; modal by default, replaced by tests.
    std::function<void(TfrmEdit&)> runDialog;
    // Where the frame pictures lie (pictures/rim beside the program).
    static QString frameFolder();

    // The edit dialog for the overlays of an opening (id 0), closing (1) or
    // watermark (2) picture, as the more-settings dialog calls it.
    static std::function<void(OverlayEdit&, int)> overlayEditor(Prompts& prompts, const Services* services,
                                                                SlideshowSettings* settings, QWidget* parent);

private:
    TfrmSorvel& w_;
    Prompts& prompts_;
    const Services* services_;
    SlideshowSettings* settings_;
};
