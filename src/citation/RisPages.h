#pragma once

#include <QString>

// The first and last page of an article as RIS writes them (SP, EP).
struct PageRange
{
    QString start;
    QString end; // empty for a single page or pages that are no range
};

// PubMed shortens the last page to the digits that change ("1965-77",
// "R12-9"); the range is written out in full (1965, 1977; R12, R19). Pages
// that are not one range ("iii-xii, 1-20", "e0123") are kept whole as the
// start.
PageRange pageRange(const QString& pages);
