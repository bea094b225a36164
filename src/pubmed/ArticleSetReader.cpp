#include "pubmed/ArticleSetReader.h"

#include <QVarLengthArray>
#include <QXmlStreamReader>

namespace pubmedxml {
namespace {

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

// Nodes that every child of their parent stands for; every other node is the
// first child element of that name, later namesakes are ignored.
bool repeats(Node node)
{
    return node == Node::Entry || node == Node::Author || node == Node::ArticleId ||
           node == Node::AbstractText || node == Node::ELocationID;
}

Node childNode(Node parent, QStringView name)
{
    switch (parent) {
    case Node::Set:
        return Node::Entry;
    case Node::Entry:
        if (name == u"MedlineCitation")
            return Node::Citation;
        if (name == u"PubmedData" || name == u"PubmedBookData")
            return Node::PubmedData;
        if (name == u"BookDocument")
            return Node::BookDocument;
        break;
    case Node::BookDocument:
        if (name == u"Book")
            return Node::Book;
        if (name == u"ArticleTitle")
            return Node::ArticleTitle;
        if (name == u"AuthorList")
            return Node::AuthorList;
        if (name == u"Abstract")
            return Node::Abstract;
        if (name == u"ArticleIdList")
            return Node::ArticleIdList;
        break;
    case Node::Book:
        if (name == u"BookTitle")
            return Node::BookTitle;
        if (name == u"PubDate")
            return Node::PubDate;
        if (name == u"BeginningDate")
            return Node::BeginningDate;
        if (name == u"AuthorList")
            return Node::AuthorList;
        break;
    case Node::Citation:
        if (name == u"Article")
            return Node::CitationArticle;
        if (name == u"MedlineJournalInfo")
            return Node::JournalInfo;
        break;
    case Node::CitationArticle:
        if (name == u"Journal")
            return Node::Journal;
        if (name == u"Pagination")
            return Node::Pagination;
        if (name == u"ELocationID")
            return Node::ELocationID;
        if (name == u"AuthorList")
            return Node::AuthorList;
        if (name == u"ArticleTitle")
            return Node::ArticleTitle;
        if (name == u"Abstract")
            return Node::Abstract;
        break;
    case Node::Journal:
        if (name == u"JournalIssue")
            return Node::JournalIssue;
        break;
    case Node::JournalIssue:
        if (name == u"PubDate")
            return Node::PubDate;
        if (name == u"Volume")
            return Node::Volume;
        if (name == u"Issue")
            return Node::Issue;
        break;
    case Node::PubDate:
    case Node::BeginningDate:
        if (name == u"Year")
            return Node::Year;
        if (name == u"MedlineDate")
            return Node::MedlineDate;
        break;
    case Node::Pagination:
        if (name == u"MedlinePgn")
            return Node::MedlinePgn;
        break;
    case Node::JournalInfo:
        if (name == u"MedlineTA")
            return Node::MedlineTA;
        break;
    case Node::AuthorList:
        return Node::Author;
    case Node::Author:
        if (name == u"LastName")
            return Node::LastName;
        if (name == u"CollectiveName")
            return Node::CollectiveName;
        if (name == u"ForeName")
            return Node::ForeName;
        if (name == u"Initials")
            return Node::Initials;
        break;
    case Node::Abstract:
        if (name == u"AbstractText")
            return Node::AbstractText;
        break;
    case Node::PubmedData:
        if (name == u"ArticleIdList")
            return Node::ArticleIdList;
        break;
    case Node::ArticleIdList:
        return Node::ArticleId;
    default:
        break;
    }
    return Node::Other;
}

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

IdType idTypeOf(QStringView type)
{
    return type == u"pubmed" ? IdType::PubMed : type == u"doi" ? IdType::Doi : IdType::Other;
}

// Text of a field read as its leading text: absent when there is none, as an
// element holding only blanks has no text of its own.
QString presentOrNull(const QString& text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return text;
    }
    return QString();
}

class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : xml(bytes) { xml.setNamespaceProcessing(false); }

    ArticleSet read();

private:
    bool startElement();
    void endElement();
    Node admit(Node node);
    void beginCapture(QString* target, Capture mode);
    bool capturesText() const;
    void beginAbstractSection();
    void finishDate(Node node);
    void finishAuthor();
    void finishArticleId();
    void finishELocationID();
    void finishEntry();
    ArticleFields& article() { return set.articles.last(); }

    QXmlStreamReader xml;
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

ArticleSet Reader::read()
{
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // PubMed replies only name their DTD. Documents declaring their own
            // entities are refused: no entity expansion, no expansion attacks.
            if (!xml.entityDeclarations().isEmpty())
                return {};
            break;
        case QXmlStreamReader::StartElement:
            if (!startElement())
                return {};
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            if (capturesText())
                captureTarget->append(xml.text());
            break;
        case QXmlStreamReader::EntityReference:
            // An entity the document names but never declares: its name stands in.
            if (capturesText())
                captureTarget->append(xml.name());
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return {};
    set.valid = true;
    return std::move(set);
}

// The node an element stands for once its parent has seen it: a second
// namesake of a single-valued node, and an author list that is not the
// authors' (a book's editors), stand for nothing.
Node Reader::admit(Node node)
{
    if (node == Node::Other || repeats(node))
        return node;
    Frame& parent = frames.last();
    if (node == Node::AuthorList && parent.node != Node::CitationArticle) {
        // A book names its editors too. The authors of a chapter come after
        // those of its book and take their place.
        if (xml.attributes().value(QLatin1StringView("Type")) != u"authors" ||
            (parent.node == Node::Book && article().authors.has_value()))
            return Node::Other;
    }
    const quint64 bit = quint64(1) << quint64(node);
    if (parent.seen & bit)
        return Node::Other;
    parent.seen |= bit;
    return node;
}

bool Reader::startElement()
{
    if (frames.size() >= MaxElementDepth)
        return false;
    if (frames.isEmpty()) {
        if (xml.name() != u"PubmedArticleSet")
            return false;
        frames.append({Node::Set});
        return true;
    }
    if (capture == Capture::Leading)
        leadingDone = true;

    const Node node = admit(childNode(frames.last().node, xml.name()));
    frames.append({node});

    switch (node) {
    case Node::Entry:
        set.articles.append(ArticleFields());
        fallbacks = {};
        break;
    case Node::PubDate:
    case Node::BeginningDate:
        dateHasYear = false;
        dateYear.clear();
        dateMedline.clear();
        break;
    case Node::Year:
        dateHasYear = true;
        beginCapture(&dateYear, Capture::Leading);
        break;
    case Node::MedlineDate:
        beginCapture(&dateMedline, Capture::Leading);
        break;
    case Node::BookTitle:
        fallbacks.bookTitle = QStringLiteral("");
        beginCapture(&fallbacks.bookTitle, Capture::Whole);
        break;
    case Node::Volume:
        beginCapture(&article().volume, Capture::Leading);
        break;
    case Node::Issue:
        beginCapture(&article().number, Capture::Leading);
        break;
    case Node::MedlinePgn:
        beginCapture(&article().pages, Capture::Leading);
        break;
    case Node::ELocationID:
        idType = idTypeOf(xml.attributes().value(QLatin1StringView("EIdType")));
        idText.clear();
        beginCapture(&idText, Capture::Leading);
        break;
    case Node::MedlineTA:
        beginCapture(&article().journal, Capture::Leading);
        break;
    case Node::AuthorList:
        article().authors = QStringList();
        break;
    case Node::Author:
        lastName.clear();
        collectiveName.clear();
        foreName.clear();
        initials.clear();
        break;
    case Node::LastName:
        beginCapture(&lastName, Capture::Whole);
        break;
    case Node::CollectiveName:
        beginCapture(&collectiveName, Capture::Whole);
        break;
    case Node::ForeName:
        beginCapture(&foreName, Capture::Whole);
        break;
    case Node::Initials:
        beginCapture(&initials, Capture::Whole);
        break;
    case Node::ArticleTitle:
        article().title = QStringLiteral(""); // present, even when it holds no text
        beginCapture(&article().title, Capture::Whole);
        break;
    case Node::AbstractText:
        beginAbstractSection();
        beginCapture(&article().abstract, Capture::Whole);
        break;
    case Node::ArticleId:
        idType = idTypeOf(xml.attributes().value(QLatin1StringView("IdType")));
        idText.clear();
        beginCapture(&idText, Capture::Leading);
        break;
    default:
        break;
    }
    return true;
}

// A structured abstract reads as its sections in order, one per line, each
// after its label ("METHODS: ..."); a section without a label, or with
// PubMed's placeholder label, reads as its text alone.
void Reader::beginAbstractSection()
{
    QString& abstract = article().abstract;
    if (abstract.isNull())
        abstract = QStringLiteral(""); // present, even when it holds no text
    else
        abstract += u'\n';
    const QStringView label = xml.attributes().value(QLatin1StringView("Label"));
    if (!label.isEmpty() && label != u"UNASSIGNED") {
        abstract += label;
        abstract += u": ";
    }
}

void Reader::beginCapture(QString* target, Capture mode)
{
    capture = mode;
    captureTarget = target;
    captureDepth = frames.size();
    leadingDone = false;
}

// Whether text read now belongs to the captured element.
bool Reader::capturesText() const
{
    return capture == Capture::Whole || (capture == Capture::Leading && !leadingDone);
}

void Reader::endElement()
{
    const Node node = frames.last().node;
    if (capture != Capture::None && frames.size() == captureDepth) {
        if (capture == Capture::Leading)
            *captureTarget = presentOrNull(*captureTarget);
        capture = Capture::None;
        captureTarget = nullptr;
    }

    switch (node) {
    case Node::PubDate:
    case Node::BeginningDate:
        finishDate(node);
        break;
    case Node::Author:
        finishAuthor();
        break;
    case Node::ArticleId:
        finishArticleId();
        break;
    case Node::ELocationID:
        finishELocationID();
        break;
    case Node::Entry:
        finishEntry();
        break;
    default:
        break;
    }
    frames.removeLast();
}

// The year of a date: its Year, else the start of its MedlineDate
// ("1998 Dec-1999 Jan" -> "1998").
void Reader::finishDate(Node node)
{
    QString year;
    if (dateHasYear)
        year = dateYear;
    else if (!dateMedline.isNull())
        year = dateMedline.left(4);
    if (node == Node::PubDate)
        article().year = year;
    else
        fallbacks.beginningYear = year;
}

// One author element makes one entry: "Last, Initials", "Last, ForeName"
// without initials, the group's name for a collective author. Suffix,
// identifiers and affiliations are not part of it.
void Reader::finishAuthor()
{
    QString entry = lastName.trimmed();
    if (entry.isEmpty())
        entry = collectiveName.trimmed();
    if (entry.isEmpty())
        return;
    const QString given = initials.trimmed();
    const QString fore = foreName.trimmed();
    if (!given.isEmpty())
        entry += QStringLiteral(", ") + given;
    else if (!fore.isEmpty())
        entry += QStringLiteral(", ") + fore;
    article().authors->append(entry);
}

// The first id of each kind that carries text wins.
void Reader::finishArticleId()
{
    if (idText.isNull())
        return;
    ArticleFields& fields = article();
    if (idType == IdType::PubMed && fields.pubmed.isNull())
        fields.pubmed = idText;
    else if (idType == IdType::Doi && fields.doi.isNull())
        fields.doi = idText;
}

// An article published only online gives its article number (e0123456) as
// an ELocationID, often beside its DOI.
void Reader::finishELocationID()
{
    if (idText.isNull())
        return;
    QString& kept = idType == IdType::Doi ? fallbacks.eLocationDoi : fallbacks.eLocationPages;
    if (kept.isNull())
        kept = idText;
}

void Reader::finishEntry()
{
    ArticleFields& fields = article();
    if (fields.pages.isNull())
        fields.pages = fallbacks.eLocationPages;
    if (fields.doi.isNull())
        fields.doi = fallbacks.eLocationDoi;
    if (fields.year.isNull())
        fields.year = fallbacks.beginningYear;
    // A book chapter is filed under its book.
    if (!fallbacks.bookTitle.isNull()) {
        fields.journal = fallbacks.bookTitle;
        if (fields.title.isNull())
            fields.title = fallbacks.bookTitle;
    }
}

} // namespace

ArticleSet readArticleSet(const QByteArray& xml)
{
    if (xml.isEmpty() || xml.size() > MaxDocumentBytes)
        return {};
    return Reader(xml).read();
}

} // namespace pubmedxml
