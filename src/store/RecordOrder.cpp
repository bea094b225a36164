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

} // namespace

std::vector<int> stableOrder(const QList<ArticleRecord>& records, const std::vector<Level>& levels)
{
    std::vector<int> order(records.size());
    if (levels.empty()) {
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    const Level first = levels.front();
    std::vector<Entry> entries;
    entries.reserve(records.size());
    for (int i = 0; i < int(records.size()); ++i)
        entries.push_back({TextOrder::prefixOf(records.at(i).*first.field), i});

    const auto directed = [](const Level& level, int order) {
        return level.ascending ? order < 0 : order > 0;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const ArticleRecord& left = records.at(a.index);
        const ArticleRecord& right = records.at(b.index);
        int order = TextOrder::comparePrefixes(a.prefix, b.prefix);
        if (order == 0)
            order = TextOrder::compare(left.*first.field, right.*first.field);
        if (order != 0)
            return directed(first, order);
        for (auto level = levels.begin() + 1; level != levels.end(); ++level) {
            order = TextOrder::compare(left.*level->field, right.*level->field);
            if (order != 0)
                return directed(*level, order);
        }
        return false;
    });
    for (std::size_t row = 0; row < entries.size(); ++row)
        order[row] = entries[row].index;
    return order;
}

} // namespace RecordOrder
