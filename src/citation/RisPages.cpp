#include "citation/RisPages.h"

#include <optional>

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// One page of a range: optional letters, digits, optional letters.
struct Page
{
    QStringView before, digits, after;
};

// The characters of `text` from `at` on that `test` accepts, and `at` moved
// past them.
template <typename Test> QStringView takeWhile(QStringView text, qsizetype& at, Test test)
{
    const qsizetype start = at;
    while (at < text.size() && test(text.at(at)))
        ++at;
    return text.sliced(start, at - start);
}

// The page that starts at `at`, `at` moved past it; no value without digits.
std::optional<Page> takePage(QStringView text, qsizetype& at)
{
    Page page;
    page.before = takeWhile(text, at, isAsciiLetter);
    page.digits = takeWhile(text, at, isAsciiDigit);
    page.after = takeWhile(text, at, isAsciiLetter);
    if (page.digits.isEmpty())
        return std::nullopt;
    return page;
}

// Two pages joined by a hyphen and nothing else; exports ask once per
// article, so no regular expression.
std::optional<std::pair<Page, Page>> twoPages(QStringView text)
{
    qsizetype at = 0;
    const auto first = takePage(text, at);
    if (!first || at >= text.size() || text.at(at) != u'-')
        return std::nullopt;
    ++at;
    const auto last = takePage(text, at);
    if (!last || at != text.size())
        return std::nullopt;
    return std::pair(*first, *last);
}

} // namespace

PageRange pageRange(const QString& pages)
{
    const QString text = pages.trimmed();
    const auto range = twoPages(text);
    if (!range)
        return {text, {}};
    const auto& [first, last] = *range;
    // The last page takes the first page's leading digits it left out.
    QString endDigits = last.digits.toString();
    if (endDigits.size() < first.digits.size())
        endDigits.prepend(first.digits.first(first.digits.size() - endDigits.size()));
    // A last page without a letter before its digits has the first page's
    // (R12-9 is R12 to R19).
    const QStringView prefix = last.before.isEmpty() ? first.before : last.before;
    return {first.before.toString() + first.digits + first.after,
            prefix.toString() + endDigits + last.after};
}
