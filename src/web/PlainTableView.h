#pragma once

#include <QList>
#include <QTableView>

#include <functional>

class QAction;
class QMimeData;

// The two tables of the PubMed search view. Up and Down move the selection
// one row (and scroll to it); every other key is left alone. A right click
// on a row selects that row alone and shows the context actions; a right
// click below the last row shows nothing and keeps the selection.
// With drop handlers set, outside data may be dropped on a row: the view
// tells the handlers the row under the pointer and whether the pointer is
// on it or on the border between two rows.
class PlainTableView final : public QTableView
{
    Q_OBJECT

public:
    explicit PlainTableView(QWidget* parent = nullptr);

    // Whether the data may be dropped at `row` (-1: below the last row).
    using DropCheck = std::function<bool(const QMimeData* data, int row, bool onRow)>;
    // Takes the dropped data; true when it was accepted.
    using DropTake = std::function<bool(const QMimeData* data, int row)>;

    void setContextActions(const QList<QAction*>& actions);
    void setDropHandlers(DropCheck validate, DropTake accept);
    // The menu a right click at `position` (viewport coordinates) shows,
    // made and filled; none where no row is. Selects the row.
    QMenu* contextMenuAt(const QPoint& position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Row and on-row of a viewport position, for the drop handlers.
    std::pair<int, bool> dropTarget(const QPoint& position) const;
    bool dropAllowed(QDropEvent* event) const;

    QList<QAction*> contextActions;
    DropCheck validateDrop;
    DropTake acceptDrop;
};
