#pragma once

#include <QList>
#include <QTableView>

class QAction;

// The two tables of the PubMed search view. Up and Down move the selection
// one row (and scroll to it); every other key is left alone. A right click
// on a row selects that row alone and shows the context actions; a right
// click below the last row shows nothing and keeps the selection.
class PlainTableView final : public QTableView
{
    Q_OBJECT

public:
    explicit PlainTableView(QWidget* parent = nullptr);

    void setContextActions(const QList<QAction*>& actions);
    // The menu a right click at `position` (viewport coordinates) shows,
    // made and filled; none where no row is. Selects the row.
    QMenu* contextMenuAt(const QPoint& position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QList<QAction*> contextActions;
};
