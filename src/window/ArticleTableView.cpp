/*
 * A table view for the article list that keeps its column widths and visual order in the
 * "articleViewStatus" settings map, builds its context menu from a CommandRegistry's actions and
 * handles keys itself. setModel gives the view's palette to an ArticleTableModel and resets the
 * widths to the defaults; resizeColumns then overrides them from the stored map, and saveColumns
 * writes them back. keyPressEvent tries keys in a fixed order: command keys trigger registry
 * actions, plain Up and Down move a single-row selection, the Menu key opens the menu, other
 * movement keys go to QTableView, and every remaining key is logged and dropped. Drag events pass
 * through ForeignDrops before and after the base handlers.
 */
#include "window/ArticleTableView.h"

#include "commands/CommandRegistry.h"
#include "platform/Settings.h"
#include "window/ArticleTableModel.h"
#include "window/ForeignDrops.h"
#include "window/WindowLog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QVariantList>
#include <QVariantMap>
#include <QtMath>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// The key under which saveColumns stores the column identifiers in visual order and resizeColumns
// reads them back.
const QString columnsEntry = QStringLiteral("columns");

// Width entries by logical column (the model's column order).
constexpr std::array<const char*, ArticleTableModel::ColumnCount> widthEntries{
    "MarkWidth",   "AuthorWidth", "TitleWidth", "JournalWidth",
    "VolumeWidth", "YearWidth",   "PagesWidth", "SubmitDateWidth"};

// The layout's widths, used until a stored state replaces them.
constexpr std::array<int, ArticleTableModel::ColumnCount> defaultWidths{26, 180, 400, 170,
                                                                        60, 56,  90,  116};

// Widths are restored in this order; "mark" keeps the layout's width.
constexpr std::array<int, 7> restoredColumns{
    ArticleTableModel::AuthorColumn,    ArticleTableModel::JournalColumn,
    ArticleTableModel::TitleColumn,     ArticleTableModel::VolumeColumn,
    ArticleTableModel::YearColumn,      ArticleTableModel::PagesColumn,
    ArticleTableModel::SubmitDateColumn};

} // namespace

ArticleTableView::ArticleTableView(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("ArticleView"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several articles can be selected (Shift, Ctrl, Ctrl+A); the marks and
    // Delete act on all of them, the other row actions on the row the user
    // selected last.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab moves the focus on instead of from cell to cell.
    setTabKeyNavigation(false);
    // Cells are never edited in place; Return runs the info command instead (see commandOfKey).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(false);
    setAlternatingRowColors(true);

    verticalHeader()->hide();
    // Rows keep the fixed height that setRowHeightForFontSize sets.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSortIndicatorShown(true);
    // Column -1 shows no indicator until a header click or showSortIndicator sets one.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // The rightmost column takes the room left, so the table has no blank
    // strip at its right edge.
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(20);
    // A header click changes the indicator, and this sorts the model. showSortIndicator blocks
    // this signal so it can show a sort without running it again.
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                if (model() != nullptr)
                    model()->sort(column, order);
            });

    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // With overwrite mode off, dropped data is inserted as new rows and does not replace the row
    // under the pointer.
    setDragDropOverwriteMode(false);
    setDropIndicatorShown(true);
    setDefaultDropAction(Qt::CopyAction);
}

ArticleTableView::~ArticleTableView() = default;

void ArticleTableView::setCommands(CommandRegistry* registry)
{
    commands = registry;
}

void ArticleTableView::setModel(QAbstractItemModel* model)
{
    // The base call comes first so the header already has the new model's column count when the
    // default widths are applied.
    QTableView::setModel(model);
    // The model gets the view's palette for its row colours; changeEvent passes it on again when
    // the theme changes.
    if (auto* articles = qobject_cast<ArticleTableModel*>(model))
        articles->setPalette(palette());
    // This replaces any restored layout, so resizeColumns has to run after setModel for stored
    // widths to show.
    applyDefaultWidths();
}

void ArticleTableView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // The rows' default colours follow the theme.
    if (event->type() == QEvent::PaletteChange) {
        if (auto* articles = qobject_cast<ArticleTableModel*>(model()))
            articles->setPalette(palette());
    }
}

void ArticleTableView::applyDefaultWidths()
{
    const int columns = horizontalHeader()->count();
    // Bounded by both the header and the defaults table: a column beyond the table keeps Qt's
    // width, and a missing column is skipped.
    for (int column = 0; column < columns && column < int(defaultWidths.size()); ++column)
        setColumnWidth(column, defaultWidths[column]);
}

void ArticleTableView::saveColumns()
{
    UserDefaults& defaults = UserDefaults::standard();
    // The existing map is read first so entries other than widths and order survive the write.
    QVariantMap status = Settings::articleViewStatus.read(defaults);
    const QHeaderView* header = horizontalHeader();
    // Widths are keyed by logical (model) column, so they follow a column wherever the user has
    // dragged it.
    for (int column = 0; column < int(widthEntries.size()) && column < header->count(); ++column)
        status.insert(QLatin1String(widthEntries[column]), double(columnWidth(column)));

    QVariantList order;
    // Position 0 is the leftmost on screen. logicalIndex maps each position to its model column,
    // so the list reads left to right as displayed.
    for (int visual = 0; visual < header->count(); ++visual)
        order.append(ArticleTableModel::columnIdentifier(header->logicalIndex(visual)));
    status.insert(columnsEntry, order);

    Settings::articleViewStatus.write(status, defaults);
    // Flushes the defaults to storage at once rather than waiting.
    defaults.synchronize();
}

void ArticleTableView::resizeColumns()
{
    // The raw stored object is read so that a missing or non-map entry can be detected and the
    // layout left unchanged.
    const QVariant stored = UserDefaults::standard().objectForKey(Settings::articleViewStatus.name);
    if (stored.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap status = stored.toMap();
    QHeaderView* header = horizontalHeader();
    // All ColumnCount columns are required, since restoredColumns and widthEntries index every one
    // of them.
    if (header->count() < ArticleTableModel::ColumnCount)
        return;

    for (int column : restoredColumns) {
        // A missing width reads as 0, which the column's minimum raises.
        const int width = qRound(status.value(QLatin1String(widthEntries[column])).toDouble());
        setColumnWidth(column,
                       qBound(header->minimumSectionSize(), width, header->maximumSectionSize()));
    }

    const QVariantList order = status.value(columnsEntry).toList();
    // Each stored identifier's section is moved to its position in turn, building the order from
    // the left. For example, ["author", "mark", …] first puts author at 0 and then mark at 1.
    // Unknown identifiers are skipped.
    for (int position = 0; position < order.size() && position < header->count(); ++position) {
        const int column = ArticleTableModel::columnOfIdentifier(order.at(position).toString());
        if (column >= 0)
            header->moveSection(header->visualIndex(column), position);
    }
}

QMenu* ArticleTableView::menuForEvent(QPoint viewportPos)
{
    // rowAt gives -1 below the last row, and menuForRow then returns null.
    return menuForRow(rowAt(viewportPos.y()));
}

QMenu* ArticleTableView::menuForRow(int row)
{
    if (model() == nullptr || commands == nullptr)
        return nullptr;
    const QString leftmost =
        ArticleTableModel::columnIdentifier(horizontalHeader()->logicalIndex(0));
    // When the user has dragged some other column to the left edge, no menu is offered.
    if (leftmost != u"mark" && leftmost != u"author")
        return nullptr;
    if (row < 0 || row >= model()->rowCount())
        return nullptr;
    // A right-click inside the selection keeps the selection and only moves the current index, so
    // selectedRow() reports this row while the mark commands still see every selected row.
    if (selectionModel()->isRowSelected(row))
        selectionModel()->setCurrentIndex(model()->index(row, horizontalHeader()->logicalIndex(0)),
                                          QItemSelectionModel::NoUpdate);
    else
        selectOnly(row);

    // Held in a unique_ptr until returned; the caller takes ownership and deletes it. The
    // registry's actions are only added to the menu.
    auto menu = std::make_unique<QMenu>(tr("context menu"));
    QMenu* marks = menu->addMenu(tr("Mark"));
    for (Command mark :
         {Command::MarkRead, Command::MarkImportant, Command::MarkQuestion, Command::RemoveMark})
        marks->addAction(commands->action(mark));
    menu->addAction(commands->action(Command::OpenInfo));
    menu->addAction(commands->action(Command::OpenFile));
    menu->addSeparator();
    menu->addAction(commands->action(Command::OpenPubmedSite));
    menu->addAction(commands->action(Command::OpenJournalSite));
    menu->addSeparator();
    menu->addAction(commands->action(Command::DeleteArticle));
    return menu.release();
}

void ArticleTableView::dragEnterEvent(QDragEnterEvent* event)
{
    // ForeignDrops decides first; when it declines, the base handler is skipped. keepCopy runs
    // after the base handler so the event ends with its drop action.
    if (!ForeignDrops::takeAsCopy(event))
        return;
    QTableView::dragEnterEvent(event);
    ForeignDrops::keepCopy(event);
}

void ArticleTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!ForeignDrops::takeAsCopy(event))
        return;
    QTableView::dragMoveEvent(event);
    ForeignDrops::keepCopy(event);
}

void ArticleTableView::dropEvent(QDropEvent* event)
{
    if (!ForeignDrops::takeAsCopy(event))
        return;
    QTableView::dropEvent(event);
    ForeignDrops::keepCopy(event);
}

void ArticleTableView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted in every case, so the event never reaches the parent widget.
    event->accept();
    // From the keyboard: at the current row, wherever the pointer is.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showMenuAtCurrentRow();
        return;
    }
    // The menu is deleted when exec has returned.
    const std::unique_ptr<QMenu> menu(menuForEvent(event->pos()));
    if (menu)
        menu->exec(event->globalPos());
}

void ArticleTableView::showMenuAtCurrentRow()
{
    if (model() == nullptr)
        return;
    // Falls back to selectedRow() when there is no current index.
    const int row = currentIndex().isValid() ? currentIndex().row() : selectedRow();
    if (row < 0)
        return;
    // The index is in the leftmost visual column, so the menu opens at the row's left edge.
    const QModelIndex index = model()->index(row, horizontalHeader()->logicalIndex(0));
    scrollTo(index);
    const std::unique_ptr<QMenu> menu(menuForRow(row));
    if (!menu)
        return;
    const QRect cell = visualRect(index);
    // The menu opens at the cell's bottom-left. qMax keeps it inside the viewport when horizontal
    // scrolling has moved the cell's left edge out of view.
    menu->exec(viewport()->mapToGlobal(QPoint(qMax(cell.left(), 0), cell.bottom())));
}

std::optional<Command> ArticleTableView::commandOfKey(const QKeyEvent* event) const
{
    // With Ctrl, Alt or Meta a key belongs to the window's commands: Ctrl+Q
    // quits, it does not mark.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Delete and Backspace only yield the command when a row is selected; the other keys yield
        // their command even with no selection.
        if (selectedRow() < 0)
            return std::nullopt;
        return Command::DeleteArticle;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Command::OpenInfo;
    case Qt::Key_I:
        return Command::MarkImportant;
    case Qt::Key_Q:
        return Command::MarkQuestion;
    case Qt::Key_R:
        return Command::MarkRead;
    case Qt::Key_U:
        return Command::RemoveMark;
    default:
        return std::nullopt;
    }
}

bool ArticleTableView::isMovementKey(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        // The platform's select-all shortcut (Ctrl+A) also counts as movement and goes to the
        // table.
        return event->matches(QKeySequence::SelectAll);
    }
}

QModelIndex ArticleTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and the last article, not along the row.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    // QTableView moves to the first or last row with Ctrl+Home or Ctrl+End. Without Ctrl, Home and
    // End stay in the current row.
    return QTableView::moveCursor(action, modifiers);
}

void ArticleTableView::keyPressEvent(QKeyEvent* event)
{
    // Every key is accepted, ignored ones too, so none reach the parent widgets.
    event->accept();
    // Read before any move, so Up and Down step from the selected row the user chose last.
    const int selected = selectedRow();
    // The keypad modifier is masked so the keypad's arrow keys count as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (const auto command = commandOfKey(event)) {
        if (commands)
            commands->action(*command)->trigger();
    } else if (plain && event->key() == Qt::Key_Up) {
        // Up on row 0 does nothing. A move replaces a multi-row selection with a single row.
        if (selected > 0)
            moveSelection(selected - 1);
    } else if (plain && event->key() == Qt::Key_Down) {
        // With 10 rows, Down on row 9 does nothing, and with no selection (-1) Down does nothing
        // too.
        if (selected >= 0 && model() != nullptr && selected < model()->rowCount() - 1)
            moveSelection(selected + 1);
    } else if (event->key() == Qt::Key_Menu) {
        showMenuAtCurrentRow();
    } else if (isMovementKey(event)) {
        // The table's own moves: Shift extends the selection, Ctrl+A takes
        // every row.
        const int before = currentIndex().row();
        QTableView::keyPressEvent(event);
        // The drawer signal fires only when the current row changed, so a move that stays on the
        // same row emits nothing.
        if (currentIndex().row() != before)
            Q_EMIT openDrawerRequested();
    } else {
        const QString text = event->text();
        // Logs the key code, the first character's code and the text length to help diagnose keys
        // that do nothing.
        qCDebug(lcWindow).nospace()
            << "article table ignores key: code " << (text.isEmpty() ? 0 : text.at(0).unicode())
            << " key " << event->key() << " characters " << text.size() << " first "
            << (text.isEmpty() ? QString() : text.left(1));
    }
}

int ArticleTableView::selectedRow() const
{
    if (selectionModel() == nullptr)
        return -1;
    const QModelIndex current = selectionModel()->currentIndex();
    // The current row is preferred only while it is still selected; otherwise the first row the
    // selection model lists is used.
    if (current.isValid() && selectionModel()->isRowSelected(current.row()))
        return current.row();
    // selectedRows holds only rows whose every column is selected, which SelectRows behaviour
    // ensures.
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QList<int> ArticleTableView::selectedRows() const
{
    QList<int> rows;
    if (selectionModel() == nullptr)
        return rows;
    const QModelIndexList indexes = selectionModel()->selectedRows();
    rows.reserve(indexes.size());
    for (const QModelIndex& index : indexes)
        rows.append(index.row());
    // Sorted because the selection model lists rows in the order they were selected.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ArticleTableView::selectOnly(int row)
{
    if (selectionModel() == nullptr)
        return;
    // Moves the current index and replaces the selection with the whole row in a single call.
    selectionModel()->setCurrentIndex(model()->index(row, horizontalHeader()->logicalIndex(0)),
                                      QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Rows);
}

void ArticleTableView::moveSelection(int row)
{
    selectOnly(row);
    // Scrolls the new row into view before the drawer is asked to show it.
    scrollTo(model()->index(row, horizontalHeader()->logicalIndex(0)));
    Q_EMIT openDrawerRequested();
}

void ArticleTableView::setRowHeightForFontSize(double points)
{
    // For example, 12 points at 96 dpi gives (12 + 6) × 96 / 72 = 24 pixels, rounded up.
    const int pixels = qCeil((points + 6.0) * logicalDpiY() / 72.0);
    // A minimum of 1 lets the header's own minimum section size never raise the chosen height.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(pixels);
}

void ArticleTableView::showSortIndicator(int column, Qt::SortOrder order)
{
    // Blocks sortIndicatorChanged so the sorting lambda connected in the constructor does not sort
    // again.
    const QSignalBlocker blocker(horizontalHeader());
    horizontalHeader()->setSortIndicator(column, order);
    // Repaints the header so the new indicator shows even though the header's signals are blocked.
    horizontalHeader()->viewport()->update();
}
