// Texts and images added to a picture, stored as one string per item.
#include "fuzz/FuzzSupport.h"
#include "slideshow/project/AddedItems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString list = fuzzing::text(data, size);
    AddedItems::splitEntries(list);
    AddedItems::hasEnabled(list);
    AddedItems::drawingTexts(list);
    AddedItems::drawingImages(list);
    AddedItems::composeTexts(AddedItems::dialogTexts(list));
    AddedItems::composeImages(AddedItems::dialogImages(list));
    AddedItems::parseTextBody(list, true);
    AddedItems::parseImageBody(list, false);
    return 0;
}
