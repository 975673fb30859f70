#pragma once
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>

// Side effects that the programs' logic reaches only through these small
// interfaces, so that tests can pass fakes: no test opens a real message box,
// file dialog, browser or network connection.

// The skinned message box: the application title as caption, an icon kind and a
// button set.
class Prompts {
public:
    enum class Icon { Information, Warning, Error, Confirmation };
    enum class Buttons { Ok, YesNo, YesNoCancel };
    enum class Answer { Ok, Yes, No, Cancel };

    virtual ~Prompts() = default;
    virtual Answer show(const QString& text, Icon icon, Buttons buttons) = 0;
    // The same box over the window the user asked from (a widget); null: where
    // show() puts it.
    virtual Answer showOver(QObject* owner, const QString& text, Icon icon, Buttons buttons) {
        (void)owner;
        return show(text, icon, buttons);
    }
    // A question that something else may settle while it waits (the job it
    // asks about ends): shown as showOver shows it, and closed by dismissOpen.
    virtual Answer showDismissible(QObject* owner, const QString& text, Icon icon, Buttons buttons) {
        return showOver(owner, text, icon, buttons);
    }
    // Closes the questions asked with showDismissible that wait for an answer
    // now, as their escape button does (No, Cancel, or OK): what they asked
    // has been settled meanwhile. Every other box stays: a message, such as
    // one telling why the job ended, is read to its end.
    virtual void dismissOpen() {}

    void warn(const QString& text) { show(text, Icon::Warning, Buttons::Ok); }
    void error(const QString& text) { show(text, Icon::Error, Buttons::Ok); }
    bool confirm(const QString& text) { return show(text, Icon::Confirmation, Buttons::YesNo) == Answer::Yes; }
};

// The prompts of one window (a dialog and the display-free model behind it):
// every box they raise goes over that window, centred on it, rather than over
// the main window the shared prompts fall back to. The window keeps it as a
// member.
class PromptsOver final : public Prompts {
public:
    PromptsOver(Prompts* inner, QObject* owner) : inner_(inner), owner_(owner) {}
    // These prompts, or null when there is nothing to show boxes with.
    Prompts* get() { return inner_ ? this : nullptr; }
    // A model's environment with these prompts in place of the shared ones.
    template <class Environment>
    Environment into(Environment env) {
        env.prompts = get();
        return env;
    }

    Answer show(const QString& text, Icon icon, Buttons buttons) override {
        return showOver(nullptr, text, icon, buttons);
    }
    Answer showOver(QObject* owner, const QString& text, Icon icon, Buttons buttons) override {
        return inner_ ? inner_->showOver(owner ? owner : owner_, text, icon, buttons) : Answer::Cancel;
    }
    Answer showDismissible(QObject* owner, const QString& text, Icon icon, Buttons buttons) override {
        return inner_ ? inner_->showDismissible(owner ? owner : owner_, text, icon, buttons) : Answer::Cancel;
    }
    void dismissOpen() override {
        if (inner_) inner_->dismissOpen();
    }

private:
    Prompts* inner_;
    QObject* owner_;
};

// Open and save dialogs and the folder picker. An empty result means cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // filter in Qt's form: "Pictures (*.jpg *.png);;All files (*)"
    virtual QStringList openFiles(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString openFile(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString saveFile(const QString& title, const QString& suggestedPath, const QString& filter) = 0;
    virtual QString chooseFolder(const QString& title, const QString& folder) = 0;
    // The same dialogs with the filter: selectedFilter comes in as the entry of
    // filter to show first and goes out as the one the user chose. This save
    // dialog asks nothing before overwriting; its caller does. The defaults
    // leave the filter as it came.
    virtual QString openFileWithFilter(const QString& title, const QString& folder, const QString& filter,
                                       QString& selectedFilter) {
        (void)selectedFilter;
        return openFile(title, folder, filter);
    }
    virtual QString saveFileWithFilter(const QString& title, const QString& suggestedPath, const QString& filter,
                                       QString& selectedFilter) {
        (void)selectedFilter;
        return saveFile(title, suggestedPath, filter);
    }
};

// Opens web pages in the browser and folders in the file manager.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;
    virtual bool openFolder(const QString& path) = 0;
};

// Starts another program without waiting for it.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

// Shut-down, standby and hibernate after an export. Requests, never forces.
class PowerActions {
public:
    enum class Action { Shutdown, Standby, Hibernate };
    virtual ~PowerActions() = default;
    virtual bool request(Action action) = 0;
};

// Wall time and sleeping, replaceable so that tests never wait.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t nowMicroseconds() = 0;  // monotonic
    virtual uint32_t tickMilliseconds() = 0;
    virtual void sleepMilliseconds(int ms) = 0;
};

// Size of the screen work area that windows are placed in.
class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual QSize availableSize() = 0;
};

// The font families installed on this machine.
class FontCatalog {
public:
    virtual ~FontCatalog() = default;
    virtual QStringList families() = 0;
    bool has(const QString& family) { return families().contains(family, Qt::CaseInsensitive); }
};

// Base address of the maker's web service; tests point it at 127.0.0.1.
class WebService {
public:
    virtual ~WebService() = default;
    virtual QUrl baseUrl() = 0;
};

// The set of services one program run uses. Members are owned elsewhere.
struct Services {
    Prompts* prompts = nullptr;
    FileDialogs* fileDialogs = nullptr;
    UrlOpener* opener = nullptr;
    ProgramLauncher* launcher = nullptr;
    PowerActions* power = nullptr;
    Clock* clock = nullptr;
    ScreenInfo* screen = nullptr;
    FontCatalog* fonts = nullptr;
    WebService* web = nullptr;
};
