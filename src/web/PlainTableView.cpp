/*
 * A row-selecting, read-only table view with its own key, context-menu and drop handling. Drops
 * are decided by two callbacks: dragMoveEvent asks the check at each pointer position, and
 * dropEvent asks the check again before handing the data to the taker. Without handlers set, drag
 * events go to QTableView unchanged.
 */
#include "web/PlainTableView.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

PlainTableView::PlainTableView(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(true);
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // Sort index -1: no column shows as sorted at the start.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void PlainTableView::setContextActions(const QList<QAction*>& actions)
{
    contextActions = actions;
}

void PlainTableView::setDropHandlers(DropCheck validate, DropTake accept)
{
    validateDrop = std::move(validate);
    acceptDrop = std::move(accept);
    setAcceptDrops(true);
    // Drags over the table arrive at its viewport, so the viewport must accept drops too.
    viewport()->setAcceptDrops(true);
}

std::pair<int, bool> PlainTableView::dropTarget(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return {-1, false};
    // Within a few pixels of a row's top or bottom edge the pointer is
    // between two rows, not on one.
    const QRect rect = visualRect(index);
    // The edge band is a sixth of the row's height, kept between 2 and 6 pixels. A 30-pixel row
    // gives 5, so only its middle 20 pixels count as on the row.
    const int margin = std::clamp(rect.height() / 6, 2, 6);
    const bool on = position.y() >= rect.top() + margin && position.y() <= rect.bottom() - margin;
    return {index.row(), on};
}

bool PlainTableView::dropAllowed(QDropEvent* event) const
{
    const auto [row, on] = dropTarget(event->position().toPoint());
    // False without a check, so no drop is allowed then.
    return validateDrop && validateDrop(event->mimeData(), row, on);
}

void PlainTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!validateDrop) {
        QTableView::dragEnterEvent(event);
        return;
    }
    // Where the pointer is is judged while it moves.
    event->setAccepted(event->mimeData() != nullptr);
}

void PlainTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!validateDrop) {
        QTableView::dragMoveEvent(event);
        return;
    }
    if (dropAllowed(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PlainTableView::dropEvent(QDropEvent* event)
{
    if (!validateDrop) {
        QTableView::dropEvent(event);
        return;
    }
    const int row = dropTarget(event->position().toPoint()).first;
    // The taker is called only when the check also passes at the drop point; if either refuses,
    // the drop is ignored.
    if (dropAllowed(event) && acceptDrop && acceptDrop(event->mimeData(), row)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PlainTableView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        event->modifiers() == Qt::NoModifier) {
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        const int next = event->key() == Qt::Key_Up ? row - 1 : row + 1;
        // Up on the first row and Down on the last (or with nothing
        // selected) do nothing.
        if (row >= 0 && next >= 0 && model() && next < model()->rowCount()) {
            selectRow(next);
            scrollTo(model()->index(next, 0));
        }
        // Accepted even when nothing moved, so Up and Down never reach the parent widget.
        event->accept();
        return;
    }
    // Every other key, and Up or Down with a modifier, is ignored and so passes to the parent.
    event->ignore();
}

QMenu* PlainTableView::contextMenuAt(const QPoint& position)
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || contextActions.isEmpty())
        return nullptr;
    // The row is selected as soon as the menu is made, even when the caller never shows it.
    selectRow(index.row());
    auto* menu = new QMenu(QStringLiteral("context menu"), this);
    menu->addActions(contextActions);
    return menu;
}

void PlainTableView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = contextMenuAt(event->pos());
    if (menu == nullptr)
        return;
    // The menu is a child of the view; it is deleted on closing only when shown from here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
