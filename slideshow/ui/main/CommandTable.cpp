/*
 * Keeps one row per command, connects its menu items and buttons to a guard that checks the row's
 * rule before running it, and sets every trigger's enabled state from those rules in refresh.
 */
#include "slideshow/ui/main/CommandTable.h"

#include <QAbstractButton>
#include <QAction>

void CommandTable::add(Command command) {
    // The row is captured by index, not by reference: rows_ is a vector whose later push_backs may
    // move it. The index is the one this command gets below.
    const size_t row = rows_.size();
    for (QObject* t : command.triggers) {
        if (!t) continue;
        // Only empty names are replaced; a name already set is kept.
        if (t->objectName().isEmpty()) t->setObjectName(command.name);
        // A trigger runs the row's current rule first: a stale enabled state
        // (a popup opened before the last refresh) cannot start a command
        // that is not allowed now.
        const auto fire = [this, row] {
            const Command& c = rows_[row];
            if (c.enabled && !c.enabled()) {
                if (c.refused) c.refused();
                refresh();
                return;
            }
            c.run();
        };
        // A trigger that is neither a QAction nor a button gets no connection, but it stays in the
        // row's list.
        if (auto* action = qobject_cast<QAction*>(t))
            connect(action, &QAction::triggered, this, fire);
        else if (auto* button = qobject_cast<QAbstractButton*>(t))
            connect(button, &QAbstractButton::clicked, this, fire);
    }
    // Null triggers are dropped only after the loop has skipped them, so refresh, owns and
    // triggersOf never see them.
    command.triggers.removeAll(nullptr);
    rows_.push_back(std::move(command));
}

void CommandTable::refresh() {
    for (const Command& c : rows_) {
        // A row without a rule counts as enabled.
        const bool on = !c.enabled || c.enabled();
        for (QObject* t : c.triggers) {
            if (auto* action = qobject_cast<QAction*>(t))
                action->setEnabled(on);
            else if (auto* button = qobject_cast<QAbstractButton*>(t))
                button->setEnabled(on);
        }
    }
}

const CommandTable::Command* CommandTable::find(const QString& name) const {
    // Linear search; with duplicate names the first row added wins.
    for (const Command& c : rows_)
        if (c.name == name) return &c;
    return nullptr;
}

bool CommandTable::owns(const QObject* trigger) const {
    for (const Command& c : rows_)
        if (c.triggers.contains(const_cast<QObject*>(trigger))) return true;
    return false;
}

bool CommandTable::isEnabled(const QString& name) const {
    const Command* c = find(name);
    return c && (!c->enabled || c->enabled());
}

bool CommandTable::trigger(const QString& name) {
    const Command* c = find(name);
    // Unlike a fired trigger, a refusal here neither calls refused nor refreshes; it only returns
    // false.
    if (!c || (c->enabled && !c->enabled())) return false;
    c->run();
    return true;
}

QStringList CommandTable::names() const {
    QStringList out;
    for (const Command& c : rows_) out << c.name;
    return out;
}

QList<QObject*> CommandTable::triggersOf(const QString& name) const {
    const Command* c = find(name);
    return c ? c->triggers : QList<QObject*>();
}
