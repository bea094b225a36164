// The property-list reader and writer: whatever is read must write out as a
// document that reads back as the same values.
#include "FuzzSupport.h"

#include "platform/PropertyList.h"

#include <QDateTime>

#include <cmath>

namespace {

// Value equality as the file format keeps it: dates to the second (the
// writer gives no fractions of a second), a NaN equal to a NaN.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType())
        return false;
    switch (a.metaType().id()) {
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.size() != y.size())
            return false;
        for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j) {
            if (i.key() != j.key() || !sameValue(i.value(), j.value()))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameValue(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case QMetaType::QDateTime: {
        // Whole seconds, rounded down as the written time of day is, also before 1970.
        const auto seconds = [](const QVariant& date) {
            const qint64 ms = date.toDateTime().toMSecsSinceEpoch();
            return ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
        };
        return seconds(a) == seconds(b);
    }
    default:
        return a == b;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    const auto value = PropertyList::fromData(inputBytes(data, size), &error);
    if (!value) {
        FUZZ_CHECK(!error.isEmpty()); // a refusal always says why
        return 0;
    }
    const QByteArray written = PropertyList::toData(*value);
    const auto reread = PropertyList::fromData(written, &error);
    if (!reread)
        std::fprintf(stderr, "written document refused: %s\n%s\n", qPrintable(error),
                     written.constData());
    FUZZ_CHECK(reread);
    FUZZ_CHECK(sameValue(*value, *reread));
    // Writing what was read back changes nothing more.
    FUZZ_CHECK(PropertyList::toData(*reread) == written);
    return 0;
}
