/*
 * Serves the search results as an eight-column table that can be selected and dragged but not
 * edited. Rows come from setArticles and cell text from text(). The first column's icon comes from
 * the caller's PDF test, whose answers are cached per PMID in pdfKnown until forgetPDFs or
 * setArticles clears them. sort reorders the article list in place through a permutation and moves
 * persistent indexes so selections follow their rows. Dragging rows yields their PMIDs under the
 * article MIME type, each row once.
 */
#include "web/SearchResultModel.h"

#include "library/MimeTypes.h"

#include <QMimeData>

#include <algorithm>
#include <numeric>
#include <set>

namespace {

// Numbers sort as numbers (years, volumes, PMIDs), everything else by text.
bool lessThan(const QString& a, const QString& b)
{
    // Both texts must parse completely as integers to compare as numbers: "9" before "10"
    // numerically, where text order would put "10" first. "12a" against "9", or a number against a
    // word, falls back to case-insensitive text order.
    bool aNumber = false;
    bool bNumber = false;
    const qlonglong x = a.toLongLong(&aNumber);
    const qlonglong y = b.toLongLong(&bNumber);
    if (aNumber && bNumber)
        return x < y;
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

SearchResultModel::SearchResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void SearchResultModel::setHasPDF(HasPDF test)
{
    // A new test makes every cached answer stale, and forgetPDFs also repaints the icons.
    pdfTest = std::move(test);
    forgetPDFs();
}

void SearchResultModel::setPDFIcon(const QIcon& icon)
{
    pdfIcon = icon;
}

void SearchResultModel::setFont(const QFont& newFont)
{
    font = newFont;
    // With no articles there is no valid index, and rowCount() - 1 would be -1.
    if (!articles.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::FontRole});
}

void SearchResultModel::setArticles(QList<Article> newArticles)
{
    // The cache is emptied inside the reset, so a new result asks again for each PMID it paints.
    beginResetModel();
    articles = std::move(newArticles);
    pdfKnown.clear();
    endResetModel();
}

void SearchResultModel::forgetPDFs()
{
    pdfKnown.clear();
    // Only the Check column's decoration is signalled; the view then calls data(), which reruns
    // the test for each painted row.
    if (!articles.isEmpty())
        Q_EMIT dataChanged(index(0, Check), index(rowCount() - 1, Check), {Qt::DecorationRole});
}

QString SearchResultModel::identifier(int column)
{
    // The order must match the Column enum; a column outside 0..ColumnCount-1 gets an empty
    // identifier.
    static const char* const names[] = {"check",         "pubmedAuthor", "pubmedTitle",
                                        "pubmedJournal", "pubmedYear",   "pubmedVolume",
                                        "pubmedPages",   "pubmedPMID"};
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(names[column]) : QString();
}

QString SearchResultModel::authorsText(const Article& article)
{
    // Absent authors give an empty string, not an error.
    return article.authors ? article.authors->join(u", ") : QString();
}

int SearchResultModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(articles.size());
}

int SearchResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// The Check column and any unknown column have no text, so they show no tooltip either.
QString SearchResultModel::text(const Article& article, int column) const
{
    switch (column) {
    case Authors:
        return authorsText(article);
    case Title:
        return article.title;
    case Journal:
        return article.journal;
    case Year:
        return article.year;
    case Volume:
        return article.volume;
    case Pages:
        return article.pages;
    case PMID:
        return article.pubmed;
    default:
        return QString();
    }
}

bool SearchResultModel::hasPDF(const QString& pmid) const
{
    // With no test set, or no PMID, the answer is false and nothing is cached.
    if (!pdfTest || pmid.isEmpty())
        return false;
    const auto known = pdfKnown.constFind(pmid);
    if (known != pdfKnown.cend())
        return *known;
    // pdfKnown is mutable so the const data() path can fill the cache; each PMID reaches pdfTest
    // once until the cache is cleared.
    const bool answer = pdfTest(pmid);
    pdfKnown.insert(pmid, answer);
    return answer;
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const
{
    // checkIndex rejects indexes of other models, children and out-of-range rows, so at() below
    // sees only existing rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Article& article = articles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return text(article, index.column());
    case Qt::DecorationRole:
        // The icon appears only in the Check column, and only for a PMID the test answers true.
        if (index.column() == Check && hasPDF(article.pubmed))
            return pdfIcon;
        return {};
    case Qt::FontRole:
        return font;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
    default:
        return {};
    }
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles keep the base class's behaviour.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Check:
        // The icon column has no title.
        return QString();
    case Authors:
        return tr("Authors");
    case Title:
        return tr("Title");
    case Journal:
        return tr("Journal");
    case Year:
        return tr("Year");
    case Volume:
        return tr("Volume");
    case Pages:
        return tr("Pages");
    case PMID:
        return tr("PMID");
    default:
        return {};
    }
}

Qt::ItemFlags SearchResultModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell can be selected and dragged; no cell is editable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void SearchResultModel::sort(int column, Qt::SortOrder order)
{
    // An invalid column changes nothing and emits no layout signals.
    if (column < 0 || column >= ColumnCount)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // permutation[i] will hold the old row of the article shown at new row i.
    QList<qsizetype> permutation(articles.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    QStringList keys;
    keys.reserve(articles.size());
    for (const Article& article : std::as_const(articles))
        keys.append(column == Check
                        ? (hasPDF(article.pubmed) ? QStringLiteral("1") : QStringLiteral("0"))
                        : text(article, column));
    // Descending swaps the arguments instead of reversing the result, so stable_sort keeps the
    // service's order among equal keys in both directions.
    std::stable_sort(permutation.begin(), permutation.end(), [&](qsizetype a, qsizetype b) {
        return order == Qt::AscendingOrder ? lessThan(keys[a], keys[b])
                                           : lessThan(keys[b], keys[a]);
    });
    QList<Article> sorted;
    sorted.reserve(articles.size());
    QList<int> newRow(articles.size());
    for (qsizetype i = 0; i < permutation.size(); ++i) {
        // newRow inverts the permutation: for permutation {2, 0, 1}, newRow becomes {1, 2, 0}, so
        // old row 2 moves to row 0.
        newRow[permutation[i]] = int(i);
        // Moving empties the entries of the old list, which is replaced right after.
        sorted.append(std::move(articles[permutation[i]]));
    }
    articles = std::move(sorted);

    QModelIndexList after;
    for (const QModelIndex& index : before)
        after.append(this->index(newRow[index.row()], index.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QStringList SearchResultModel::mimeTypes() const
{
    return {MimeTypes::pubmedArticle};
}

QMimeData* SearchResultModel::mimeData(const QModelIndexList& indexes) const
{
    // A selected row brings one index per column, so seen keeps only the first index of each row.
    // PMIDs follow the order in which rows first appear in indexes.
    std::set<int> seen;
    QVariantList pmids;
    for (const QModelIndex& index : indexes) {
        if (!index.isValid() || index.row() >= rowCount() || !seen.insert(index.row()).second)
            continue;
        pmids.append(articles.at(index.row()).pubmed);
    }
    // Without any valid row there is no MIME data, and the view starts no drag.
    if (pmids.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(MimeTypes::pubmedArticle, MimeTypes::encode(pmids));
    return data;
}

Qt::DropActions SearchResultModel::supportedDragActions() const
{
    // Only copying: dragged rows stay in the table.
    return Qt::CopyAction;
}
