#pragma once

#include "store/ArticleKey.h"
#include "store/ArticleRecord.h"
#include "store/RecordOrder.h"
#include "store/accessDB.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

#include "platform/Settings.h"

// The order of the article list as the window keeps it between runs: the
// store delivers the records by "sortBy" and "orderBy", then the table's
// saved sort levels ("articleViewSortDescription") order them, stable.
namespace ArticleListOrder {

// The stored text, or the key's start-up default when it is absent or empty.
QString textOrStartupDefault(const Settings::Key<QString>& key, const UserDefaults& defaults);

// {"submitDate"} and "ASC" when unset, as the window's queries ask.
QStringList sortBy(const UserDefaults& defaults);
QString orderBy(const UserDefaults& defaults);
// Each saved level whose key names a record field, first level first.
std::vector<RecordOrder::Level> savedLevels(const UserDefaults& defaults);

// The records of `keys` that the store holds, in that order. Takes over the
// store's receiver of articles.
QList<ArticleRecord> orderedRecords(accessDB& store, const QList<ArticleKey>& keys,
                                    const UserDefaults& defaults);
// The same for every live article (the store's liveKeys()), read in one pass
// over the table where the store can (accessDB::forEachLiveArticle()).
QList<ArticleRecord> orderedRecords(accessDB& store, const accessDB::LiveKeys& live,
                                    const UserDefaults& defaults);

} // namespace ArticleListOrder
