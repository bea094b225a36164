/*
 * Implements the source list's behaviour over its model. A private delegate sizes rows to
 * rowHeightPx and ends a rename on Return. setModel ties the model's reset and the selection
 * changes to lastSelectedRow, so a reload restores the selected row or falls back to row 0. Keys,
 * clicks and context menus all select through setCurrentRow, which never opens a row.
 * openSourceRequested is emitted only by moveSelection, a left-button release inside the viewport,
 * and a reset that lost the selected row. Drag events first refuse row drags from other views and
 * drops ForeignDrops will not take as copies, then hand the rest to QListView.
 */
#include "SourceTableView.h"

#include "ForeignDrops.h"
#include "SourceListModel.h"

#include "commands/CommandRegistry.h"
#include "library/MimeTypes.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyledItemDelegate>

// Draws the rows at the list's row height, and ends a rename on Return
// without going on to the next row, the list keeping the keyboard.
class SourceTableView::Delegate final : public QStyledItemDelegate
{
public:
    explicit Delegate(SourceTableView* view) : QStyledItemDelegate(view), view(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A height of 0 leaves the style's own row height, taken from the base size hint
        // unchanged.
        if (view->rowHeight() > 0)
            size.setHeight(view->rowHeight());
        return size;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        // Committing before closing sends the new name through the model's setData. NoHint closes
        // the editor without moving to another row. Giving focus back to the list makes its keys
        // (F2, Delete, arrows) work at once.
        if (editor != nullptr && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                view->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    SourceTableView* view;
};

SourceTableView::SourceTableView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("SourceView"));
    setItemDelegate(new Delegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double-click is the only mouse way to rename; F2 comes from the command action added in
    // setCommands.
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    setUniformItemSizes(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // With overwrite mode off, a drop can land between rows as well as onto a row, and the model
    // receives both kinds of position.
    setDragDropOverwriteMode(false);
    setDefaultDropAction(Qt::CopyAction);
}

SourceTableView::~SourceTableView() = default;

void SourceTableView::setCommands(CommandRegistry* registry)
{
    commands = registry;
    // Calling setCommands again replaces the previous menu instead of leaving it as a second child
    // of the view.
    delete contextMenu;
    contextMenu = new QMenu(QStringLiteral("context menu"), this);
    contextMenu->addAction(registry->action(Command::FavoriteInfo));
    contextMenu->addSeparator();
    contextMenu->addAction(registry->action(Command::RenameFavorite));
    contextMenu->addAction(registry->action(Command::DeleteFavorite));
    // Its key (F2) works while the list has the focus.
    addAction(registry->action(Command::RenameFavorite));
}

void SourceTableView::setModel(QAbstractItemModel* newModel)
{
    // Disconnecting the old model stops a model no longer shown from moving this view's selection
    // on its reset.
    if (model() != nullptr)
        disconnect(model(), nullptr, this, nullptr);
    QListView::setModel(newModel);
    if (newModel == nullptr)
        return;
    // A reload keeps the selected row, as long as it still exists; when it
    // is gone (a deleted list), the library is selected and shown instead.
    // The model has changed before it says so: the row comes from the last
    // selection, not from the model.
    connect(newModel, &QAbstractItemModel::modelReset, this, [this] {
        // For example, with 5 rows and row 4 selected, deleting that list leaves 4 rows; 4 >= 4,
        // so row 0 is selected and shown.
        const bool gone = lastSelectedRow >= count();
        setCurrentRow(gone ? 0 : lastSelectedRow);
        if (gone)
            Q_EMIT openSourceRequested();
    });
    // This is connected after QListView::setModel, because setting a model replaces the selection
    // model.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SourceTableView::followSelection);
}

void SourceTableView::followSelection()
{
    if (selectionModel()->hasSelection()) {
        lastSelectedRow = currentRow();
        return;
    }
    // Without a selected row the search field and Delete would do nothing.
    // A click that emptied it (Ctrl on the selected row) shows the library
    // as it is released.
    if (count() > 0)
        setCurrentRow(0);
}

int SourceTableView::currentRow() const
{
    if (selectionModel() == nullptr)
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Under SingleSelection at most one row is selected, so the first selected row is the current
    // one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SourceTableView::setCurrentRow(int row)
{
    if (model() == nullptr || selectionModel() == nullptr)
        return;
    QModelIndex index = model()->index(row, 0, rootIndex());
    // An out-of-range row such as -1 or count() falls back to row 0. An empty model leaves no
    // valid index, and the selection is cleared.
    if (!index.isValid())
        index = model()->index(0, 0, rootIndex());
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
}

int SourceTableView::count() const
{
    return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

void SourceTableView::setRowHeight(int height)
{
    // A negative height is clamped to 0. Items are laid out again because uniform item sizes hold
    // the row size the delegate reported earlier.
    rowHeightPx = qMax(0, height);
    doItemsLayout();
    viewport()->update();
}

void SourceTableView::updateView()
{
    const auto* sources = qobject_cast<const SourceListModel*>(model());
    const QFont rowFont = sources != nullptr ? sources->sourceFont() : font();
    // The text's real height, and 6 points of room at this screen's DPI.
    const int room = qRound(6.0 * logicalDpiY() / 72.0);
    setRowHeight(QFontMetrics(rowFont, this).height() + room);
}

void SourceTableView::moveSelection(int row)
{
    setCurrentRow(row);
    scrollTo(model()->index(row, 0, rootIndex()));
    Q_EMIT openSourceRequested();
}

void SourceTableView::keyPressEvent(QKeyEvent* event)
{
    // Every key is accepted and none reaches QListView, so its keyboard search and key-started
    // editing never run.
    event->accept();
    const int row = currentRow();
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Rows 0 and 1 are never deleted. commands is a QPointer, so it reads as null once the
        // registry is destroyed.
        if (row >= SourceListModel::startRowOfFavorite && commands)
            commands->action(Command::DeleteFavorite)->trigger();
        break;
    case Qt::Key_Up:
        if (row > 0)
            moveSelection(row - 1);
        break;
    case Qt::Key_Down:
        // An empty list has row -1 and does nothing; the last row cannot move further down.
        if (row >= 0 && row < count() - 1)
            moveSelection(row + 1);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const CursorAction move = event->key() == Qt::Key_Home     ? MoveHome
                                  : event->key() == Qt::Key_End    ? MoveEnd
                                  : event->key() == Qt::Key_PageUp ? MovePageUp
                                                                   : MovePageDown;
        // moveCursor computes the target from the view's geometry; Page Down, for example, gives
        // the row about one page lower, within the list.
        const QModelIndex target = moveCursor(move, event->modifiers());
        // A move that stays on the same row, such as Home on row 0, does not reopen it.
        if (target.isValid() && target.row() != row)
            moveSelection(target.row());
        break;
    }
    case Qt::Key_Menu:
        showMenuAtCurrentRow();
        break;
    default:
        // No type-to-select, no editing by key but F2 (a command).
        break;
    }
}

void SourceTableView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler runs first, so the click's selection is in place before the row is opened.
    // A release outside the viewport opens nothing.
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton &&
        viewport()->rect().contains(event->position().toPoint()))
        Q_EMIT openSourceRequested();
}

QMenu* SourceTableView::menuForEvent(QPoint viewportPos)
{
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid())
        return nullptr;
    // A right-click selects its row even on rows 0 and 1, which get no menu.
    setCurrentRow(index.row());
    return index.row() >= SourceListModel::startRowOfFavorite ? contextMenu : nullptr;
}

void SourceTableView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // From the keyboard: at the selected row, wherever the pointer is.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showMenuAtCurrentRow();
        return;
    }
    if (QMenu* menu = menuForEvent(event->pos()))
        menu->exec(event->globalPos());
}

void SourceTableView::showMenuAtCurrentRow()
{
    const int row = currentRow();
    // This also returns when nothing is selected (row -1).
    if (row < SourceListModel::startRowOfFavorite || contextMenu == nullptr)
        return;
    const QModelIndex index = model()->index(row, 0, rootIndex());
    scrollTo(index);
    const QRect rect = visualRect(index);
    // The menu opens at the row's bottom-left corner, as keyboard use gives no pointer position.
    contextMenu->exec(viewport()->mapToGlobal(QPoint(rect.left(), rect.bottom())));
}

bool SourceTableView::isForeignRowDrag(const QDropEvent* event) const
{
    // Drags started by this view pass, so the favorites lists can still be reordered.
    return event->source() != this && event->mimeData() != nullptr &&
           event->mimeData()->hasFormat(MimeTypes::originalRow);
}

void SourceTableView::dragEnterEvent(QDragEnterEvent* event)
{
    // A refused drag is ignored before the base handler sees it, so no drop indicator is shown.
    if (isForeignRowDrag(event) || !ForeignDrops::takeAsCopy(event)) {
        event->ignore();
        return;
    }
    QListView::dragEnterEvent(event);
    // keepCopy runs after the base handler because the base sets the event's drop action itself.
    ForeignDrops::keepCopy(event);
}

void SourceTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (isForeignRowDrag(event) || !ForeignDrops::takeAsCopy(event)) {
        event->ignore();
        return;
    }
    QListView::dragMoveEvent(event);
    ForeignDrops::keepCopy(event);
}

void SourceTableView::dropEvent(QDropEvent* event)
{
    if (isForeignRowDrag(event) || !ForeignDrops::takeAsCopy(event)) {
        event->ignore();
        return;
    }
    // The base handler passes the drop to the model's dropMimeData, which reorders lists or adds
    // articles.
    QListView::dropEvent(event);
    ForeignDrops::keepCopy(event);
}
