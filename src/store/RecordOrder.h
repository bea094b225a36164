#pragma once

#include "store/ArticleRecord.h"
#include "store/TextOrder.h"

#include <QList>
#include <QString>

#include <vector>

// The order of the article list: record fields compared as TextOrder
// compares texts (case-insensitive, accents next to their letter, numbers by
// value), level by level; records equal on every level keep their order.
namespace RecordOrder {

using Field = ArticleRecord::Field;

struct Level
{
    Field field;
    bool ascending;
};

// The stable order of `records` by `levels`: element i is the index of the
// record that belongs at row i. Without levels, the order as given.
std::vector<int> stableOrder(const QList<ArticleRecord>& records, const std::vector<Level>& levels);

// The same, with the first level's TextOrder::prefixOf() of every record
// already worked out (element i for record i), as a list does that takes its
// records batch by batch while they are still at hand.
std::vector<int> stableOrder(const QList<ArticleRecord>& records, const std::vector<Level>& levels,
                             const std::vector<TextOrder::Prefix>& firstPrefixes);

} // namespace RecordOrder
