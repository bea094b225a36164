#include "citation/RisPages.h"

#include <QRegularExpression>

PageRange pageRange(const QString& pages)
{
    // Optional letters, digits, optional letters; twice, joined by a hyphen.
    static const QRegularExpression range(
        QStringLiteral("^([A-Za-z]*)([0-9]+)([A-Za-z]*)-([A-Za-z]*)([0-9]+)([A-Za-z]*)$"));
    const QString text = pages.trimmed();
    const QRegularExpressionMatch match = range.match(text);
    if (!match.hasMatch())
        return {text, {}};
    const QString startDigits = match.captured(2);
    QString endDigits = match.captured(5);
    // The last page takes the first page's leading digits it left out.
    if (endDigits.size() < startDigits.size())
        endDigits.prepend(startDigits.left(startDigits.size() - endDigits.size()));
    // A last page without a letter before its digits has the first page's
    // (R12-9 is R12 to R19).
    const QString prefix = match.captured(4).isEmpty() ? match.captured(1) : match.captured(4);
    return {match.captured(1) + startDigits + match.captured(3),
            prefix + endDigits + match.captured(6)};
}
