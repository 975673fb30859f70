#include "platform/base/BoxText.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <gtest/gtest.h>

#include "tests/support/LineBreaks.h"

namespace {

using testing_support::longestUnbreakable;

// Paths in boxes wrap anywhere once a run has no place where a line may end;
// where one may end already, the text stays as it was.
TEST(BreakableForBoxTest, OnlyRunsWithoutAPlaceToWrapGetOne) {
    const QString longName = QString(200, QLatin1Char('a'));
    struct Case {
        const char* what;
        QString text;
        bool unchanged;
    };
    const Case cases[] = {
        {"ordinary path", QStringLiteral("/home/user/Videos/My Video Album1.mp4"), true},
        {"Japanese folder names", QStringLiteral("/home/user/") + QString(60, QChar(0x52D5)) + QStringLiteral("/動画.mp4"), true},
        {"a folder name of 200 letters", QStringLiteral("/tmp/out/") + longName + QStringLiteral("/"), false},
        {"a name of 200 letters and digits", QStringLiteral("/v/") + QString(100, QLatin1Char('7')) + longName, false},
        {"combining accents", QStringLiteral("/v/") + QStringLiteral("e\u0301").repeated(40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = BreakableForBox(c.text);
        QString plain = shown;
        plain.remove(QChar(0x200B));
        EXPECT_EQ(plain, c.text);
        EXPECT_EQ(shown == c.text, c.unchanged);
        EXPECT_LE(longestUnbreakable(shown), 24);
        // A break never parts a letter from its accent.
        for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
            if (shown.at(i) == QChar(0x200B)) {
                EXPECT_FALSE(shown.at(i + 1).isMark()) << i;
            }
        }
    }
}

}  // namespace
