#pragma once
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/Services.h"

// Fakes of the services for tests: they record what the code under test asked
// for and answer from values the test sets. Nothing is shown, opened or started.
namespace testing_support {

class FakePrompts : public Prompts {
public:
    struct Shown {
        QString text;
        Icon icon;
        Buttons buttons;
    };
    std::vector<Shown> shown;
    // Answers in order; when none is queued, defaultAnswer, or when that is not
    // set, the first button of the set (Ok, or Yes).
    std::deque<Answer> answers;
    std::optional<Answer> defaultAnswer;
    // Called as each box shows, before it is answered: what holds while it is open.
    std::function<void(const Shown&)> onShow;

    Answer show(const QString& text, Icon icon, Buttons buttons) override;
    void queue(Answer answer) { answers.push_back(answer); }
    QStringList texts() const;
};

class FakeFileDialogs : public FileDialogs {
public:
    struct Call {
        enum Kind { OpenFiles, OpenFile, SaveFile, ChooseFolder } kind;
        QString title;
        QString folder;  // the start folder, or the suggested path of saveFile
        QString filter;
        QString selectedFilter;  // the filter shown first (the dialogs that take one)
    };
    std::vector<Call> calls;
    // The filter the user "chose" in the dialogs that take one, in order; an
    // empty queue keeps the one shown first.
    std::deque<QString> selectedFilterResults;
    // Results in order, one queue per dialog; an empty queue answers "cancelled".
    std::deque<QStringList> openFilesResults;
    std::deque<QString> openFileResults;
    std::deque<QString> saveFileResults;
    std::deque<QString> folderResults;

    QStringList openFiles(const QString& title, const QString& folder, const QString& filter) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& title, const QString& suggestedPath, const QString& filter) override;
    QString chooseFolder(const QString& title, const QString& folder) override;
    QString openFileWithFilter(const QString& title, const QString& folder, const QString& filter,
                               QString& selectedFilter) override;
    QString saveFileWithFilter(const QString& title, const QString& suggestedPath, const QString& filter,
                               QString& selectedFilter) override;
};

class FakeOpener : public UrlOpener {
public:
    QList<QUrl> urls;
    QStringList folders;
    // Answers of the calls in order, pages and folders alike; when none is
    // queued, result.
    std::deque<bool> results;
    bool result = true;

    bool openUrl(const QUrl& url) override {
        urls.append(url);
        return next();
    }
    bool openFolder(const QString& path) override {
        folders.append(path);
        return next();
    }

private:
    bool next() {
        if (results.empty()) return result;
        const bool answer = results.front();
        results.pop_front();
        return answer;
    }
};

class FakeLauncher : public ProgramLauncher {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };
    std::vector<Started> started;
    bool result = true;

    bool startDetached(const QString& program, const QStringList& arguments) override {
        started.push_back({program, arguments});
        return result;
    }
};

class FakePower : public PowerActions {
public:
    std::vector<Action> requested;
    bool result = true;

    bool request(Action action) override {
        requested.push_back(action);
        return result;
    }
};

// Time stands still until the test moves it; sleeping moves it at once.
class FakeClock : public Clock {
public:
    int64_t now = 0;  // microseconds
    std::vector<int> sleeps;

    int64_t nowMicroseconds() override { return now; }
    uint32_t tickMilliseconds() override { return uint32_t(now / 1000); }
    void sleepMilliseconds(int ms) override {
        sleeps.push_back(ms);
        if (ms > 0) now += int64_t(ms) * 1000;
    }
    void advance(int64_t microseconds) { now += microseconds; }
};

class FakeScreen : public ScreenInfo {
public:
    QSize size{1920, 1080};
    QSize availableSize() override { return size; }
};

class FakeFonts : public FontCatalog {
public:
    QStringList installed;  // empty unless the test fills it
    QStringList families() override { return installed; }
};

class FakeWeb : public WebService {
public:
    QUrl base{QStringLiteral("http://127.0.0.1/")};
    QUrl baseUrl() override { return base; }
};

// One of each fake, handed to the code under test as a Services set:
//   FakeServiceSet fakes;
//   MainLogic logic(fakes.services());
//   fakes.prompts.queue(Prompts::Answer::No);
struct FakeServiceSet {
    FakePrompts prompts;
    FakeFileDialogs fileDialogs;
    FakeOpener opener;
    FakeLauncher launcher;
    FakePower power;
    FakeClock clock;
    FakeScreen screen;
    FakeFonts fonts;
    FakeWeb web;

    Services services();
};

}  // namespace testing_support
