/*
 * Checks FillAdvertisement, which copies an advertisement download state and a page URL into the
 * progress window setup. For each state, hideAdvertisement starts as the opposite of the expected
 * result, so the check shows the function writes it. Text, picture, tag and page are copied as
 * they are. Only the state whose first member is true hides the advertisement.
 */
#include <gtest/gtest.h>

#include "common/WebQueries.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/output/ProgressFrm.h"

namespace {

TEST(ExportCommandAdvertisement, SetupFollowsTheDownloadAndHidesOnlyWhenTheReplySaidNone) {
    struct Case {
        const char* name;
        WebQueries::AdvertisementState state;
        bool hidden;
    };
    const QUrl page(QStringLiteral("http://127.0.0.1/ad"));
    const Case cases[] = {
        {"picture", {false, QStringLiteral("Try this"), QStringLiteral("/tmp/ad.jpg"), 100}, false},
        {"animation", {false, QString(), QStringLiteral("/tmp/ad.gif"), 101}, false},
        {"nothing downloaded yet", {}, false},
        {"reply said none", {true, QString(), QString(), -1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressWindowSetup setup;
        setup.hideAdvertisement = !c.hidden;  // the fill must set it either way
        FillAdvertisement(setup, c.state, page);
        EXPECT_EQ(setup.hideAdvertisement, c.hidden);
        EXPECT_EQ(setup.advertisementText, c.state.text);
        EXPECT_EQ(setup.advertisementPicture, c.state.picture);
        EXPECT_EQ(setup.advertisementTag, c.state.tag);
        EXPECT_EQ(setup.advertisementPage, page);
    }
}

}  // namespace
