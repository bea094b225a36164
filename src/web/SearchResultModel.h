#pragma once

#include "pubmed/ArticleSetReader.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>

#include <functional>

// The result table of the PubMed search view: one row per article of the
// last search, in the service's order until sorted. The first column shows
// the PDF icon for a PMID the library holds with its PDF; the view asks
// only for the rows it paints, and each PMID is asked once per result.
class SearchResultModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Check, Authors, Title, Journal, Year, Volume, Pages, PMID, ColumnCount };
    using Article = pubmedxml::ArticleFields;
    using HasPDF = std::function<bool(const QString& pmid)>;

    explicit SearchResultModel(QObject* parent = nullptr);

    void setHasPDF(HasPDF test);
    void setPDFIcon(const QIcon& icon);
    void setFont(const QFont& font);
    // Replaces the whole list (an empty one clears the table).
    void setArticles(QList<Article> articles);
    const QList<Article>& articleList() const { return articles; }
    // The library may have gained PDFs: asked again when painted.
    void forgetPDFs();

    // The column identifiers the view's layout and saved state name.
    static QString identifier(int column);
    // "Last, F, Other, G", the authors as the library stores them.
    static QString authorsText(const Article& article);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Dragging rows out: their PMIDs, in the order of `indexes`, as a list
    // under the "PubMedArticle" type.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    QString text(const Article& article, int column) const;
    bool hasPDF(const QString& pmid) const;

    QList<Article> articles;
    HasPDF pdfTest;
    QFont font;
    QIcon pdfIcon;
    mutable QHash<QString, bool> pdfKnown;
};
