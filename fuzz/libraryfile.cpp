// The library-file reader and its tokenizer. The reader is a strict, fast
// reading of what the generic property-list reader reads: every document it
// accepts, the generic reader accepts as the same tree, and what it writes
// reads back as the same record.
#include "FuzzSupport.h"

#include "library/LibraryFile.h"
#include "platform/PropertyList.h"

#include <QVariantMap>

namespace {

QVariant variantOf(const IndexTree& tree)
{
    QVariantMap initials;
    for (auto initial = tree.cbegin(); initial != tree.cend(); ++initial) {
        QVariantMap names;
        for (auto name = initial->cbegin(); name != initial->cend(); ++name) {
            QVariantMap years;
            for (auto year = name->cbegin(); year != name->cend(); ++year) {
                QVariantList keys;
                for (const ArticleKey& key : *year)
                    keys.append(QVariantMap{{QStringLiteral("ID"), key.ID},
                                            {QStringLiteral("type"), key.type}});
                years.insert(year.key(), keys);
            }
            names.insert(name.key(), years);
        }
        initials.insert(initial.key(), names);
    }
    return initials;
}

QVariant variantOf(const LibraryRecord& record)
{
    return QVariantMap{{QStringLiteral("name"), record.name},
                       {QStringLiteral("type"), record.type},
                       {QStringLiteral("journalList"), variantOf(record.journalList)},
                       {QStringLiteral("authorList"), variantOf(record.authorList)}};
}

// The generic tree with the root entries the library reader skips left out.
QVariant knownEntries(const QVariant& root)
{
    const QVariantMap map = root.toMap();
    QVariantMap known;
    for (const char* key : {"name", "type", "journalList", "authorList"}) {
        if (map.contains(QLatin1StringView(key)))
            known.insert(QLatin1StringView(key), map.value(QLatin1StringView(key)));
    }
    return known;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml = inputBytes(data, size);
    QString error;
    const auto record = LibraryFile::fromData(xml, &error);
    if (!record) {
        FUZZ_CHECK(!error.isEmpty()); // a refusal always says why
        return 0;
    }
    const auto generic = PropertyList::fromData(xml, &error);
    if (!generic)
        std::fprintf(stderr, "only the library reader accepts it: %s\n", qPrintable(error));
    FUZZ_CHECK(generic);
    FUZZ_CHECK(variantOf(*record) == knownEntries(*generic));

    // What is written reads back as the same record, and is what the
    // generic writer writes for the same tree.
    const QByteArray written = LibraryFile::toData(*record);
    const auto reread = LibraryFile::fromData(written, &error);
    if (!reread)
        std::fprintf(stderr, "written file refused: %s\n", qPrintable(error));
    FUZZ_CHECK(reread);
    FUZZ_CHECK(*reread == *record);
    FUZZ_CHECK(written == PropertyList::toData(variantOf(*record)));
    return 0;
}
