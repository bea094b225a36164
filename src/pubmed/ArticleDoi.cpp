#include "pubmed/ArticleDoi.h"

#include "pubmed/ArticleSetReader.h"
#include "pubmed/PubMedXML.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using Range = std::pair<qsizetype, qsizetype>; // [begin, end) in the document

// The first `needle` in `xml` at or after `from`; -1 when there is none.
// This reading exists to be fast, and most of its time goes into these
// searches for short tags through a few kilobytes: where SSE2 is at hand,
// sixteen places are tested at once for the needle's first and last byte, and
// only a place where both match is compared whole; what is left at the end,
// and every search without SSE2, is glibc's memmem.
qsizetype find(QByteArrayView xml, QByteArrayView needle, qsizetype from = 0)
{
    if (from < 0 || from > xml.size())
        return -1;
    const char* const text = xml.data() + from;
    const size_t size = size_t(xml.size() - from);
    const size_t length = size_t(needle.size());
    size_t at = 0; // where the search by memmem begins
    if (length == 1) {
        const void* found = std::memchr(text, needle.front(), size);
        return found == nullptr ? -1 : static_cast<const char*>(found) - xml.data();
    }
#ifdef __SSE2__
    if (length >= 2) {
        constexpr size_t group = 16;
        const __m128i first = _mm_set1_epi8(needle.front());
        const __m128i last = _mm_set1_epi8(needle.back());
        for (; at + length - 1 + group <= size; at += group) {
            const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            const __m128i ends =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + length - 1));
            unsigned mask = unsigned(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
            while (mask != 0) {
                const size_t place = at + size_t(__builtin_ctz(mask));
                if (std::memcmp(text + place + 1, needle.data() + 1, length - 2) == 0)
                    return qsizetype(from + place);
                mask &= mask - 1;
            }
        }
    }
#endif
    const void* found = ::memmem(text + at, size - at, needle.data(), length);
    return found == nullptr ? -1 : static_cast<const char*>(found) - xml.data();
}

bool contains(QByteArrayView xml, QByteArrayView needle)
{
    return find(xml, needle) >= 0;
}

bool isNameEnd(char c)
{
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first start tag "<name" (not a longer name sharing its start) in
// [from, to); -1 when there is none.
qsizetype findStartTag(QByteArrayView xml, QByteArrayView name, qsizetype from, qsizetype to)
{
    char open[64];
    if (name.size() + 1 > qsizetype(sizeof open))
        return -1;
    open[0] = '<';
    std::memcpy(open + 1, name.data(), size_t(name.size()));
    const QByteArrayView tag(open, name.size() + 1);
    for (qsizetype at = find(xml, tag, from); at >= 0 && at < to; at = find(xml, tag, at + 1)) {
        const qsizetype after = at + tag.size();
        if (after < xml.size() && isNameEnd(xml.at(after)))
            return at;
    }
    return -1;
}

// The DOI read from the whole document, as the reader gives it.
QString fullRead(QByteArrayView xml)
{
    PubMedXML reader;
    reader.setData(xml.toByteArray());
    return reader.doi();
}

// Markup whose tags a byte search could mistake, or that the reader treats
// specially (comments, CDATA sections, a DTD with declarations of its own);
// such documents are read whole. Each begins with "<!", as does the plain
// document type line PubMed writes.
bool hasUnusualMarkup(QByteArrayView xml)
{
    // Found by their "!", rare in PubMed's text, rather than by "<", met
    // every few bytes.
    for (qsizetype mark = find(xml, "!"); mark >= 0; mark = find(xml, "!", mark + 1)) {
        if (mark == 0 || xml.at(mark - 1) != '<')
            continue;
        const QByteArrayView rest = xml.sliced(mark - 1);
        const qsizetype end = find(rest, ">");
        if (!rest.startsWith("<!DOCTYPE") || end < 0 || contains(rest.first(end), "["))
            return true;
    }
    if (!xml.startsWith("<?xml"))
        return !xml.startsWith('<'); // a byte-order mark or UTF-16
    const qsizetype end = find(xml, "?>");
    const QByteArray declaration = xml.first(end < 0 ? xml.size() : end).toByteArray().toLower();
    return declaration.contains("encoding") && !declaration.contains("utf-8");
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether a start tag "<name" (not a longer name) begins at `at`.
bool isStartTag(QByteArrayView xml, qsizetype at, QByteArrayView name)
{
    const qsizetype after = at + 1 + name.size();
    return after < xml.size() && xml.at(at) == '<' && xml.sliced(at + 1).startsWith(name) &&
           isNameEnd(xml.at(after));
}

// Where the set's last child ends: before the set's end tag and the blanks
// around it; -1 when the document does not end with that tag.
qsizetype lastChildEnd(QByteArrayView xml)
{
    constexpr QByteArrayView setEnd = "</PubmedArticleSet>";
    qsizetype end = xml.size();
    while (end > 0 && isBlank(xml.at(end - 1)))
        --end;
    if (!xml.first(end).endsWith(setEnd))
        return -1;
    end -= setEnd.size();
    while (end > 0 && isBlank(xml.at(end - 1)))
        --end;
    return end;
}

struct Entry
{
    Range range; // from its start tag through its end tag
    bool book = false;
    qsizetype data = -1; // an article's PubmedData (or PubmedBookData) start tag
};

// The set's one entry: its first child, a PubmedArticle or PubmedBookArticle,
// which ends where the set's children end and is the only one. No value for
// anything else, nor for an article that holds another "<Pubmed..." tag
// before its data: such documents are read whole.
std::optional<Entry> onlyEntry(QByteArrayView xml)
{
    const qsizetype end = lastChildEnd(xml);
    const qsizetype set = end < 0 ? -1 : findStartTag(xml, "PubmedArticleSet", 0, end);
    const qsizetype setOpenEnd = set < 0 ? -1 : find(xml, ">", set);
    const qsizetype first = setOpenEnd < 0 ? -1 : find(xml, "<", setOpenEnd + 1);
    if (first < 0 || first >= end)
        return std::nullopt;
    for (const QByteArrayView name :
         {QByteArrayView("PubmedArticle"), QByteArrayView("PubmedBookArticle")}) {
        if (!isStartTag(xml, first, name))
            continue;
        const QByteArray close = "</" + name.toByteArray() + '>';
        if (!xml.first(end).endsWith(close))
            return std::nullopt;
        Entry entry{Range{first, end}, name == "PubmedBookArticle"};
        // An article's data is found by the search that would also meet a
        // second entry's start tag before it.
        if (!entry.book) {
            const qsizetype pubmed = find(xml, "<Pubmed", first + 1);
            if (pubmed >= 0 && pubmed < end) {
                if (!isStartTag(xml, pubmed, "PubmedData") &&
                    !isStartTag(xml, pubmed, "PubmedBookData"))
                    return std::nullopt;
                entry.data = pubmed;
            }
        }
        // The entry's first end tag is the last child's: no entry follows.
        const qsizetype from = entry.data >= 0 ? entry.data : first;
        if (find(xml, close, from) != end - close.size())
            return std::nullopt;
        return entry;
    }
    return std::nullopt;
}

// What parsing one element of the document gave.
enum class Outcome { Found, None, Unsure };

struct Search
{
    Outcome outcome = Outcome::None;
    QString doi;
};

// Parses the element that starts at the fragment's first byte, looking for
// the first id element whose type attribute says "doi" and that holds text
// of its own (the text before its first child element, not only blanks).
// The id elements are every child of the element's first `list` child, or,
// without a list, the element's own children named `idName`.
Search firstDoiIn(QByteArrayView fragment, QStringView list, QStringView idName,
                  QLatin1StringView typeAttribute)
{
    QXmlStreamReader xml(QByteArray::fromRawData(fragment.data(), fragment.size()));
    xml.setNamespaceProcessing(false);
    const int idDepth = list.isEmpty() ? 2 : 3;
    int depth = 0;
    bool inList = false, listSeen = false;
    bool capturing = false, leadingDone = false, isDoi = false;
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (capturing) {
                leadingDone = true;
            } else if (depth == 2 && !list.isEmpty()) {
                inList = !listSeen && xml.name() == list;
                listSeen = listSeen || inList;
            } else if (depth == idDepth && (list.isEmpty() ? xml.name() == idName : inList)) {
                capturing = true;
                leadingDone = false;
                isDoi = xml.attributes().value(typeAttribute) == u"doi";
                text.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            if (capturing && !leadingDone)
                text += xml.text();
            break;
        case QXmlStreamReader::EntityReference:
            if (capturing && !leadingDone)
                text += xml.name();
            break;
        case QXmlStreamReader::EndElement:
            if (capturing && depth == idDepth) {
                capturing = false;
                if (isDoi && !text.trimmed().isEmpty())
                    return {Outcome::Found, text};
            } else if (inList && depth == 2) {
                return {}; // only the first list counts
            }
            if (--depth == 0)
                return {};
            break;
        default:
            break;
        }
    }
    // An error inside the element: only the whole document can tell.
    return {Outcome::Unsure, {}};
}

// Whether `region` holds as many end tags as start tags, never more: the
// element that begins after it is a sibling of the one before it.
bool closesEveryElement(QByteArrayView region)
{
    int depth = 0;
    for (qsizetype at = find(region, "<"); at >= 0; at = find(region, "<", at + 1)) {
        if (at + 1 >= region.size())
            return false;
        const char next = region.at(at + 1);
        if (next == '/') {
            if (--depth < 0)
                return false;
        } else if (next != '?' && next != '!') {
            const qsizetype end = find(region, ">", at);
            if (end < 0)
                return false;
            if (region.at(end - 1) != '/')
                ++depth;
        }
    }
    return depth == 0;
}

// The value of the attribute `name` in the attribute text of a start tag;
// empty when it has none.
QByteArrayView attributeValue(QByteArrayView attributes, QByteArrayView name)
{
    for (qsizetype at = find(attributes, name); at >= 0; at = find(attributes, name, at + 1)) {
        if (at == 0 || !isNameEnd(attributes.at(at - 1)))
            continue; // the end of a longer name ("EIdType" for "IdType")
        qsizetype i = at + name.size();
        while (i < attributes.size() && isNameEnd(attributes.at(i)) && attributes.at(i) != '/')
            ++i;
        if (i >= attributes.size() || attributes.at(i) != '=')
            continue;
        ++i;
        while (i < attributes.size() && QChar::isSpace(uchar(attributes.at(i))))
            ++i;
        if (i >= attributes.size() || (attributes.at(i) != '"' && attributes.at(i) != '\''))
            return {};
        const qsizetype end = find(attributes, QByteArrayView(attributes.data() + i, 1), i + 1);
        return end < 0 ? QByteArrayView() : attributes.sliced(i + 1, end - i - 1);
    }
    return {};
}

// firstDoiIn() over the ArticleIdList of the container element at
// `container`, read from the bytes: most lists are plain, each child
// "<ArticleId IdType=...>text</ArticleId>" without references, line breaks
// or markup inside, and need no parser. Unsure for any other list.
Search plainArticleIdList(QByteArrayView xml, qsizetype container, qsizetype entryEnd)
{
    const Search unsure{Outcome::Unsure, {}};
    const qsizetype containerOpenEnd = find(xml, ">", container);
    const qsizetype list = findStartTag(xml, "ArticleIdList", container, entryEnd);
    if (containerOpenEnd < 0 || xml.at(containerOpenEnd - 1) == '/' || list <= containerOpenEnd ||
        !closesEveryElement(xml.sliced(containerOpenEnd + 1, list - containerOpenEnd - 1)))
        return unsure;
    const qsizetype listOpenEnd = find(xml, ">", list);
    if (listOpenEnd < 0 || xml.at(listOpenEnd - 1) == '/')
        return unsure;
    qsizetype at = listOpenEnd + 1;
    while (true) {
        const qsizetype tag = find(xml, "<", at);
        if (tag < 0 || tag + 1 >= xml.size())
            return unsure;
        if (xml.at(tag + 1) == '/')
            return xml.sliced(tag).startsWith("</ArticleIdList>") ? Search{} : unsure;
        const qsizetype tagEnd = find(xml, ">", tag);
        if (tagEnd < 0 || xml.at(tagEnd - 1) == '/')
            return unsure;
        qsizetype nameEnd = tag + 1;
        while (nameEnd < tagEnd && !isNameEnd(xml.at(nameEnd)))
            ++nameEnd;
        const QByteArrayView name = xml.sliced(tag + 1, nameEnd - tag - 1);
        const QByteArrayView attributes = xml.sliced(nameEnd, tagEnd - nameEnd);
        const qsizetype textEnd = find(xml, "<", tagEnd + 1);
        if (textEnd < 0 || contains(attributes, "&"))
            return unsure;
        const QByteArrayView text = xml.sliced(tagEnd + 1, textEnd - tagEnd - 1);
        const QByteArrayView rest = xml.sliced(textEnd);
        if (contains(text, "&") || contains(text, "\r") || !rest.startsWith("</") ||
            !rest.sliced(2).startsWith(name) || rest.size() < name.size() + 3 ||
            rest.at(name.size() + 2) != '>')
            return unsure;
        if (attributeValue(attributes, "IdType") == "doi") {
            const QString doi = QString::fromUtf8(text);
            if (!doi.trimmed().isEmpty())
                return {Outcome::Found, doi};
        }
        at = textEnd + name.size() + 3;
    }
}

// The fragment from `start` to the end of the entry.
Search searchFrom(QByteArrayView xml, qsizetype start, const Range& entry, QStringView list,
                  QStringView idName, QLatin1StringView typeAttribute)
{
    return firstDoiIn(xml.sliced(start, entry.second - start), list, idName, typeAttribute);
}

std::optional<QString> quickRead(QByteArrayView xml)
{
    if (hasUnusualMarkup(xml))
        return std::nullopt;
    const auto entry = onlyEntry(xml);
    if (!entry)
        return std::nullopt;
    const Range& range = entry->range;
    const auto find = [&](QByteArrayView name) {
        return findStartTag(xml, name, range.first, range.second);
    };

    // The ArticleIdList of a book's document, then that of the entry's data.
    QList<qsizetype> containers;
    if (entry->book)
        containers = {find("BookDocument"), find("PubmedBookData")};
    else
        containers = {entry->data};
    for (qsizetype at : containers) {
        if (at < 0)
            continue;
        Search search = plainArticleIdList(xml, at, range.second);
        if (search.outcome == Outcome::Unsure)
            search = searchFrom(xml, at, range, u"ArticleIdList", {}, QLatin1StringView("IdType"));
        if (search.outcome == Outcome::Unsure)
            return std::nullopt;
        if (search.outcome == Outcome::Found)
            return search.doi;
    }

    // Else the first DOI among the ELocationIDs of MedlineCitation/Article.
    const qsizetype citation = entry->book ? -1 : find("MedlineCitation");
    const qsizetype article =
        citation < 0 ? -1 : findStartTag(xml, "Article", citation, range.second);
    if (article < 0 || findStartTag(xml, "ELocationID", article, range.second) < 0)
        return QString();
    const Search search =
        searchFrom(xml, article, range, {}, u"ELocationID", QLatin1StringView("EIdType"));
    if (search.outcome == Outcome::Unsure)
        return std::nullopt;
    return search.doi;
}

// Reads the whole file `name` (relative to the open folder `folder`, or a
// path) into `bytes`; false when it cannot be read or is larger than any
// document the reader accepts.
bool readWhole(int folder, const QString& name, QByteArray& bytes)
{
    // Non-blocking, so that a pipe of that name cannot stall the reading.
    const int fd =
        ::openat(folder, QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Read until a read comes back short: the end of a regular file. Most
    // files fit the first read, so no call asks for the file's size.
    constexpr qsizetype step = 64 * 1024;
    qsizetype done = 0;
    bool read = true;
    while (true) {
        if (bytes.size() < done + step)
            bytes.resize(done + step);
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(step));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || done + got > pubmedxml::MaxDocumentBytes) {
            read = false;
            break;
        }
        done += got;
        if (got < step)
            break;
    }
    ::close(fd);
    bytes.resize(read ? done : 0);
    return read;
}

} // namespace

namespace ArticleDoi {

QString doiOfDocument(QByteArrayView xml)
{
    if (auto doi = quickRead(xml))
        return *doi;
    return fullRead(xml);
}

QString doiOfArticleFile(const QString& fileName, const QString& xmlDirectory)
{
    QByteArray bytes;
    if (!readWhole(AT_FDCWD, xmlDirectory + u'/' + fileName + u".xml", bytes))
        return QString();
    return doiOfDocument(bytes);
}

FolderReader::FolderReader(const QString& xmlDirectory)
    : folder(
          ::open(QFile::encodeName(xmlDirectory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

FolderReader::~FolderReader()
{
    if (folder >= 0)
        ::close(folder);
}

QString FolderReader::doiOfArticleFile(const QString& fileName)
{
    if (folder < 0 || fileName.contains(u'/') || !readWhole(folder, fileName + u".xml", buffer))
        return QString();
    return doiOfDocument(buffer);
}

} // namespace ArticleDoi
