#include "citation/ArticleListOrder.h"

#include "platform/Settings.h"
#include "store/accessDB.h"

namespace ArticleListOrder {

QString textOrStartupDefault(const Settings::Key<QString>& key, const UserDefaults& defaults)
{
    const QString text = key.read(defaults);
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
