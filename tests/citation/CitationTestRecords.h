#pragma once

// The one list of articles every export writer's golden file is made from:
// real PubMed records of the fixtures, read as the import reads them, then
// the cases that break exports (escaping, empty fields, keys that clash).

#include "citation/CitationRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The PubMed articles of the fixture replies and of the NLM MEDLINE sample,
// each as the store would hold it, with its abstract and the DOI its own
// per-article file gives.
QList<CitationRecord> fixtureArticles();

// Hand-made articles, each for a way an export goes wrong.
QList<CitationRecord> edgeCaseArticles();

// fixtureArticles() then edgeCaseArticles(): the shared list.
QList<CitationRecord> sharedArticles();

// Per-article XML files of the fixture replies, named by PMID: what the cache
// folder of a library holding those articles contains.
struct ArticleFile
{
    QString pmid;
    QByteArray document;
};
QList<ArticleFile> fixtureArticleFiles();
