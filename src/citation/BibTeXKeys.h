#pragma once

#include <QSet>
#include <QString>

// The citation keys of one BibTeX file: the first author's last name in
// ASCII letters and digits, "_", the year, "_", the ID ("Jarvelainen_2001_
// 12345"), a key already given in the file followed by a, b, ... z, aa, ...
class BibTeXKeys
{
public:
    // The next article's key, unique within this file.
    QString keyFor(const QString& authors, const QString& year, const QString& ID);

    // The first author of an authors text: the text before its first comma,
    // or the whole text when it holds none.
    static QString firstAuthor(const QString& authors);

private:
    QSet<QString> used;
};
