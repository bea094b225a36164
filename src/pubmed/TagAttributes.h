#pragma once

#include "pubmed/ArticleSetBuilder.h"

#include <QByteArrayView>
#include <QVarLengthArray>

namespace pubmedxml {

// One attribute of a start tag as written: its value still holds its
// references and line ends, and is read only when asked for.
struct Attribute
{
    QByteArrayView name;
    QByteArrayView value; // checked: UTF-8, characters XML allows, sound references
    bool plain = true;    // ASCII without references or blanks other than ' '
};

// The attributes of the start tag the scanner has just read.
class TagAttributes final : public ElementAttributes
{
public:
    QString value(QLatin1StringView name) const override;

    QVarLengthArray<Attribute, 8> list;
};

} // namespace pubmedxml
