#pragma once
#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testing_support {

// While it lives the desktop finds no program to show a web page: PATH names
// only an empty folder and the browser variables are unset, as on a machine
// without a browser. All come back as they were.
class NoWebBrowser {
public:
    NoWebBrowser() {
        for (Variable& v : saved_) {
            v.set = qEnvironmentVariableIsSet(v.name);
            v.value = qgetenv(v.name);
            qunsetenv(v.name);
        }
        qputenv("PATH", empty_.path().toLocal8Bit());
    }
    ~NoWebBrowser() {
        for (const Variable& v : saved_) {
            if (v.set)
                qputenv(v.name, v.value);
            else
                qunsetenv(v.name);
        }
    }
    NoWebBrowser(const NoWebBrowser&) = delete;
    NoWebBrowser& operator=(const NoWebBrowser&) = delete;

private:
    struct Variable {
        const char* name;
        QByteArray value;
        bool set = false;
    };
    Variable saved_[3] = {{"PATH", {}, false}, {"BROWSER", {}, false}, {"DEFAULT_BROWSER", {}, false}};
    QTemporaryDir empty_;
};

}  // namespace testing_support
