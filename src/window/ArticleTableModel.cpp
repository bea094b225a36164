/*
 * Presents a list of article records as table rows. A static column table maps each logical column
 * to an identifier, a sort key and a title, and data() serves text, mark icons, kind colours and
 * the font read by updateStyle(). Sorting turns the descriptors into RecordOrder levels, computes
 * a stable permutation, applies it in place and remaps the persistent indexes. Batches that arrive
 * between beginDelivery() and endDelivery() are only collected inside one model reset, with
 * first-level prefixes noted as they come. Outside a delivery, each batch is inserted and the list
 * is resorted. Drags carry keys, drag records, PDF URLs and citation text, and local files dropped
 * between rows are passed on through filesDropped().
 */
#include "window/ArticleTableModel.h"

#include "citation/CitationLine.h"
#include "library/MimeTypes.h"
#include "platform/ArchivedColor.h"
#include "platform/CalendarDate.h"
#include "platform/Settings.h"
#include "store/RecordOrder.h"
#include "window/Icons.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <array>
#include <set>
#include <vector>

namespace {

struct ColumnInfo
{
    const char* identifier;
    const char* sortKey;
    const char* title;
};

// The array is indexed by the Column enum, so its entries must stay in enum order. Titles are only
// marked for translation here; headerData() translates them, and the mark column has no title.
constexpr std::array<ColumnInfo, ArticleTableModel::ColumnCount> columnInfo{{
    {"mark", "mark", ""},
    {"author", "authors", QT_TRANSLATE_NOOP("ArticleTableModel", "Author")},
    {"title", "title", QT_TRANSLATE_NOOP("ArticleTableModel", "Title")},
    {"journal", "journal", QT_TRANSLATE_NOOP("ArticleTableModel", "Journal")},
    {"volume", "volume", QT_TRANSLATE_NOOP("ArticleTableModel", "Volume")},
    {"year", "year", QT_TRANSLATE_NOOP("ArticleTableModel", "Year")},
    {"pages", "pages", QT_TRANSLATE_NOOP("ArticleTableModel", "Pages")},
    {"submitDate", "submitDate", QT_TRANSLATE_NOOP("ArticleTableModel", "Added")},
}};

// The fields are looked up once here, not per comparison. A key that names
// no record field orders nothing.
std::vector<RecordOrder::Level> levelsOf(const QList<SortDescriptor>& descriptors)
{
    // Descriptors whose key is not a record field are dropped. If none are usable, the result is
    // empty, and setSortDescriptors() and sortArticles() then leave the order untouched.
    std::vector<RecordOrder::Level> levels;
    for (const SortDescriptor& descriptor : descriptors) {
        if (const auto field = ArticleRecord::fieldNamed(descriptor.key))
            levels.push_back({*field, descriptor.ascending});
    }
    return levels;
}

// Puts record order[i] at row i. A list held by nobody else is rearranged
// where it is, each record moved once: 100,000 records make a list of tens
// of megabytes, and a second one costs more to allocate than the moves.
void arrange(QList<ArticleRecord>& records, const std::vector<int>& order)
{
    // When the list's data is shared with another QList, writing through records[i] would detach
    // and copy it anyway, so a new list is built from const reads instead.
    if (!records.isDetached()) {
        QList<ArticleRecord> sorted;
        sorted.reserve(records.size());
        for (int index : order)
            sorted.append(std::as_const(records)[index]);
        records = std::move(sorted);
        return;
    }
    // Cycle by cycle: row i takes record order[i], whose row takes its own
    // record next, until the cycle comes back to i.
    std::vector<bool> placed(order.size());
    // Example with order {2,0,1}: starting at 0, rec0 is set aside, row 0 takes rec2, then row 2
    // takes rec1, and order[1] is 0, so row 1 takes rec0. The rows end up rec2, rec0, rec1, which
    // is the order array.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        ArticleRecord first = std::move(records[start]);
        std::size_t row = start;
        // A fixed point, where order[start] == start, skips the loop: the record is moved out and
        // straight back.
        while (std::size_t(order[row]) != start) {
            records[row] = std::move(records[order[row]]);
            placed[row] = true;
            row = std::size_t(order[row]);
        }
        records[row] = std::move(first);
        placed[row] = true;
    }
}

// A known mark wins over a memo. The memo icon appears only for a record whose mark is none of the
// three, including an unknown mark text.
QString markIconName(const ArticleRecord& record)
{
    if (record.mark == u"read")
        return QStringLiteral("check");
    if (record.mark == u"important")
        return QStringLiteral("important");
    if (record.mark == u"question")
        return QStringLiteral("question");
    if (!record.memo.isEmpty())
        return QStringLiteral("memo");
    return QString();
}

// Non-local URLs are ignored; a drop is accepted only when this returns at least one path.
QStringList localFiles(const QMimeData* data)
{
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

// Indexes into the colors array; the order must match the one noted beside that array in the
// header.
enum Kind { PubMedPDF, PubMed, UserPDF, User };

} // namespace

// An out-of-range column gives an empty string, which sort() treats as a column it cannot sort by.
QString ArticleTableModel::columnIdentifier(int column)
{
    if (column < 0 || column >= ColumnCount)
        return QString();
    return QLatin1String(columnInfo[column].identifier);
}

QString ArticleTableModel::sortKeyOfColumn(int column)
{
    if (column < 0 || column >= ColumnCount)
        return QString();
    return QLatin1String(columnInfo[column].sortKey);
}

int ArticleTableModel::columnOfIdentifier(const QString& identifier)
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (identifier == QLatin1String(columnInfo[column].identifier))
            return column;
    }
    return -1;
}

// The literal "none" counts as no PDF, the same as an empty path.
bool ArticleTableModel::hasPDF(const ArticleRecord& record)
{
    return !record.filepath.isEmpty() && record.filepath != u"none";
}

// The map's keys, spelled as they are, form the drag format; renaming one changes what receivers
// get.
QVariantMap ArticleTableModel::dragRecord(const ArticleRecord& record)
{
    return QVariantMap{
        {QStringLiteral("PMAuthor"), record.authors},
        {QStringLiteral("PMTitle"), record.title},
        {QStringLiteral("PMJournal"), record.journal},
        {QStringLiteral("PMVolume"), record.volume},
        {QStringLiteral("PMNumber"), record.number},
        {QStringLiteral("PMYeaer"), record.year},
        {QStringLiteral("PMFilePath"), record.filepath},
        {QStringLiteral("PMID"), record.ID},
        {QStringLiteral("PMIDType"), record.type},
    };
}

// The palette starts as the application's. Calling updateStyle() here fills the font and colours
// while the list is still empty, so no dataChanged is emitted.
ArticleTableModel::ArticleTableModel(QObject* parent)
    : QAbstractTableModel(parent), palette(QGuiApplication::palette())
{
    updateStyle();
}

ArticleTableModel::~ArticleTableModel() = default;

int ArticleTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(articles.size());
}

int ArticleTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// The mark column falls to the default and shows no text, only its icon. An empty or unparseable
// submit date gives an empty cell rather than a placeholder.
QString ArticleTableModel::displayText(const ArticleRecord& record, int column) const
{
    switch (column) {
    case AuthorColumn:
        return record.authors;
    case TitleColumn:
        return record.title;
    case JournalColumn:
        return record.journal;
    case VolumeColumn:
        return record.volume;
    case YearColumn:
        return record.year;
    case PagesColumn:
        return record.pages;
    case SubmitDateColumn: {
        if (record.submitDate.isEmpty())
            return QString();
        const QDateTime date = CalendarDate::fromDescription(record.submitDate);
        return date.isValid() ? CalendarDate::format(date, QStringLiteral("%b %d %Y")) : QString();
    }
    default:
        return QString();
    }
}

QVariant ArticleTableModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid and child indexes, so articles.at() below always gets an existing row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const ArticleRecord& article = articles.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(article, column);
    case Qt::DecorationRole: {
        if (column != MarkColumn)
            return QVariant();
        const QString name = markIconName(article);
        return name.isEmpty() ? QVariant() : QVariant(Icons::named(name));
    }
    case Qt::ForegroundRole:
        return kindColor(article);
    case Qt::FontRole:
        return font;
    // Tooltips appear only on the three long text columns, and not at all when the cell is empty.
    case Qt::ToolTipRole: {
        if (column != AuthorColumn && column != TitleColumn && column != JournalColumn)
            return QVariant();
        const QString text = displayText(article, column);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    default:
        return QVariant();
    }
}

QVariant ArticleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return tr(columnInfo[section].title);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// The invalid index is the root, which lets drops land on an empty table or below the last row.
Qt::ItemFlags ArticleTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Rows take drops too, only so that the view tells a drop onto a row
    // (refused) from one between rows.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

void ArticleTableModel::sort(int column, Qt::SortOrder order)
{
    const QString key = sortKeyOfColumn(column);
    if (key.isEmpty())
        return;
    // Example: with [year asc, title asc], a descending click on Title gives [title desc, year
    // asc]; the old title entry is dropped so the key appears once.
    QList<SortDescriptor> next{{key, order == Qt::AscendingOrder}};
    for (const SortDescriptor& descriptor : std::as_const(descriptors)) {
        if (descriptor.key != key)
            next.append(descriptor);
    }
    setSortDescriptors(next);
}

void ArticleTableModel::setSortDescriptors(const QList<SortDescriptor>& sortDescriptors)
{
    descriptors = sortDescriptors;
    // During a delivery the descriptors are only stored, and endDelivery() sorts with them.
    // Without usable levels, no layout signals are sent.
    if (isDelivering() || levelsOf(descriptors).empty())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sortArticles();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ArticleTableModel::sortArticles(const std::vector<TextOrder::Prefix>* firstPrefixes)
{
    const std::vector<RecordOrder::Level> levels = levelsOf(descriptors);
    if (levels.empty())
        return;
    const std::vector<int> order = firstPrefixes
                                       ? RecordOrder::stableOrder(articles, levels, *firstPrefixes)
                                       : RecordOrder::stableOrder(articles, levels);
    arrange(articles, order);

    // The view's selection follows its rows.
    const QModelIndexList persistent = isDelivering() ? QModelIndexList() : persistentIndexList();
    if (persistent.isEmpty())
        return;
    // Inverts the permutation: order[new] is the old row, so newRow[old] = new. Example: order
    // {2,0,1} gives newRow {1,2,0}.
    std::vector<int> newRow(order.size());
    for (int row = 0; row < int(order.size()); ++row)
        newRow[order[row]] = row;
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& index : persistent)
        moved.append(index.isValid() ? createIndex(newRow[index.row()], index.column())
                                     : QModelIndex());
    changePersistentIndexList(persistent, moved);
}

void ArticleTableModel::updateStyle()
{
    // Each setting overrides the application font only when set: an empty family or a size of zero
    // or less keeps the application's value.
    font = QGuiApplication::font();
    const QString family = Settings::ArticleViewFontType.read();
    if (!family.isEmpty())
        font.setFamily(family);
    const double size = Settings::ArticleViewFontSize.read();
    if (size > 0)
        font.setPointSizeF(size);
    readColors();
    announceStyleChange();
}

void ArticleTableModel::setPalette(const QPalette& newPalette)
{
    palette = newPalette;
    readColors();
    announceStyleChange();
}

QColor ArticleTableModel::defaultKindColor(const QPalette& palette, bool dimmed)
{
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    if (!dimmed)
        return text;
    // Half-way from the text to the background: dark gray on white, light
    // gray on a dark background, readable on both.
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    // Rounded midpoint per channel: black text on a white base gives (0+255+1)/2 = 128, that is
    // (128,128,128).
    const auto half = [](int a, int b) { return (a + b + 1) / 2; };
    return QColor(half(text.red(), base.red()), half(text.green(), base.green()),
                  half(text.blue(), base.blue()));
}

void ArticleTableModel::readColors()
{
    const QVariantMap textColors = Settings::textColors.read();
    // A missing or unreadable entry falls back to the palette default. The PDF kinds use the plain
    // text colour and the others the dimmed one.
    const auto color = [&](const char* entry, bool dimmed) {
        return unarchiveColor(textColors.value(QLatin1String(entry)))
            .value_or(defaultKindColor(palette, dimmed));
    };
    colors[PubMedPDF] = color("PubMedPDF", false);
    colors[PubMed] = color("PubMed", true);
    colors[UserPDF] = color("UserPDF", false);
    colors[User] = color("User", true);
}

void ArticleTableModel::announceStyleChange()
{
    // Covers every cell but only the font and foreground roles. Nothing is sent while empty or
    // while a delivery reset is open.
    if (!articles.isEmpty() && !isDelivering())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1),
                           {Qt::FontRole, Qt::ForegroundRole});
}

QColor ArticleTableModel::kindColor(const ArticleRecord& record) const
{
    const bool pdf = hasPDF(record);
    // "pmid" records choose by PDF. "User" records with a PDF get UserPDF, and everything else,
    // including any other type, gets the User colour.
    if (record.type == u"pmid")
        return colors[pdf ? PubMedPDF : PubMed];
    if (record.type == u"User" && pdf)
        return colors[UserPDF];
    return colors[User];
}

void ArticleTableModel::resetArticles()
{
    // The reset already begun by beginDelivery() covers the clearing. The prefixes are cleared
    // too, because endDelivery() uses them only when their count equals the row count.
    if (isDelivering()) {
        articles.clear();
        deliveredPrefixes.clear();
        return;
    }
    beginResetModel();
    articles.clear();
    endResetModel();
}

void ArticleTableModel::appendArticles(QList<ArticleRecord>& batch)
{
    if (batch.isEmpty())
        return;
    if (isDelivering()) {
        for (ArticleRecord& article : batch) {
            notePrefix(article);
            articles.append(std::move(article));
        }
        // The records were moved out, so the caller's batch is left empty either way.
        batch.clear();
        return;
    }
    const int first = int(articles.size());
    beginInsertRows(QModelIndex(), first, first + int(batch.size()) - 1);
    for (ArticleRecord& article : batch)
        articles.append(std::move(article));
    batch.clear();
    endInsertRows();
    // Resorts the whole list after every inserted batch, emitting layout signals when the
    // descriptors give levels.
    setSortDescriptors(descriptors);
}

void ArticleTableModel::beginDelivery(qsizetype expected)
{
    // Deliveries may nest; only the outermost one opens the reset. Records already in the list get
    // their prefixes too, so that prefix i belongs to row i.
    if (deliveryDepth++ > 0)
        return;
    beginResetModel();
    articles.reserve(articles.size() + expected);
    const std::vector<RecordOrder::Level> levels = levelsOf(descriptors);
    // Only the first level's field gets prefixes; with no levels, nothing is noted.
    prefixField = levels.empty() ? std::nullopt : std::optional(levels.front().field);
    deliveredPrefixes.clear();
    if (prefixField) {
        deliveredPrefixes.reserve(articles.size() + expected);
        for (const ArticleRecord& article : std::as_const(articles))
            notePrefix(article);
    }
}

void ArticleTableModel::notePrefix(const ArticleRecord& record)
{
    if (prefixField)
        deliveredPrefixes.push_back(TextOrder::prefixOf(record.**prefixField));
}

void ArticleTableModel::endDelivery()
{
    // An endDelivery() without a matching begin is ignored, and inner ones only decrement the
    // depth.
    if (deliveryDepth == 0 || --deliveryDepth > 0)
        return;
    // The prefixes serve only if the descriptors kept their first level.
    const std::vector<RecordOrder::Level> levels = levelsOf(descriptors);
    // If the descriptors changed during the delivery so that the first field differs, or the
    // counts disagree, the sort runs without prefixes.
    const bool prefixesServe = prefixField && !levels.empty() &&
                               levels.front().field == *prefixField &&
                               deliveredPrefixes.size() == std::size_t(articles.size());
    sortArticles(prefixesServe ? &deliveredPrefixes : nullptr);
    prefixField.reset();
    deliveredPrefixes = {};
    endResetModel();
}

// An out-of-range row is ignored. The list is not resorted, even when it is sorted by mark.
void ArticleTableModel::setMark(int row, const QString& mark)
{
    if (row < 0 || row >= rowCount())
        return;
    articles[row].mark = mark;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

QStringList ArticleTableModel::mimeTypes() const
{
    return {MimeTypes::pmid, MimeTypes::pubmedRecord, QStringLiteral("text/uri-list")};
}

QMimeData* ArticleTableModel::mimeData(const QModelIndexList& indexes) const
{
    // The set removes duplicate rows among the indexes and orders them ascending, so the drag
    // lists articles in table order. With no valid row, null is returned.
    std::set<int> rows;
    for (const QModelIndex& index : indexes) {
        if (checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            rows.insert(index.row());
    }
    if (rows.empty())
        return nullptr;

    QVariantList keys;
    QVariantList records;
    QList<QUrl> files;
    QList<ArticleRecord> dragged;
    for (int row : rows) {
        const ArticleRecord& article = articles.at(row);
        keys.append(article.key().toVariant());
        records.append(dragRecord(article));
        if (hasPDF(article))
            files.append(QUrl::fromLocalFile(article.filepath));
        dragged.append(article);
    }
    auto* data = new QMimeData;
    data->setData(MimeTypes::pmid, MimeTypes::encode(keys));
    data->setData(MimeTypes::pubmedRecord, MimeTypes::encode(records));
    // Only rows with a PDF contribute file URLs, so the list may be empty while the other formats
    // still carry every row.
    data->setUrls(files);
    // For editors: the citation lines the copy command gives.
    data->setText(CitationLine::selectedArticleString(dragged));
    return data;
}

bool ArticleTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                        int column, const QModelIndex& parent) const
{
    Q_UNUSED(column);
    // Between rows only: row -1 with no parent is the space below the last row.
    if (data == nullptr || action == Qt::IgnoreAction || parent.isValid() || row < -1 ||
        row > rowCount())
        return false;
    return !localFiles(data).isEmpty();
}

bool ArticleTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                     int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Hands on every local path from the drop; what is imported is up to the receiver.
    Q_EMIT filesDropped(localFiles(data));
    return true;
}

// Copy only, so a finished drag never removes rows from the table.
Qt::DropActions ArticleTableModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

Qt::DropActions ArticleTableModel::supportedDropActions() const
{
    return Qt::CopyAction;
}
