/*
 * Sorts article records into list order and answers a vector of record indices instead of moving
 * the records. Each record becomes an Entry holding its first level's TextOrder prefix and its
 * index. The stable sort compares prefixes first, compares the full texts only on a prefix tie,
 * then walks the further levels. One entry point works the prefixes out itself; the other takes
 * them ready-made.
 */
#include "store/RecordOrder.h"

#include "store/TextOrder.h"

#include <algorithm>
#include <numeric>

namespace RecordOrder {

namespace {

// The first level's prefix is worked out once per record, not per
// comparison: most comparisons of a sort are settled by it without asking
// the collator.
struct Entry
{
    TextOrder::Prefix prefix;
    int index;
};

// As TextOrder::compare, but equal texts are not handed to the collator:
// most ties of a sort are equal texts (one author's articles).
int compareTexts(const QString& a, const QString& b)
{
    return a == b ? 0 : TextOrder::compare(a, b);
}

std::vector<int> sortEntries(const QList<ArticleRecord>& records, const std::vector<Level>& levels,
                             std::vector<Entry>& entries)
{
    const Level first = levels.front();
    // Turns a three-way result into "a before b": ascending wants a negative order, descending a
    // positive one, so order -1 puts a first only when ascending.
    const auto directed = [](const Level& level, int order) {
        return level.ascending ? order < 0 : order > 0;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        // Equal prefixes settle nothing, so the full first-level texts are compared next.
        int order = TextOrder::comparePrefixes(a.prefix, b.prefix);
        if (order != 0)
            return directed(first, order);
        const ArticleRecord& left = records.at(a.index);
        const ArticleRecord& right = records.at(b.index);
        order = compareTexts(left.*first.field, right.*first.field);
        if (order != 0)
            return directed(first, order);
        for (auto level = levels.begin() + 1; level != levels.end(); ++level) {
            order = compareTexts(left.*level->field, right.*level->field);
            if (order != 0)
                return directed(*level, order);
        }
        // Equal on every level: stable_sort then keeps the given order.
        return false;
    });
    std::vector<int> order(entries.size());
    for (std::size_t row = 0; row < entries.size(); ++row)
        order[row] = entries[row].index;
    return order;
}

std::vector<int> inGivenOrder(qsizetype count)
{
    std::vector<int> order(count);
    // 0, 1, 2, ...: each record stays at its own row.
    std::iota(order.begin(), order.end(), 0);
    return order;
}

} // namespace

std::vector<int> stableOrder(const QList<ArticleRecord>& records, const std::vector<Level>& levels)
{
    if (levels.empty())
        return inGivenOrder(records.size());
    const QString ArticleRecord::*first = levels.front().field;
    std::vector<Entry> entries;
    entries.reserve(records.size());
    for (int i = 0; i < int(records.size()); ++i)
        entries.push_back({TextOrder::prefixOf(records.at(i).*first), i});
    return sortEntries(records, levels, entries);
}

std::vector<int> stableOrder(const QList<ArticleRecord>& records, const std::vector<Level>& levels,
                             const std::vector<TextOrder::Prefix>& firstPrefixes)
{
    // Prefix i must belong to record i, or the sort mixes up rows.
    Q_ASSERT(firstPrefixes.size() == std::size_t(records.size()));
    if (levels.empty())
        return inGivenOrder(records.size());
    std::vector<Entry> entries;
    entries.reserve(records.size());
    for (int i = 0; i < int(records.size()); ++i)
        entries.push_back({firstPrefixes[i], i});
    return sortEntries(records, levels, entries);
}

} // namespace RecordOrder
