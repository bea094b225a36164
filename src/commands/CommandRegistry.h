#pragma once

#include "commands/Command.h"

#include <QHash>
#include <QList>
#include <QObject>

class QAction;

// The one table of the program's commands. Each command is made here once,
// as a QAction with its text, its keys and the scope its keys work in; the
// menu bar and the context menus show these very objects, and the
// controllers connect to their triggered() signal. A command added later
// gets its row in the table and, through menuBarItems(), its place in the
// menu bar.
class CommandRegistry final : public QObject
{
    Q_OBJECT

public:
    explicit CommandRegistry(QObject* parent = nullptr);
    ~CommandRegistry() override;

    QAction* action(Command command) const;
    // Every command, in the order of the table.
    const QList<Command>& commands() const { return order; }
    CommandScope scope(Command command) const;
    MenuBarMenu menu(Command command) const;

    // The actions of one menu of the menu bar, in order; a null entry
    // stands for a separator.
    QList<QAction*> menuBarItems(MenuBarMenu menu) const;

    // True when keys of the two scopes can be live at the same moment:
    // a window-wide key and any other, or two keys of the same view.
    static bool overlap(CommandScope a, CommandScope b);

private:
    struct Entry
    {
        QAction* action = nullptr;
        CommandScope scope = CommandScope::Window;
        MenuBarMenu menu = MenuBarMenu::None;
        bool separatorBefore = false;
    };
    QList<Command> order;
    QHash<Command, Entry> entries;
};
