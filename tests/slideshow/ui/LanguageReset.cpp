// Windows built with the program's hooks read the shipped Japanese texts into
// the global language strings. After each test they go back to the built-in
// defaults, so no test depends on which window test ran before it.
#include "slideshow/project/Language.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class LanguageReset : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        LoadLanguage(QDir::temp().filePath(QStringLiteral("zandrel-tests-no-language-file.lang")));
    }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new LanguageReset);
    return true;
}();

}  // namespace
