/*
 * Presents the subscription list as a flat three-column table, reading each cell straight from the
 * JournalSubscriptions it refers to and does not own. Nothing is cached, so every change to that
 * list must reach views through reload, setSubscribed or sort. setFont and the check icon only
 * change how cells look.
 */
#include "web/JournalTableModel.h"

#include "web/JournalSubscriptions.h"

JournalTableModel::JournalTableModel(JournalSubscriptions& list, QObject* parent)
    : QAbstractTableModel(parent), subscriptions(list)
{
}

void JournalTableModel::setFont(const QFont& newFont)
{
    font = newFont;
    // Skipped for an empty list, where index(-1, ...) would be an invalid bottom-right corner.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::FontRole});
}

void JournalTableModel::reload()
{
    // Nothing happens between the two calls: the list has already changed, and the reset makes
    // views ask again for everything.
    beginResetModel();
    endResetModel();
}

void JournalTableModel::setSubscribed(int row, bool subscribed)
{
    // Only a row the list accepted is redrawn; the file is not written here.
    if (subscriptions.setSubscribed(row, subscribed))
        Q_EMIT dataChanged(index(row, Subscribed), index(row, Subscribed));
}

int JournalTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : subscriptions.size();
}

int JournalTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JournalTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const JournalSubscriptions::Entry& entry = subscriptions.entries().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == Journal)
            return entry.journal;
        if (index.column() == LastCheckDate)
            return JournalSubscriptions::shownDate(entry.lastCheckDate);
        // The flag column has no text: it shows the icon only for a subscribed journal, and its
        // accessible text covers both states.
        return QString();
    case Qt::DecorationRole:
        if (index.column() == Subscribed && entry.isSubscribed())
            return checkIcon;
        return {};
    case Qt::AccessibleTextRole:
        if (index.column() == Subscribed)
            return entry.isSubscribed() ? tr("subscribed") : tr("not subscribed");
        return {};
    case Qt::FontRole:
        return font;
    default:
        return {};
    }
}

QVariant JournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Subscribed:
        return QString();
    case Journal:
        return tr("Journal");
    case LastCheckDate:
        return tr("Last Check");
    default:
        return {};
    }
}

void JournalTableModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the three, such as -1, changes nothing.
    if (column < 0 || column >= ColumnCount)
        return;
    // The list itself is ordered, as the combo box and the file follow it.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the current one, are remembered by journal name before sorting
    // and pointed at that journal's new row afterwards, in the same column.
    const QModelIndexList before = persistentIndexList();
    QStringList journalsBefore;
    for (const QModelIndex& index : before)
        journalsBefore.append(subscriptions.entries().at(index.row()).journal);
    subscriptions.sort(column, order == Qt::AscendingOrder);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        int row = 0;
        while (subscriptions.entries().at(row).journal != journalsBefore[i])
            ++row;
        after.append(index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
