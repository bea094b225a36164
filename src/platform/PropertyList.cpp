/*
 * Reads and writes XML property lists as QVariant trees. Reader wraps a QXmlStreamReader and
 * descends recursively: document finds the <plist> root, plistBody takes its single value, and
 * element picks a parser by tag name, with dict and array calling element again one level deeper.
 * The first failure recorded in reason stops every loop and is reported with the reader's line
 * number. Writing walks the variant with writeValue, choosing an element by the variant's metatype
 * and passing keys and strings through xmlSafe; writeFile hands the finished bytes to
 * AtomicFile::write.
 */
#include "PropertyList.h"

#include "AtomicFile.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Nesting deeper than this is not a property list the program wrote.
constexpr int maxDepth = 512;

// One Reader parses one buffer; its reason string doubles as the failure flag, so a Reader is not
// reused after a failure.
class Reader
{
public:
    explicit Reader(const QByteArray& xml) : xml(xml) {}

    // Scans tokens until the first start element, which must be <plist>; returns nullopt and fills
    // error (if given) on any failure.
    std::optional<QVariant> document(QString* error)
    {
        std::optional<QVariant> root;
        // Stopping on failed() means nothing is read past the first recorded problem.
        while (!xml.atEnd() && !failed()) {
            const auto token = xml.readNext();
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("plist")) {
                root = plistBody();
            } else {
                fail(QStringLiteral("root element is <%1>, not <plist>").arg(xml.name()));
            }
        }
        // A malformed-XML error counts only when no failure was recorded first, so the reported
        // reason is always the earliest one.
        if (!failed() && xml.hasError())
            reason = xml.errorString();
        if (!failed() && !root)
            reason = QStringLiteral("no <plist> element");
        if (failed()) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(reason);
            return std::nullopt;
        }
        return root;
    }

private:
    bool failed() const { return !reason.isEmpty(); }
    // Keeps the first reason; later calls come from callers unwinding and would hide the real
    // cause.
    void fail(const QString& why)
    {
        if (reason.isEmpty())
            reason = why;
    }

    // Inside <plist>: exactly one value, then </plist>.
    std::optional<QVariant> plistBody()
    {
        std::optional<QVariant> value;
        // readNextStartElement returns false at </plist> or on an XML error, so a second value is
        // caught before it is parsed.
        while (xml.readNextStartElement()) {
            if (value) {
                fail(QStringLiteral("more than one value in <plist>"));
                return std::nullopt;
            }
            value = element(0);
            if (!value)
                return std::nullopt;
        }
        // On an XML error nothing is recorded here, so document reports the reader's own error
        // text instead of "empty".
        if (!value && !xml.hasError())
            fail(QStringLiteral("empty <plist>"));
        return value;
    }

    // Reads the element the reader stands on, leaving it on its end tag.
    std::optional<QVariant> element(int depth)
    {
        // The top value is depth 0 and each dict or array adds one, so a value inside 513 nested
        // containers fails; the bound also keeps the recursion from running out of stack.
        if (depth > maxDepth) {
            fail(QStringLiteral("nested too deeply"));
            return std::nullopt;
        }
        const QStringView name = xml.name();
        if (name == QLatin1String("dict"))
            return dict(depth);
        if (name == QLatin1String("array"))
            return array(depth);
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool value = name == QLatin1String("true");
            // Any content inside <true/> or <false/> is skipped, not checked.
            xml.skipCurrentElement();
            return QVariant(value);
        }
        // A child element inside a scalar raises an XML error here, returned as nullopt with no
        // reason so document reports the reader's message; an unknown tag holding only text
        // reaches the final fail instead.
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError())
            return std::nullopt;
        if (name == QLatin1String("string"))
            return QVariant(text);
        if (name == QLatin1String("integer")) {
            bool ok = false;
            // Surrounding whitespace is allowed: " 42 " gives 42, while "1e3" or a value outside
            // qint64 fails.
            const qint64 value = text.trimmed().toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("bad integer \"%1\"").arg(text));
            return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
        }
        if (name == QLatin1String("real")) {
            bool ok = false;
            const double value = text.trimmed().toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("bad real \"%1\"").arg(text));
            return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
        }
        if (name == QLatin1String("date")) {
            // Any ISO offset is accepted and turned into UTC, so "2000-01-01T01:00:00+01:00" is
            // stored as midnight UTC.
            const QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate).toUTC();
            // Dates are kept and written in UTC as ISO text, which has no form for a
            // year outside 1 to 9999: "9999-12-31T23:30:00-01:00" could not be written back.
            if (!date.isValid() || date.toString(Qt::ISODate).isEmpty()) {
                fail(QStringLiteral("bad date \"%1\"").arg(text));
                return std::nullopt;
            }
            return QVariant(date);
        }
        if (name == QLatin1String("data")) {
            // Base64 is ASCII, so Latin-1 keeps every valid character.
            QByteArray compact = text.toLatin1();
            // Line breaks and indentation written around the base64 text are removed before
            // decoding.
            compact.replace(' ', "").replace('\n', "").replace('\t', "").replace('\r', "");
            auto decoded = QByteArray::fromBase64Encoding(compact);
            if (!decoded) {
                fail(QStringLiteral("bad base64 data"));
                return std::nullopt;
            }
            return QVariant(*decoded);
        }
        fail(QStringLiteral("unknown element <%1>").arg(name));
        return std::nullopt;
    }

    // Children must alternate <key>, value; a key inside a key or two keys in a row fails.
    std::optional<QVariant> dict(int depth)
    {
        QVariantMap map;
        QString key;
        bool haveKey = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("key")) {
                if (haveKey) {
                    fail(QStringLiteral("<key> without a value"));
                    return std::nullopt;
                }
                // A child element inside <key> sets an XML error, which ends the loop below and
                // returns nullopt.
                key = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                haveKey = true;
                continue;
            }
            if (!haveKey) {
                fail(QStringLiteral("value without a <key>"));
                return std::nullopt;
            }
            auto value = element(depth + 1);
            if (!value)
                return std::nullopt;
            // QVariantMap::insert replaces, so for a repeated key the last value wins.
            map.insert(key, *value);
            haveKey = false;
        }
        if (haveKey)
            fail(QStringLiteral("<key> without a value"));
        // Covers both a dangling key and an XML error that ended the loop early.
        if (failed() || xml.hasError())
            return std::nullopt;
        return QVariant(map);
    }

    // Each child is parsed one level deeper and kept in document order; an empty <array/> gives an
    // empty list.
    std::optional<QVariant> array(int depth)
    {
        QVariantList list;
        while (xml.readNextStartElement()) {
            auto value = element(depth + 1);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        if (failed() || xml.hasError())
            return std::nullopt;
        return QVariant(list);
    }

    QXmlStreamReader xml;
    QString reason;
};

// XML 1.0 cannot carry most control characters or unpaired surrogates; a
// file holding them would not read back, so they are written as U+FFFD.
QString xmlSafe(const QString& text)
{
    // safe is built only from the first bad character on, so text with nothing to replace is
    // returned as it came.
    QString safe;
    bool changed = false;
    // Example: "a", U+0001, "b" becomes "a", U+FFFD, "b"; tab, line feed and carriage return are
    // kept.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        const bool control = u < 0x20 && u != '\t' && u != '\n' && u != '\r';
        // A high surrogate followed by a low one, and that low one after it, form a valid pair;
        // either half alone is replaced.
        const bool badSurrogate =
            (c.isHighSurrogate() && (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())) ||
            (c.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate()));
        const bool nonCharacter = u == 0xFFFE || u == 0xFFFF;
        if (control || badSurrogate || nonCharacter) {
            if (!changed)
                safe = text.left(i);
            changed = true;
            safe.append(QChar(0xFFFD));
        } else if (changed) {
            safe.append(c);
        }
    }
    return changed ? safe : text;
}

// A <string> or <key>; carriage returns are written as character references
// because a reader turns a literal one into a line feed.
void writeTextElement(QXmlStreamWriter& out, const QString& name, const QString& text)
{
    // Splitting after xmlSafe keeps carriage returns, which xmlSafe leaves alone.
    const QString safe = xmlSafe(text);
    out.writeStartElement(name);
    // "a\rb" splits into "a" and "b" and is written a&#13;b; a trailing "\r" leaves an empty last
    // piece, written only as the reference.
    const QStringList pieces = safe.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out.writeEntityReference(QStringLiteral("#13"));
        if (!pieces.at(i).isEmpty())
            out.writeCharacters(pieces.at(i));
    }
    out.writeEndElement();
}

// Picks the element from the variant's exact metatype; types not listed fall to <string>, so they
// read back as strings, not their own type.
void writeValue(QXmlStreamWriter& out, const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap: {
        // QVariantMap is ordered by key, so dict entries are written in key order whatever order
        // they were read in.
        const QVariantMap map = value.toMap();
        out.writeStartElement(QStringLiteral("dict"));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeTextElement(out, QStringLiteral("key"), it.key());
            writeValue(out, it.value());
        }
        out.writeEndElement();
        return;
    }
    case QMetaType::QVariantList:
    // A QStringList is converted and written as an array of <string> values.
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out.writeStartElement(QStringLiteral("array"));
        for (const QVariant& element : list)
            writeValue(out, element);
        out.writeEndElement();
        return;
    }
    case QMetaType::Bool:
        out.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // All integer kinds go out as decimal text through qint64, the same range the reader
        // accepts.
        out.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits let a double read back to the same value.
        out.writeTextElement(QStringLiteral("real"), QString::number(value.toDouble(), 'g', 17));
        return;
    case QMetaType::QDateTime:
        out.writeTextElement(QStringLiteral("date"),
                             value.toDateTime().toUTC().toString(Qt::ISODate));
        return;
    case QMetaType::QByteArray:
        out.writeTextElement(QStringLiteral("data"),
                             QString::fromLatin1(value.toByteArray().toBase64()));
        return;
    default:
        // An invalid variant gives an empty <string>.
        writeTextElement(out, QStringLiteral("string"), value.toString());
        return;
    }
}

} // namespace

namespace PropertyList {

std::optional<QVariant> fromData(const QByteArray& xml, QString* error)
{
    // A fresh Reader per call, so no parse state carries over between documents.
    return Reader(xml).document(error);
}

std::optional<QVariant> readFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The error is QFile's own message, with no line number, unlike parse errors.
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return fromData(file.readAll(), error);
}

// Produces the XML declaration, the plist DOCTYPE and a version 1.0 <plist> holding the one value,
// indented with tabs.
QByteArray toData(const QVariant& value)
{
    QByteArray bytes;
    QXmlStreamWriter out(&bytes);
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(-1); // one tab per level
    out.writeStartDocument();
    out.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    out.writeStartElement(QStringLiteral("plist"));
    out.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeValue(out, value);
    out.writeEndElement();
    out.writeEndDocument();
    return bytes;
}

bool writeFile(const QString& path, const QVariant& value, QString* error)
{
    // Parse errors cannot occur here; any failure reported comes from AtomicFile::write.
    return AtomicFile::write(path, toData(value), error);
}

} // namespace PropertyList
