#pragma once

#include <QListView>
#include <QPointer>

class CommandRegistry;
class QMenu;

// The source list on the left of the main window. Over a SourceListModel it
// adds what the list does for the user: the keys (Delete and Backspace
// delete a favorites list; Up, Down, Home, End, Page Up and Page Down move
// and show the row; F2 renames; the Menu key opens the context menu at the
// selected row), the context menu of a favorites list, ending a rename with
// Return, and opening a row only when the user chose it.
//
// Selecting a row by program (setCurrentRow) never opens it; a mouse click
// or a moving key does, through openSourceRequested, and so does a reload
// that took the selected row away (the library is shown then). The list
// never stays without a selected row: the library row takes its place.
class SourceTableView final : public QListView
{
    Q_OBJECT

public:
    explicit SourceTableView(QWidget* parent = nullptr);
    ~SourceTableView() override;

    void setModel(QAbstractItemModel* model) override;
    // The commands of the context menu and the keys; F2 (renaming) works
    // while the list has the focus. Without them there is no context menu.
    void setCommands(CommandRegistry* commands);

    // The selected row, or -1 when none is (only while the list is empty:
    // a list with rows always has one selected, the library by default).
    int currentRow() const;
    // Selects `row` (the library row when out of range) without opening it.
    void setCurrentRow(int row);
    int count() const;
    // True while a row's name is being edited.
    bool isEditing() const { return state() == EditingState; }

    // 0: the style's own height.
    void setRowHeight(int height);
    int rowHeight() const { return rowHeightPx; }
    // Row height from the rows' font ("fontType" at "fontSize", as the
    // model has read it): its line height plus 6 points; lays the rows out
    // again.
    void updateView();

    // Selects the row under `viewportPos` (not opening it) and returns the
    // menu for it: none for rows 0 and 1 or below the last row. The menu
    // belongs to the view.
    QMenu* menuForEvent(QPoint viewportPos);

Q_SIGNALS:
    // The user chose the selected row (click, a moving key): show it.
    void openSourceRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Delegate;

    void moveSelection(int row);
    // Remembers the selected row; an emptied selection falls back to the
    // library row.
    void followSelection();
    // The menu of the selected row, below it.
    void showMenuAtCurrentRow();
    // A reordering drag offered by another view is never taken.
    bool isForeignRowDrag(const QDropEvent* event) const;

    int rowHeightPx = 0;
    int lastSelectedRow = -1;
    QMenu* contextMenu = nullptr;
    QPointer<CommandRegistry> commands;
};
