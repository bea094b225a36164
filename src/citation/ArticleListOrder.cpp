/*
 * Orders article records as the window saved them. The store first delivers them sorted by the
 * sortBy and orderBy settings, each falling back to its key's start-up default. A stable sort by
 * the saved table levels then reorders them, so records that are equal under every level keep the
 * store's order.
 */
#include "citation/ArticleListOrder.h"

#include "platform/Settings.h"
#include "store/accessDB.h"

namespace ArticleListOrder {

QString textOrStartupDefault(const Settings::Key<QString>& key, const UserDefaults& defaults)
{
    const QString text = key.read(defaults);
    // An empty stored text counts as unset. A key without a start-up default yields an empty
    // string.
    return text.isEmpty() ? key.startupDefault.value_or(QString()) : text;
}

QStringList sortBy(const UserDefaults& defaults)
{
    return {textOrStartupDefault(Settings::sortBy, defaults)};
}

QString orderBy(const UserDefaults& defaults)
{
    return textOrStartupDefault(Settings::orderBy, defaults);
}

std::vector<RecordOrder::Level> savedLevels(const UserDefaults& defaults)
{
    std::vector<RecordOrder::Level> levels;
    const QVariantList saved = Settings::articleViewSortDescription.read(defaults);
    for (const QVariant& entry : saved) {
        const QVariantMap level = entry.toMap();
        // A level whose key names no record field is skipped rather than refused. A level without
        // "ascending" sorts ascending.
        const auto field = ArticleRecord::fieldNamed(level.value(QStringLiteral("key")).toString());
        if (field)
            levels.push_back({*field, level.value(QStringLiteral("ascending"), true).toBool()});
    }
    return levels;
}

namespace {

// `records` as given, stable-sorted by the saved levels.
QList<ArticleRecord> inSavedOrder(QList<ArticleRecord> records, const UserDefaults& defaults)
{
    const std::vector<RecordOrder::Level> levels = savedLevels(defaults);
    // With no saved levels, the store's order stands.
    if (levels.empty())
        return records;
    QList<ArticleRecord> sorted;
    sorted.reserve(records.size());
    // stableOrder gives indices into `records`, and each indexed record is moved into its place.
    for (int index : RecordOrder::stableOrder(records, levels))
        sorted.append(std::move(records[index]));
    return sorted;
}

} // namespace

QList<ArticleRecord> orderedRecords(accessDB& store, const QList<ArticleKey>& keys,
                                    const UserDefaults& defaults)
{
    QList<ArticleRecord> delivered;
    // The store hands records over in batches through this receiver, and they are moved into one
    // list.
    store.setRecieverOfArticles([&delivered](QList<ArticleRecord>& batch) {
        for (ArticleRecord& record : batch)
            delivered.append(std::move(record));
    });
    store.searchFromIDs(keys, sortBy(defaults), orderBy(defaults));
    // Clears the receiver, because its lambda refers to a local list that is gone after return.
    store.setRecieverOfArticles({});
    return inSavedOrder(std::move(delivered), defaults);
}

QList<ArticleRecord> orderedRecords(accessDB& store, const accessDB::LiveKeys& live,
                                    const UserDefaults& defaults)
{
    QList<ArticleRecord> delivered;
    const auto pass =
        store.forEachLiveArticle(live, sortBy(defaults), orderBy(defaults), false,
                                 [&delivered](ArticleRecord& record, QString&, qsizetype) {
                                     delivered.append(std::move(record));
                                 });
    // When the one-pass read does not suit the store, the same records are read again by their
    // keys.
    if (pass == accessDB::LibraryPass::NotSuitable)
        return orderedRecords(store, live.keys, defaults);
    // After a failure, the records read before it, as the search leaves them.
    return inSavedOrder(std::move(delivered), defaults);
}

} // namespace ArticleListOrder
