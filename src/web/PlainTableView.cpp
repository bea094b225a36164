#include "web/PlainTableView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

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
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void PlainTableView::setContextActions(const QList<QAction*>& actions)
{
    contextActions = actions;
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
        event->accept();
        return;
    }
    event->ignore();
}

QMenu* PlainTableView::contextMenuAt(const QPoint& position)
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || contextActions.isEmpty())
        return nullptr;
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
