/*
 * A shared gtest fixture for the options tests. SetUp points AppPaths at a temporary root, makes
 * the docs, out and disc folders there and initialises the settings. env() wires an
 * OptionsEnvironment to the recording prompts and file dialogs and to lambdas that fill mainOutput
 * and timer. restarted() reads a second settings object from the same environment, so a test can
 * tell stored values from values kept in memory.
 */
#pragma once
#include "platform/base/AppPaths.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/dialogs/OptionsModel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <vector>

namespace testing_support {

// Program options over a settings file in a fresh folder, with recording prompts and file dialogs.
class ProgramOptionsFixture : public testing::Test {
protected:
    void SetUp() override {
        AppPaths::setRoot(dir.path());
        // docs is the documents folder given to the settings, out is the folder the dialog test
        // picks, and disc satisfies the optical-disc check; nothing named "gone" is made, which
        // the missing-folder case needs.
        QDir(dir.path()).mkpath(QStringLiteral("docs"));
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        QDir(dir.path()).mkpath(QStringLiteral("disc"));
        settings.Init(environment());
    }
    void TearDown() override { AppPaths::reset(); }

    SettingsEnvironment environment() const {
        SettingsEnvironment e;
        e.documentsDir = dir.path() + QStringLiteral("/docs");
        return e;
    }
    // A new settings object initialised from the same environment sees only what was written, not
    // values kept in memory for this run.
    SlideshowSettings restarted() const {
        SlideshowSettings s;
        s.Init(environment());
        return s;
    }
    OptionsEnvironment env() {
        OptionsEnvironment e;
        e.prompts = &prompts;
        e.dialogs = &dialogs;
        // The check wants the trailing slash, yet the model test passes the disc folder without
        // one, so the model adds the slash before asking.
        e.isOpticalDisc = [](const QString& folder) { return folder.endsWith(QLatin1String("/disc/")); };
        // Both callbacks capture this, so an environment from env() must not outlive the fixture.
        e.outputFolderChanged = [this](const QString& folder) { mainOutput = folder; };
        e.setUpdateTimer = [this](bool on) { timer.push_back(on); };
        return e;
    }

    testing_support::TempDir dir;
    testing_support::FakePrompts prompts;
    testing_support::FakeFileDialogs dialogs;
    SlideshowSettings settings;
    QString mainOutput;
    std::vector<bool> timer;
};

}  // namespace testing_support
