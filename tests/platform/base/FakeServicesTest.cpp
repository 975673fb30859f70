/*
 * Tests the fake services that other tests hand to code in place of real ones. FakeServiceSet owns
 * each fake, and services() returns a Services struct pointing at them, so calls made through the
 * struct show up in the fakes' recorded fields. Answers and results are queued on the fakes before
 * the calls that consume them, first in, first out. When a queue is empty, a standing default
 * takes over.
 */
#include <gtest/gtest.h>

#include "tests/support/FakeServices.h"

using testing_support::FakeServiceSet;
using Answer = Prompts::Answer;
using Buttons = Prompts::Buttons;
using Icon = Prompts::Icon;

TEST(FakeServices, PromptsRecordAndAnswerInOrder) {
    FakeServiceSet fakes;
    const Services services = fakes.services();
    // Consumed in order: confirm takes No and returns false, then show takes Cancel.
    fakes.prompts.queue(Answer::No);
    fakes.prompts.queue(Answer::Cancel);
    EXPECT_FALSE(services.prompts->confirm(QStringLiteral("first")));
    EXPECT_EQ(services.prompts->show(QStringLiteral("second"), Icon::Warning, Buttons::YesNoCancel), Answer::Cancel);
    // Queue empty: the first button of the set, unless a default is set.
    EXPECT_EQ(services.prompts->show(QStringLiteral("third"), Icon::Information, Buttons::Ok), Answer::Ok);
    // The queue is empty, and confirm's buttons are YesNo, so the first button, Yes, makes this
    // true.
    EXPECT_TRUE(services.prompts->confirm(QStringLiteral("fourth")));
    // A set default replaces the first-button rule for later calls.
    fakes.prompts.defaultAnswer = Answer::No;
    EXPECT_FALSE(services.prompts->confirm(QStringLiteral("fifth")));
    services.prompts->error(QStringLiteral("sixth"));

    // Every call is recorded, including error, which takes no answer. Per the checks, confirm
    // records a Confirmation icon with YesNo, and error records an Error icon with Ok.
    ASSERT_EQ(fakes.prompts.shown.size(), 6u);
    EXPECT_EQ(fakes.prompts.texts(),
              QStringList({"first", "second", "third", "fourth", "fifth", "sixth"}));
    EXPECT_EQ(fakes.prompts.shown[0].icon, Icon::Confirmation);
    EXPECT_EQ(fakes.prompts.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(fakes.prompts.shown[5].icon, Icon::Error);
    EXPECT_EQ(fakes.prompts.shown[5].buttons, Buttons::Ok);
}

TEST(FakeServices, EveryMemberIsWiredAndRecords) {
    FakeServiceSet fakes;
    const Services s = fakes.services();
    ASSERT_TRUE(s.prompts && s.fileDialogs && s.opener && s.launcher && s.power && s.clock && s.screen && s.fonts &&
                s.web);

    // Results are handed out one per openFile call. The next call finds the list empty and returns
    // an empty path.
    fakes.fileDialogs.openFileResults.push_back(QStringLiteral("/a.jpg"));
    EXPECT_EQ(s.fileDialogs->openFile(QStringLiteral("Open"), QStringLiteral("/pics"), QStringLiteral("*.jpg")),
              QStringLiteral("/a.jpg"));
    EXPECT_TRUE(s.fileDialogs->openFile(QStringLiteral("Open"), QStringLiteral("/pics"), QString()).isEmpty());
    EXPECT_TRUE(s.fileDialogs->openFiles(QStringLiteral("Add"), QStringLiteral("/"), QString()).isEmpty());
    // Each dialog call is recorded with its folder and kind, whether or not it had a result to
    // return.
    ASSERT_EQ(fakes.fileDialogs.calls.size(), 3u);
    EXPECT_EQ(fakes.fileDialogs.calls[0].folder, QStringLiteral("/pics"));
    EXPECT_EQ(fakes.fileDialogs.calls[2].kind, testing_support::FakeFileDialogs::Call::OpenFiles);

    fakes.opener.result = false;
    EXPECT_FALSE(s.opener->openFolder(QStringLiteral("/out")));
    EXPECT_EQ(fakes.opener.folders, QStringList({QStringLiteral("/out")}));
    // Queued answers go first, one a call, then the standing result again.
    fakes.opener.results = {true, false};
    // The queue {true, false} is shared by openUrl and openFolder, which take one answer each.
    // After that, the standing result answers again.
    EXPECT_TRUE(s.opener->openUrl(QUrl(QStringLiteral("http://127.0.0.1/a"))));
    EXPECT_FALSE(s.opener->openFolder(QStringLiteral("/b")));
    fakes.opener.result = true;
    EXPECT_TRUE(s.opener->openFolder(QStringLiteral("/c")));
    // Only openFolder calls land in folders, failed ones included; the openUrl call does not.
    EXPECT_EQ(fakes.opener.folders, QStringList({"/out", "/b", "/c"}));

    EXPECT_TRUE(s.launcher->startDetached(QStringLiteral("corvisk"), {QStringLiteral("-x")}));
    ASSERT_EQ(fakes.launcher.started.size(), 1u);
    EXPECT_EQ(fakes.launcher.started[0].arguments, QStringList({QStringLiteral("-x")}));

    EXPECT_TRUE(s.power->request(PowerActions::Action::Hibernate));
    EXPECT_EQ(fakes.power.requested, std::vector<PowerActions::Action>{PowerActions::Action::Hibernate});

    // Sleeping moves the fake time at once.
    fakes.clock.now = 5'000'000;
    s.clock->sleepMilliseconds(9);
    EXPECT_EQ(s.clock->nowMicroseconds(), 5'009'000);
    // The tick is the fake's microseconds divided by 1000: 5,009,000 gives 5009.
    EXPECT_EQ(s.clock->tickMilliseconds(), 5009u);
    EXPECT_EQ(fakes.clock.sleeps, std::vector<int>{9});

    fakes.fonts.installed = {QStringLiteral("Tahoma")};
    // Installed fonts are matched without regard to case.
    EXPECT_TRUE(s.fonts->has(QStringLiteral("tahoma")));
    // Fixed values the fakes start with, which tests may rely on.
    EXPECT_EQ(s.screen->availableSize(), QSize(1920, 1080));
    EXPECT_EQ(s.web->baseUrl().host(), QStringLiteral("127.0.0.1"));
}
