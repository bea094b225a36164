#pragma once

#include <QStringView>
#include <QtGlobal>

#include <array>

// How the article list orders texts: case-insensitive, an accented letter
// next to its plain one ("Müller" among the M's), runs of digits by their
// value ("9" before "10"), spaces and punctuation before digits and digits
// before letters ("de Vries" among the D's). One fixed, language-neutral
// order, so that the list, the exports and every user's machine agree.
namespace TextOrder {

// Negative, zero or positive as `a` sorts before, with or after `b`.
// Texts that differ only in letter case compare equal.
int compare(QStringView a, QStringView b);

// The first characters of a text as the order ranks them, for a cheap
// first comparison when the same text is compared many times (a sort): up
// to 24 ranks, eight to a word, the first in the highest byte. It stops at
// the first character it cannot rank on its own (a digit ends it after one
// rank, as the number's value lies beyond it).
struct Prefix
{
    static constexpr int capacity = 24;
    std::array<quint64, capacity / 8> words{};
    int length = 0;
};
Prefix prefixOf(QStringView text);

// What the prefixes alone tell: negative or positive when they decide as
// compare() would, zero when the texts themselves must be compared.
int comparePrefixes(const Prefix& a, const Prefix& b);

} // namespace TextOrder
