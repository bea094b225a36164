#pragma once

#include "store/ArticleRecord.h"

#include <QList>
#include <QString>
#include <QTypeInfo>

// One article as the exports and citation styles write it: its record as the
// store holds it, with what lies elsewhere.
struct CitationRecord
{
    ArticleRecord article;
    QString abstract; // empty when there is none, or when it was not asked for
    QString doi;      // from the cached PubMed file; empty when there is none

    // The PubMed ID: the record's ID for a PubMed article, empty for others.
    QString pmid() const { return article.type == u"pmid" ? article.ID : QString(); }

    friend bool operator==(const CitationRecord&, const CitationRecord&) = default;
};

Q_DECLARE_TYPEINFO(CitationRecord, Q_RELOCATABLE_TYPE);
