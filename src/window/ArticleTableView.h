#pragma once

#include "commands/Command.h"

#include <QPoint>
#include <QPointer>
#include <QTableView>

#include <optional>

class CommandRegistry;
class QMenu;

// The article table: a table view that keeps its column widths and order
// across runs ("articleViewStatus"), builds its own context menu from the
// program's commands and handles its own keys: the letters r, i, q and u
// (without Ctrl, Alt or Meta), Return, Delete and Backspace give the
// article commands; the arrows, Home, End, Page Up and Page Down move
// (with Shift they extend the selection), Ctrl+A selects every row, Tab
// moves the focus on and the Menu key opens the context menu at the current
// row. Every other key is ignored (no type-to-select). Its model is the
// article list (ArticleTableModel).
class ArticleTableView final : public QTableView
{
    Q_OBJECT

public:
    explicit ArticleTableView(QWidget* parent = nullptr);
    ~ArticleTableView() override;

    void setModel(QAbstractItemModel* model) override;
    // The commands the context menu shows and the keys give; without them
    // there is no context menu and the command keys do nothing.
    void setCommands(CommandRegistry* commands);

    // Writes the widths (as floats) and the display order of the columns
    // under "articleViewStatus", keeping other entries, and synchronises.
    void saveColumns();
    // Applies a stored "articleViewStatus"; without one the layout stays.
    void resizeColumns();

    // The context menu for a click at `viewportPos`, or null. The rule: the
    // leftmost column is "mark" or "author" and the click hits a row, which
    // becomes the only selection unless it is selected already (so that a
    // command of the menu acts on every selected row). The caller owns the
    // menu.
    QMenu* menuForEvent(QPoint viewportPos);

    // Every row gets the same height: the article font's size plus 6 points.
    void setRowHeightForFontSize(double points);
    // The primary sort key as the header's indicator, without sorting again.
    void showSortIndicator(int column, Qt::SortOrder order);

    // The selected row the user chose last (the current row when it is
    // selected), or -1.
    int selectedRow() const;
    // Every selected row, ascending.
    QList<int> selectedRows() const;

Q_SIGNALS:
    // The selection moved by key: the drawer is to show the new row.
    void openDrawerRequested();

protected:
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Files from a file manager are taken as a copy, never as a move.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void applyDefaultWidths();
    void selectOnly(int row);
    void moveSelection(int row);
    // The key's command, when it is one of the table's command keys.
    std::optional<Command> commandOfKey(const QKeyEvent* event) const;
    static bool isMovementKey(const QKeyEvent* event);
    // The menu for `row`, which the selection then holds; null by the rule
    // of menuForEvent().
    QMenu* menuForRow(int row);
    void showMenuAtCurrentRow();

    QPointer<CommandRegistry> commands;
};
