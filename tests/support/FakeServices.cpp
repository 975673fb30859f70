/*
 * Implements the prompt and file-dialog fakes: each call is recorded with its arguments, then
 * answered from queues the test fills. services() hands out pointers to the set's own members, so
 * the set must outlive any Services taken from it.
 */
#include "tests/support/FakeServices.h"

namespace testing_support {

namespace {
template <class T>
T takeFront(std::deque<T>& queue) {
    // An empty queue gives a default-constructed value, an empty string or list, which callers
    // receive as a cancelled dialog.
    if (queue.empty()) return T();
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}
}  // namespace

Prompts::Answer FakePrompts::show(const QString& text, Icon icon, Buttons buttons) {
    shown.push_back({text, icon, buttons});
    // onShow sees the record before an answer is picked, so it can check what holds while the box
    // is open.
    if (onShow) onShow(shown.back());
    if (!answers.empty()) {
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    if (defaultAnswer) return *defaultAnswer;
    // Queued answers come first, then defaultAnswer; otherwise Ok for an Ok-only box and Yes for
    // any other button set.
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
}

QStringList FakePrompts::texts() const {
    QStringList out;
    for (const Shown& s : shown) out.append(s.text);
    return out;
}

QStringList FakeFileDialogs::openFiles(const QString& title, const QString& folder, const QString& filter) {
    calls.push_back({Call::OpenFiles, title, folder, filter, QString()});
    return takeFront(openFilesResults);
}

QString FakeFileDialogs::openFile(const QString& title, const QString& folder, const QString& filter) {
    calls.push_back({Call::OpenFile, title, folder, filter, QString()});
    return takeFront(openFileResults);
}

QString FakeFileDialogs::saveFile(const QString& title, const QString& suggestedPath, const QString& filter) {
    calls.push_back({Call::SaveFile, title, suggestedPath, filter, QString()});
    return takeFront(saveFileResults);
}

QString FakeFileDialogs::chooseFolder(const QString& title, const QString& folder) {
    calls.push_back({Call::ChooseFolder, title, folder, QString(), QString()});
    return takeFront(folderResults);
}

QString FakeFileDialogs::openFileWithFilter(const QString& title, const QString& folder, const QString& filter,
                                            QString& selectedFilter) {
    // Records the filter as passed in, before a queued result replaces it; with none queued the
    // caller's filter stays. Logged as OpenFile, sharing that dialog's result queue.
    calls.push_back({Call::OpenFile, title, folder, filter, selectedFilter});
    if (!selectedFilterResults.empty()) selectedFilter = takeFront(selectedFilterResults);
    return takeFront(openFileResults);
}

QString FakeFileDialogs::saveFileWithFilter(const QString& title, const QString& suggestedPath,
                                            const QString& filter, QString& selectedFilter) {
    // Logged as SaveFile and shares saveFileResults, with the same filter handling as above.
    calls.push_back({Call::SaveFile, title, suggestedPath, filter, selectedFilter});
    if (!selectedFilterResults.empty()) selectedFilter = takeFront(selectedFilterResults);
    return takeFront(saveFileResults);
}

Services FakeServiceSet::services() {
    Services s;
    s.prompts = &prompts;
    s.fileDialogs = &fileDialogs;
    s.opener = &opener;
    s.launcher = &launcher;
    s.power = &power;
    s.clock = &clock;
    s.screen = &screen;
    s.fonts = &fonts;
    s.web = &web;
    return s;
}

}  // namespace testing_support
