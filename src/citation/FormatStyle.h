#pragma once

#include "citation/CitationRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// A citation format: twelve texts alternating content and separator
// (content 1, separator 1, ... content 6, separator 6). A content names a
// record key ("authors", "title", ...); a separator is written as typed. Any
// item that names a record key is replaced by the record's value, any other
// is written literally.
struct FormatStyle
{
    QString name;
    QStringList format;

    friend bool operator==(const FormatStyle&, const FormatStyle&) = default;
};

namespace FormatStyles {

inline constexpr int contentCount = 6;
inline constexpr int formatLength = 2 * contentCount;

// "Vancouver Style": authors " " title " " journal " " year ";" volume ":"
// pages ".".
FormatStyle defaultStyle();

// The items a content pop-up offers: the record keys worth citing, the DOI
// and the PubMed ID among them.
QStringList contentItems();

// The reference list of `records` in `format`: the twelve items of each
// record in order, then a line feed.
QString reformatting(const QStringList& format, const QList<CitationRecord>& records);

// The authors as a reference list writes them: "Smith, J.", "Smith, J. &
// Doe, A.", "Smith, J., Doe, A. & Roe, B.".
QString authorText(const QString& authors);

} // namespace FormatStyles
