#pragma once

#include "citation/FormatStyle.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The style file "formatStyle.dat": an XML property list whose root array
// holds one dictionary per style in table order, each with "name" (a string)
// and "format" (an array of twelve strings).
namespace FormatStyleFile {

QVariant toVariant(const QList<FormatStyle>& styles);
// No value (and a one-line reason) when the tree is not that shape.
std::optional<QList<FormatStyle>> fromVariant(const QVariant& root, QString* error = nullptr);

std::optional<QList<FormatStyle>> readFile(const QString& path, QString* error = nullptr);
// Atomic: the old file stays as it was when the write fails.
bool writeFile(const QString& path, const QList<FormatStyle>& styles, QString* error = nullptr);

} // namespace FormatStyleFile
