/*
 * Converts between the style list and the property-list tree stored on disk. toVariant builds an
 * array of name/format dictionaries. fromVariant checks that shape and rebuilds the styles.
 * readFile and writeFile wrap these around the property-list reader and writer. Any malformed
 * style rejects the whole tree, and the first reason found is reported.
 */
#include "citation/FormatStyleFile.h"

#include "platform/PropertyList.h"

namespace {

bool isKind(const QVariant& value, QMetaType::Type kind)
{
    // The type id must match exactly, so a value that merely converts, such as a number for the
    // name, is rejected.
    return value.metaType().id() == kind;
}

std::optional<FormatStyle> styleFromVariant(const QVariant& value, QString& why)
{
    const QVariantMap entry = value.toMap();
    const QVariant name = entry.value(QStringLiteral("name"));
    const QVariant format = entry.value(QStringLiteral("format"));
    // toMap() of a non-map gives an empty map, whose lookups are invalid, so this one test also
    // catches a root item that is not a dictionary.
    if (!isKind(value, QMetaType::QVariantMap) || !isKind(name, QMetaType::QString) ||
        !isKind(format, QMetaType::QVariantList)) {
        why = QStringLiteral("a style is not {\"name\": text, \"format\": array}");
        return std::nullopt;
    }
    FormatStyle style{name.toString(), {}};
    const QVariantList items = format.toList();
    // Collection stops at the first non-string. A 12-item array whose fifth item is a number
    // leaves four texts, and the size test below rejects it.
    for (const QVariant& item : items) {
        if (!isKind(item, QMetaType::QString))
            break;
        style.format.append(item.toString());
    }
    if (style.format.size() != FormatStyles::formatLength ||
        items.size() != FormatStyles::formatLength) {
        why = QStringLiteral("the format of the style \"%1\" is not %2 texts")
                  .arg(style.name)
                  .arg(FormatStyles::formatLength);
        return std::nullopt;
    }
    return style;
}

} // namespace

namespace FormatStyleFile {

QVariant toVariant(const QList<FormatStyle>& styles)
{
    QVariantList root;
    for (const FormatStyle& style : styles)
        root.append(QVariantMap{{QStringLiteral("name"), style.name},
                                {QStringLiteral("format"), QVariant(style.format).toList()}});
    return root;
}

std::optional<QList<FormatStyle>> fromVariant(const QVariant& root, QString* error)
{
    QString why;
    QList<FormatStyle> styles;
    if (!isKind(root, QMetaType::QVariantList)) {
        why = QStringLiteral("the root is not an array");
    } else {
        for (const QVariant& value : root.toList()) {
            const auto style = styleFromVariant(value, why);
            // The failing style has already set `why`, so the loop ends and the failure path below
            // runs. An empty root array gives an empty list.
            if (!style)
                break;
            styles.append(*style);
        }
    }
    // Failure is detected by a non-empty reason, and every failing branch sets a non-empty one.
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    return styles;
}

std::optional<QList<FormatStyle>> readFile(const QString& path, QString* error)
{
    const auto root = PropertyList::readFile(path, error);
    if (!root)
        return std::nullopt;
    return fromVariant(*root, error);
}

bool writeFile(const QString& path, const QList<FormatStyle>& styles, QString* error)
{
    return PropertyList::writeFile(path, toVariant(styles), error);
}

} // namespace FormatStyleFile
