#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The main window's commands, one row each: a name, the menu items, buttons
// and popup twins that trigger it, what it runs and when it is usable. The
// table connects the triggers itself, so a trigger without a row is a trigger
// that does nothing, and the enabling of every trigger is decided in one
// place, again whenever the window's state changes (refresh()).
class CommandTable : public QObject {
    Q_OBJECT
public:
    struct Command {
        QString name;
        QList<QObject*> triggers;  // QAction or QAbstractButton
        std::function<void()> run;
        std::function<bool()> enabled;  // null: always
        // A trigger that fired while the rule said no (the state changed
        // since the last refresh): undoes what the trigger did by itself,
        // such as a check mark. May be null.
        std::function<void()> refused = {};
    };

    explicit CommandTable(QObject* parent = nullptr) : QObject(parent) {}

    // Connects the row's triggers to its handler. A trigger without an object
    // name takes the row's name, so tests and style sheets can find it.
    void add(Command command);
    // Sets every trigger's enabled state from its row's rule.
    void refresh();

    bool contains(const QString& name) const { return find(name) != nullptr; }
    bool owns(const QObject* trigger) const;
    bool isEnabled(const QString& name) const;
    // Runs the row as its triggers would: nothing when its rule says no.
    bool trigger(const QString& name);
    QStringList names() const;
    QList<QObject*> triggersOf(const QString& name) const;

private:
    const Command* find(const QString& name) const;
    std::vector<Command> rows_;
};
