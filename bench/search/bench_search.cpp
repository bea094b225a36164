// From the bytes of a 10,000-article efetch reply to the search view's
// result table ready to paint (the reply read, the model filled, the table
// laid out and its visible cells asked for), against `xmllint --noout` on
// the same file in the same run.

#include "BenchReport.h"
#include "LargeReply.h"
#include "Xmllint.h"
#include "pubmed/ArticleSetReader.h"
#include "web/PlainTableView.h"
#include "web/PubMedSearch.h"
#include "web/SearchResultModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int articleCount = PubMedSearch::MostArticles;
constexpr int runs = 5;

// The reply into the table, and every cell of the rows in sight asked for,
// as a paint does. Answers the number of rows.
int show(const QByteArray& reply, SearchResultModel& model, PlainTableView& table)
{
    pubmedxml::ArticleSet set = pubmedxml::readArticleSet(reply);
    model.setArticles(std::move(set.articles));
    table.updateGeometry();
    QCoreApplication::processEvents();
    const int last = table.rowAt(table.viewport()->height() - 1);
    for (int row = 0; row <= (last < 0 ? model.rowCount() - 1 : last); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            index.data(Qt::DisplayRole);
            index.data(Qt::DecorationRole);
            index.data(Qt::FontRole);
        }
    }
    return model.rowCount();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    QStringList pmids;
    const QByteArray reply = buildLargeReply(articleCount, &pmids);
    const QString path = writeReplyFile(dir.path(), reply, "bench_search");

    SearchResultModel model;
    model.setHasPDF([](const QString&) { return false; });
    PlainTableView table;
    table.setModel(&model);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.resize(1000, 700);
    table.show();

    if (show(reply, model, table) != articleCount ||
        model.articleList().last().pubmed != pmids.last()) {
        std::fprintf(stderr, "bench_search: the reply does not show as %d rows\n", articleCount);
        return 1;
    }

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    bool referenceOk = !xmllint.isEmpty();
    if (!referenceOk)
        std::fprintf(stderr, "bench_search: xmllint not found, no reference\n");

    BestTime shown, reference;
    for (int run = 0; run < runs; ++run) {
        model.setArticles({});
        QCoreApplication::processEvents();
        shown.add(secondsOf([&] { show(reply, model, table); }));
        if (referenceOk && !timeXmllint(xmllint, path, reference)) {
            std::fprintf(stderr, "bench_search: xmllint failed on the reply, no reference\n");
            referenceOk = false;
        }
    }
    std::fprintf(stderr, "bench_search: %d articles, %.1f MB, best of %d runs\n", articleCount,
                 double(reply.size()) / 1e6, runs);
    reportResult(QStringLiteral("search.show_10000"), *shown.seconds(), QStringLiteral("s"),
                 referenceOk ? reference.seconds() : std::nullopt);
    return 0;
}
