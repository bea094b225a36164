#include "citation/ArticleListOrder.h"

#include "citation/CitationSettings.h"
#include "platform/UserDefaults.h"
#include "store/accessDB.h"

namespace ArticleListOrder {

QStringList sortBy(const UserDefaults& defaults)
{
    const QString column = defaults.stringForKey(CitationSettings::sortBy);
    return {column.isEmpty() ? QStringLiteral("submitDate") : column};
}

QString orderBy(const UserDefaults& defaults)
{
    const QString direction = defaults.stringForKey(CitationSettings::orderBy);
    return direction.isEmpty() ? QStringLiteral("ASC") : direction;
}

std::vector<RecordOrder::Level> savedLevels(const UserDefaults& defaults)
{
    std::vector<RecordOrder::Level> levels;
    const QVariantList saved = defaults.objectForKey(CitationSettings::sortDescription).toList();
    for (const QVariant& entry : saved) {
        const QVariantMap level = entry.toMap();
        const auto field = ArticleRecord::fieldNamed(level.value(QStringLiteral("key")).toString());
        if (field)
            levels.push_back({*field, level.value(QStringLiteral("ascending"), true).toBool()});
    }
    return levels;
}

QList<ArticleRecord> orderedRecords(accessDB& store, const QList<ArticleKey>& keys,
                                    const UserDefaults& defaults)
{
    QList<ArticleRecord> delivered;
    store.setRecieverOfArticles([&delivered](QList<ArticleRecord>& batch) {
        for (ArticleRecord& record : batch)
            delivered.append(std::move(record));
    });
    store.searchFromIDs(keys, sortBy(defaults), orderBy(defaults));
    store.setRecieverOfArticles({});

    const std::vector<RecordOrder::Level> levels = savedLevels(defaults);
    if (levels.empty())
        return delivered;
    QList<ArticleRecord> sorted;
    sorted.reserve(delivered.size());
    for (int index : RecordOrder::stableOrder(delivered, levels))
        sorted.append(std::move(delivered[index]));
    return sorted;
}

} // namespace ArticleListOrder
