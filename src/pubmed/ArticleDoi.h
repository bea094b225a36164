#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The DOI of one article's XML, the same text PubMedXML::doi() gives for
// documents laid out as PubMed's document type says, found without reading
// the whole document: exports ask for it once per article, and a full read of
// 100,000 cached files would take most of their time.
//
// Only the elements that can hold the DOI are parsed: the ArticleIdList of an
// article's PubmedData (of a book chapter's BookDocument, then its
// PubmedBookData) and, when no DOI is there, the ELocationID elements of the
// article's Article, each found by its tag; a plain id list is read from the
// bytes alone. A document whose tags cannot be found that way (comments,
// CDATA sections, declared entities, an encoding other than UTF-8, more than
// one entry, a missing end) is read whole instead. A document that is
// complete at its end but damaged inside may still give the DOI where the full
// reader gives none.
namespace ArticleDoi {

// No value (a null QString) when the document names no DOI or is not a
// readable article set.
QString doiOfDocument(QByteArrayView xml);

// The DOI of "<xmlDirectory>/<fileName>.xml", the file PubMedXML::openFile()
// reads; null when the file is missing or unreadable.
QString doiOfArticleFile(const QString& fileName, const QString& xmlDirectory);

// The same for many files of one folder: the folder is opened once and the
// file names looked up in it, and one buffer serves every file. For one
// thread at a time.
class FolderReader
{
public:
    explicit FolderReader(const QString& xmlDirectory);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    QString doiOfArticleFile(const QString& fileName);

private:
    int folder; // descriptor of the open folder, or -1
    QByteArray buffer;
};

} // namespace ArticleDoi
