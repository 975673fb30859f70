#include "slideshow/ui/main/DocumentWiring.h"

#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/ui/edit/EditModel.h"
#include "slideshow/ui/main/AddingCommands.h"
#include "slideshow/ui/main/CommandTable.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QBoxLayout>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <memory>

void WireDocumentCommands(TfrmSorvel& w, DocumentPackage::DocumentCommands& documents) {
    DocumentPackage::DocumentCommands::Environment& env = documents.environment();
    TfrmSorvel* window = &w;

    // The connection below lives as long as the commands: their environment
    // holds its context object.
    auto guard = std::make_shared<QObject>();
    env.profileToSave = [window, guard](ItemListProject& project) {
        const SorvelLifeCycle& p = window->project();
        const int row = window->cbxProfile->currentIndex();
        if (row < 0 || row >= p.Settings.Profiles.size()) return;
        project.ProfileIndex = row;
        project.Profile = p.Settings.Profiles.at(row).current;
    };
    // The recovery copy takes the project settings as they are kept between
    // saves: they follow the profile box, so a restore chooses the profile of
    // the moment the export started, not the last document's.
    DocumentPackage::DocumentCommands* commands = &documents;
    QObject::connect(window->cbxProfile, &QComboBox::currentIndexChanged, guard.get(), [commands] {
        DocumentPackage::DocumentCommands::Environment& e = commands->environment();
        if (e.project && e.profileToSave) e.profileToSave(*e.project);
    });
    env.applyProfile = [window](const ItemListProject& project) {
        SorvelLifeCycle& p = window->project();
        if (p.Settings.Profiles.isEmpty() || window->cbxProfile->count() == 0) return;
        const int row = std::clamp(project.ProfileIndex, 0, int(p.Settings.Profiles.size()) - 1);
        window->cbxProfile->setCurrentIndex(row);
        p.Profile = p.Settings.Profiles.at(row).current;
    };

    // Every edited item is drawn again: its new Id may name a result file an
    // earlier session left behind for another picture.
    env.loadContext.editResultFolder = SorvelFolders::programTemp();
    env.loadContext.renderEdited = [](PMyRec item) {
        QImage source;
        if (GetBitmap(source, item->OriginalImageFileName))
            EditModel::renderEditResult(*item, source, SorvelFolders::programTemp());
    };

    // While a document is read or written everything but the progress panels
    // is disabled, so that the adding panel's cancel button stays usable.
    env.setWindowEnabled = [window](bool on) {
        if (QWidget* central = window->centralWidget()) {
            for (QWidget* part : central->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (part != window->addingPanel && part != window->savingPanel) part->setEnabled(on);
            }
        }
        if (window->menuBar()) window->menuBar()->setEnabled(on);
    };

    // Reading: the adding panel with its gauge and cancel button.
    env.loadContext.progress = [window](int position, int maximum) {
        if (window->addingPanel->isHidden()) {
            if (window->adding) window->adding->CancelAdd = false;
            // Filling the lists: the close waits, the cancel button works.
            window->project().Opening = true;
            window->btnCancelAdd->setEnabled(true);
            window->lblAdding->setText(LangLoadingFile);
            window->addingPanel->show();
            window->addingPanel->raise();
        }
        window->addingGauge->setMaximum(std::max(1, maximum));
        window->addingGauge->setValue(std::min(position, maximum));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    env.loadContext.cancelled = [window] { return window->adding && window->adding->CancelAdd; };
    const auto showOpening = env.showProgress;
    env.showProgress = [window, showOpening](bool on) {
        if (showOpening) showOpening(on);
        if (!on) {
            window->project().Opening = false;
            window->addingPanel->hide();
            window->lblAdding->clear();
            if (window->adding) window->adding->CancelAdd = false;
        }
    };

    // The saving panel's gauge: bytes while a document is unpacked, items
    // while one is written.
    auto* gauge = new QProgressBar(window->savingPanel);
    gauge->setObjectName(QStringLiteral("savingGauge"));
    gauge->setTextVisible(false);
    if (window->savingPanel->layout()) window->savingPanel->layout()->addWidget(gauge);
    const auto unpacking = env.progress;
    env.progress = [gauge, unpacking](int64_t bytes, int64_t size) {
        // Whole KiB keep large documents within the gauge's int range.
        gauge->setMaximum(int(std::max<int64_t>(1, size / 1024)));
        gauge->setValue(int(std::min(bytes, size) / 1024));
        if (unpacking) unpacking(bytes, size);
    };

    // Writing: the saving panel with a gauge over the items and files, and a
    // cancel button that stops the save between them (a command of the
    // window, AddDocumentCommands). The button keeps its room while unpacking,
    // which shows the same panel without it.
    auto* cancelSave = new QPushButton(window->savingPanel);
    cancelSave->setObjectName(QStringLiteral("btnCancelSave"));
    QSizePolicy keepRoom = cancelSave->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    cancelSave->setSizePolicy(keepRoom);
    cancelSave->hide();
    if (auto* box = qobject_cast<QBoxLayout*>(window->savingPanel->layout())) box->addWidget(cancelSave, 0, Qt::AlignRight);
    auto wasOpening = std::make_shared<bool>(false);
    env.showSaving = [window, gauge, cancelSave, wasOpening](bool on) {
        gauge->setValue(0);
        window->lblSaving->setText(LangSavingWait);
        cancelSave->setText(LangMainCancel);
        cancelSave->setVisible(on);
        // The close waits while the save lets the cancel button be clicked.
        if (on) *wasOpening = window->project().Opening;
        window->project().Opening = on || *wasOpening;
        window->commands().refresh();
        window->savingPanel->setVisible(on);
        if (on) window->savingPanel->raise();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    env.saveProgress = [gauge](int position, int maximum) {
        gauge->setMaximum(std::max(1, maximum));
        gauge->setValue(std::min(position, maximum));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
}

void AddDocumentCommands(TfrmSorvel& window, CommandTable& table, DocumentPackage::DocumentCommands& documents) {
    auto* cancelSave = window.savingPanel->findChild<QPushButton*>(QStringLiteral("btnCancelSave"));
    if (!cancelSave) return;
    DocumentPackage::DocumentCommands* commands = &documents;
    table.add({QStringLiteral("cancelSaving"), {cancelSave}, [commands] { commands->cancelSave(); },
               [commands] { return commands->saving(); }});
}
