/*
 * Lists the program's sources for a side view: row 0 is the library, row 1 the PubMed search, and
 * from startRowOfFavorite on each row is one favorites list of MyFavorite. Favorite rows can be
 * renamed in place and dragged to new places. Drops are checked by canDropMimeData with the
 * payload helpers above, then dropMimeData moves a list, adds articles to one, or hands dropped
 * files and PubMed articles on through signals. reload resets the whole model, and updateStyle
 * reads the font settings again.
 */
#include "SourceListModel.h"

#include "Icons.h"
#include "WindowLog.h"

#include "library/MimeTypes.h"
#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/Settings.h"

#include <QFont>
#include <QMimeData>
#include <QUrl>

#include <optional>
#include <set>

namespace {

// The standard MIME type of file URLs, so that drags from file managers are offered to the list.
const QString uriList = QStringLiteral("text/uri-list");

// The payloads the list takes, or no value when the data carries none of
// that kind (absent, undecodable or empty).
std::optional<qint64> originalRowIn(const QMimeData* data)
{
    const auto value = MimeTypes::decode(data, MimeTypes::originalRow);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 row = value->toLongLong(&ok);
    return ok ? std::optional<qint64>(row) : std::nullopt;
}

std::optional<QList<ArticleKey>> articleKeysIn(const QMimeData* data)
{
    const auto value = MimeTypes::decode(data, MimeTypes::pmid);
    if (!value || value->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<ArticleKey> keys;
    for (const QVariant& entry : value->toList()) {
        if (const auto key = ArticleKey::fromVariant(entry))
            keys.append(*key);
    }
    // Entries that do not convert to a key are skipped; a list with none left counts as no
    // payload.
    return keys.isEmpty() ? std::nullopt : std::optional(keys);
}

std::optional<QStringList> localFilesIn(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return std::nullopt;
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        // Only local files with a path are kept; e.g. a drop of one web link and one file gives
        // just the file.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    return paths.isEmpty() ? std::nullopt : std::optional(paths);
}

std::optional<QStringList> pmidsIn(const QMimeData* data)
{
    const auto value = MimeTypes::decode(data, MimeTypes::pubmedArticle);
    if (!value || value->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList pmids;
    for (const QVariant& entry : value->toList()) {
        const QString pmid = entry.toString();
        if (!pmid.isEmpty())
            pmids.append(pmid);
    }
    return pmids.isEmpty() ? std::nullopt : std::optional(pmids);
}

} // namespace

SourceListModel::SourceListModel(PMIDLibrary* library, MyFavorite* favorite, QObject* parent)
    : QAbstractListModel(parent), PMIDlib(library), favorite(favorite)
{
    updateStyle();
}

QString SourceListModel::identifier()
{
    return QStringLiteral("library");
}

int SourceListModel::numberOfSources() const
{
    // Fixed rows plus lists; without a MyFavorite only the fixed rows show.
    return startRowOfFavorite + (favorite ? favorite->numberOfFavorite() : 0);
}

void SourceListModel::reload()
{
    // An empty reset makes views read every row again, which moveFavorite needs after changing
    // MyFavorite directly.
    beginResetModel();
    endResetModel();
}

void SourceListModel::updateStyle()
{
    font = QFont(Settings::fontType.read());
    const double size = Settings::fontSize.read();
    // A size of zero or less keeps the font's default size.
    if (size > 0)
        font.setPointSizeF(size);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::FontRole});
}

int SourceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : numberOfSources();
}

bool SourceListModel::isFavoriteRow(int row) const
{
    return row >= startRowOfFavorite && row < numberOfSources();
}

QString SourceListModel::textOfRow(int row) const
{
    // Without a library the first row still shows, under a fixed name.
    if (row == 0)
        return PMIDlib ? PMIDlib->libraryName() : QStringLiteral("Library");
    if (row == 1)
        return QStringLiteral("PubMed Search");
    return favorite ? favorite->nameAtIndex(row - startRowOfFavorite) : QString();
}

QString SourceListModel::iconOfRow(int row) const
{
    if (row == 0)
        return QStringLiteral("library");
    if (row == 1)
        return QStringLiteral("pubmedSearch");
    // Every row past the PubMed search row uses the favorite icon.
    return QStringLiteral("favorite");
}

QVariant SourceListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return textOfRow(row);
    case Qt::DecorationRole:
        return Icons::named(iconOfRow(row));
    case Qt::FontRole:
        return font;
    default:
        return QVariant();
    }
}

Qt::ItemFlags SourceListModel::flags(const QModelIndex& index) const
{
    // Drops between rows and below the last one land on the root.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                          Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
    // Only favorite rows are editable; the library and search rows keep their names.
    if (index.row() >= startRowOfFavorite)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool SourceListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !isFavoriteRow(index.row()))
        return false;
    FavoriteList* entry = favorite->aFavoriteAtIndex(index.row() - startRowOfFavorite);
    if (entry == nullptr)
        return false;
    entry->name = value.toString();
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QStringList SourceListModel::mimeTypes() const
{
    return {MimeTypes::pmid, MimeTypes::originalRow, uriList, MimeTypes::pubmedArticle};
}

QMimeData* SourceListModel::mimeData(const QModelIndexList& indexes) const
{
    // Indexes are collected as a set of rows, so repeated indexes of one row count once; dragging
    // two or more rows gives no data at all.
    std::set<int> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid())
            rows.insert(index.row());
    }
    if (rows.size() != 1)
        return nullptr;
    auto* data = new QMimeData;
    // Only the source row travels; the drop finds the list by it.
    data->setData(MimeTypes::originalRow, MimeTypes::encode(qint64(*rows.begin())));
    return data;
}

Qt::DropActions SourceListModel::supportedDragActions() const
{
    // A list is moved by moveFavorite itself, so the drag reports a copy and the view removes no
    // row after the drop.
    return Qt::CopyAction;
}

Qt::DropActions SourceListModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

SourceListModel::DropTarget SourceListModel::dropTarget(int row, const QModelIndex& parent) const
{
    // On an item: that row, onto it. Between rows: the row the drop goes before; anything out of
    // range, e.g. -1 for the empty space below the rows, means the end.
    if (parent.isValid())
        return DropTarget{parent.row(), true};
    if (row < 0 || row > rowCount())
        return DropTarget{rowCount(), false};
    return DropTarget{row, false};
}

bool SourceListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                      int column, const QModelIndex& parent) const
{
    Q_UNUSED(column);
    if (data == nullptr || action != Qt::CopyAction)
        return false;
    const DropTarget target = dropTarget(row, parent);
    const int R = target.row;
    // A favorites row here includes the place below the last list.
    const bool favoriteTarget = R >= startRowOfFavorite && R <= numberOfSources();

    // A list dragged from a favorites row may only go between rows inside the favorites area,
    // never onto a list; e.g. with three lists from row S, places S to S+3 are valid.
    if (data->hasFormat(MimeTypes::originalRow) && favoriteTarget) {
        const auto O = originalRowIn(data);
        return !target.onto && O && *O >= startRowOfFavorite && *O < numberOfSources();
    }
    if (data->hasFormat(MimeTypes::pmid) && favoriteTarget)
        return target.onto && R < numberOfSources() && articleKeysIn(data).has_value();
    // Files and PubMed articles must be dropped onto a row other than the PubMed search row.
    if (R == 1 || R > numberOfSources())
        return false;
    if (data->hasUrls())
        return target.onto && localFilesIn(data).has_value();
    if (data->hasFormat(MimeTypes::pubmedArticle))
        return target.onto && pmidsIn(data).has_value();
    return false;
}

bool SourceListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                   int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const DropTarget target = dropTarget(row, parent);
    const int R = target.row;

    // The payloads are tried in the same order as in canDropMimeData, so each drop is handled as
    // the kind that was accepted.
    if (data->hasFormat(MimeTypes::originalRow)) {
        // Only a move the list validated: a list is never removed without
        // a place to put it back.
        const auto O = originalRowIn(data);
        const bool favoriteTarget = R >= startRowOfFavorite && R <= numberOfSources();
        if (O && *O >= startRowOfFavorite && *O < numberOfSources() && favoriteTarget &&
            !target.onto)
            moveFavorite(int(*O), R);
        // True even when no move happens, so the drop still counts as taken.
        return true;
    }
    if (data->hasFormat(MimeTypes::pmid)) {
        if (isFavoriteRow(R)) {
            // canDropMimeData has already checked that keys are present, so the value can be taken
            // here.
            favorite->addArticle(*articleKeysIn(data), R - startRowOfFavorite);
            Q_EMIT favoriteShown(R);
        }
        return true;
    }
    if (const auto paths = localFilesIn(data)) {
        // Files and PubMed articles are only signalled with the target row; the model itself
        // imports nothing.
        Q_EMIT filesDropped(*paths, R);
        return true;
    }
    if (const auto pmids = pmidsIn(data))
        Q_EMIT pubmedArticlesDropped(*pmids, R);
    return true;
}

void SourceListModel::moveFavorite(int originalRow, int row)
{
    const FavoriteList* moved = favorite->aFavoriteAtIndex(originalRow - startRowOfFavorite);
    if (moved == nullptr)
        return;
    // The list is copied so that it outlives its removal from MyFavorite.
    const FavoriteList entry = *moved;
    favorite->removeFavoriteAtIndex(originalRow - startRowOfFavorite);
    // Above its own row or above the next one, the list keeps its place.
    const int index = row <= originalRow ? row - startRowOfFavorite : row - startRowOfFavorite - 1;
    favorite->insertFavorite(entry, index);
    qCDebug(lcWindow) << "favorites list moved from row" << originalRow << "to index" << index;
    reload();
}
