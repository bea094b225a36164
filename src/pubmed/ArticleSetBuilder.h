#pragma once

#include "pubmed/ArticleSetReader.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace pubmedxml {

// The attributes of the element being started, looked up by name. A value
// comes with its references resolved; an absent attribute gives an empty text.
class ElementAttributes
{
public:
    virtual QString value(QLatin1StringView name) const = 0;

protected:
    ~ElementAttributes() = default;
};

// Turns the elements and text of a PubmedArticleSet document, in document
// order, into its articles' fields. Whoever reads the XML calls it; it does
// not know how the document was read.
class ArticleSetBuilder
{
public:
    // False when the element makes the document unacceptable: nested too
    // deep, or a top-level element other than PubmedArticleSet. `name` is the
    // element's name in UTF-8.
    bool startElement(QByteArrayView name, const ElementAttributes& attributes);
    void endElement();

    // Whether text read now belongs to a field; when it does not, the reader
    // need not hand it over.
    bool capturesText() const
    {
        return capture == Capture::Whole || (capture == Capture::Leading && !leadingDone);
    }
    void appendText(QStringView text) { captureTarget->append(text); }
    void appendText(QLatin1StringView text) { captureTarget->append(text); }

    // The set once the whole document has been read.
    ArticleSet finish();

private:
    // The elements on the paths we read, named after the element they stand for.
    // Anything else is Other: its text may still belong to a title or abstract.
    enum class Node : quint8 {
        Other,
        Set,   // PubmedArticleSet
        Entry, // any child of the set: PubmedArticle, PubmedBookArticle, ...
        Citation,
        CitationArticle, // MedlineCitation/Article
        BookDocument,
        Book,
        BookTitle,
        Journal,
        JournalIssue,
        PubDate,
        BeginningDate, // of a book, its year when PubDate has none
        Year,
        MedlineDate,
        Volume,
        Issue,
        Pagination,
        MedlinePgn,
        ELocationID,
        JournalInfo,
        MedlineTA,
        AuthorList,
        Author,
        LastName,
        CollectiveName,
        ForeName,
        Initials,
        ArticleTitle,
        Abstract,
        AbstractText,
        PubmedData,
        ArticleIdList,
        ArticleId,
    };

    struct Frame
    {
        Node node = Node::Other;
        quint64 seen = 0; // one bit per Node already met as a child
    };

    // How the text of the element being captured is gathered.
    enum class Capture : quint8 {
        None,
        Whole,   // all text inside the element, markup children included
        Leading, // only the element's own text before its first child element
    };

    enum class IdType : quint8 { Other, PubMed, Doi };

    static bool repeats(Node node);
    static Node childNode(Node parent, QByteArrayView name);
    static IdType idTypeOf(const QString& type);

    Node admit(Node node, const ElementAttributes& attributes);
    void beginCapture(QString* target, Capture mode);
    void beginAbstractSection(const ElementAttributes& attributes);
    void finishDate(Node node);
    void finishAuthor();
    void finishArticleId();
    void finishELocationID();
    void finishEntry();
    ArticleFields& article() { return set.articles.last(); }

    ArticleSet set;
    QVarLengthArray<Frame, 32> frames;

    Capture capture = Capture::None;
    QString* captureTarget = nullptr;
    qsizetype captureDepth = 0; // frames.size() of the captured element
    bool leadingDone = false;   // a Leading capture has met a child element

    // Parts of the element being read that become one value when it ends.
    bool dateHasYear = false;
    QString dateYear, dateMedline;
    QString lastName, collectiveName, foreName, initials;
    IdType idType = IdType::Other;
    QString idText;

    // What an entry gives only as a fallback, settled when the entry ends.
    struct Fallbacks
    {
        QString beginningYear;  // a book's BeginningDate
        QString bookTitle;      // a book's BookTitle
        QString eLocationPages; // the first ELocationID that is not a DOI
        QString eLocationDoi;   // the first ELocationID that is one
    } fallbacks;
};

} // namespace pubmedxml
