#pragma once
#include "platform/base/Services.h"
#include "slideshow/ui/main/BasicMainWindowHooks.h"
#include "slideshow/ui/main/SorvelFrm.h"

#include <QStringList>
#include <memory>

// The main window with the program's own hooks: what main() shows and what
// the window tests drive (with fake services), so both run the same wiring.
struct MainWindowParts {
    std::unique_ptr<BasicMainWindowHooks> hooks;
    std::unique_ptr<TfrmSorvel> window;

    MainWindowParts() = default;
    MainWindowParts(MainWindowParts&&) = default;
    MainWindowParts& operator=(MainWindowParts&& other) noexcept {
        window.reset();
        hooks = std::move(other.hooks);
        window = std::move(other.window);
        return *this;
    }
    // The window points into the hooks: it goes first.
    ~MainWindowParts() { window.reset(); }
};

// arguments: the command line without the program name.
MainWindowParts buildMainWindow(const Services& services, const QStringList& arguments);
