/*
 * A list model of citation styles with one row per style, showing and editing its name. load()
 * fills it from the style file in the preference directory, and falls back to the default style
 * when that file is absent, unreadable or empty. save() writes the list back through StoredFiles.
 * remove() saves at once, while add(), rename() and setFormat() change memory only until save().
 */
#include "citation/FormatStyleModel.h"

#include "citation/FormatStyleFile.h"
#include "library/StoredFiles.h"

#include <QFileInfo>

namespace {

const StoredFiles::Part stylesPart{QStringLiteral("style file"),
                                   QStringLiteral("the default citation style")};

} // namespace

QString FormatStyleModel::fileName()
{
    return QStringLiteral("formatStyle.dat");
}

FormatStyleModel::FormatStyleModel(QObject* parent) : QAbstractListModel(parent)
{
    // The default style is present even before load() runs.
    formatStyle = {FormatStyles::defaultStyle()};
}

void FormatStyleModel::load()
{
    QList<FormatStyle> styles;
    const QString path = StoredFiles::pathInPreferenceDir(fileName());
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QString why;
        // An unreadable file is moved aside, the reason logged and the user told.
        if (const auto read = FormatStyleFile::readFile(path, &why))
            styles = *read;
        else if (!StoredFiles::setAsideUnreadable(path, why, stylesPart))
            doNotWrite = path;
    }
    // A readable file holding no styles also falls back to the default, so the model is never left
    // empty after load().
    if (styles.isEmpty())
        styles = {FormatStyles::defaultStyle()};
    resetTo(styles);
}

bool FormatStyleModel::save()
{
    return StoredFiles::write(fileName(), doNotWrite, [this](const QString& path, QString* why) {
        return FormatStyleFile::writeFile(path, formatStyle, why);
    });
}

void FormatStyleModel::resetTo(const QList<FormatStyle>& styles)
{
    beginResetModel();
    formatStyle = styles;
    endResetModel();
}

int FormatStyleModel::add(const FormatStyle& style)
{
    // The new style goes at the end. Its row is returned for the caller to select.
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    formatStyle.append(style);
    endInsertRows();
    return row;
}

bool FormatStyleModel::remove(int row)
{
    if (!isValidRow(row))
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    formatStyle.removeAt(row);
    endRemoveRows();
    // The row stays removed even when the save fails. Only the return value reports the failure.
    return save();
}

void FormatStyleModel::rename(int row, const QString& name)
{
    if (!isValidRow(row))
        return;
    formatStyle[row].name = name;
    const QModelIndex changed = index(row, 0);
    // Both roles are named because data() returns the name for each.
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

void FormatStyleModel::setFormat(int row, const QStringList& format)
{
    // A format of any other length is dropped without notice. No dataChanged is emitted, since
    // rows show only the name.
    if (isValidRow(row) && format.size() == FormatStyles::formatLength)
        formatStyle[row].format = format;
}

int FormatStyleModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : count();
}

QVariant FormatStyleModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return formatStyle.at(index.row()).name;
}

bool FormatStyleModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        role != Qt::EditRole)
        return false;
    // rename() checks the row again, and checkIndex has already ensured it is valid, so true is
    // returned after any edit-role change.
    rename(index.row(), value.toString());
    return true;
}

Qt::ItemFlags FormatStyleModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}
