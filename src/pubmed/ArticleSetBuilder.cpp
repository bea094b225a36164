#include "pubmed/ArticleSetBuilder.h"

namespace pubmedxml {
namespace {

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

} // namespace

// Nodes that every child of their parent stands for; every other node is the
// first child element of that name, later namesakes are ignored.
bool ArticleSetBuilder::repeats(Node node)
{
    return node == Node::Entry || node == Node::Author || node == Node::ArticleId ||
           node == Node::AbstractText || node == Node::ELocationID;
}

ArticleSetBuilder::Node ArticleSetBuilder::childNode(Node parent, QByteArrayView name)
{
    switch (parent) {
    case Node::Set:
        return Node::Entry;
    case Node::Entry:
        if (name == "MedlineCitation")
            return Node::Citation;
        if (name == "PubmedData" || name == "PubmedBookData")
            return Node::PubmedData;
        if (name == "BookDocument")
            return Node::BookDocument;
        break;
    case Node::BookDocument:
        if (name == "Book")
            return Node::Book;
        if (name == "ArticleTitle")
            return Node::ArticleTitle;
        if (name == "AuthorList")
            return Node::AuthorList;
        if (name == "Abstract")
            return Node::Abstract;
        if (name == "ArticleIdList")
            return Node::ArticleIdList;
        break;
    case Node::Book:
        if (name == "BookTitle")
            return Node::BookTitle;
        if (name == "PubDate")
            return Node::PubDate;
        if (name == "BeginningDate")
            return Node::BeginningDate;
        if (name == "AuthorList")
            return Node::AuthorList;
        break;
    case Node::Citation:
        if (name == "Article")
            return Node::CitationArticle;
        if (name == "MedlineJournalInfo")
            return Node::JournalInfo;
        break;
    case Node::CitationArticle:
        if (name == "Journal")
            return Node::Journal;
        if (name == "Pagination")
            return Node::Pagination;
        if (name == "ELocationID")
            return Node::ELocationID;
        if (name == "AuthorList")
            return Node::AuthorList;
        if (name == "ArticleTitle")
            return Node::ArticleTitle;
        if (name == "Abstract")
            return Node::Abstract;
        break;
    case Node::Journal:
        if (name == "JournalIssue")
            return Node::JournalIssue;
        break;
    case Node::JournalIssue:
        if (name == "PubDate")
            return Node::PubDate;
        if (name == "Volume")
            return Node::Volume;
        if (name == "Issue")
            return Node::Issue;
        break;
    case Node::PubDate:
    case Node::BeginningDate:
        if (name == "Year")
            return Node::Year;
        if (name == "MedlineDate")
            return Node::MedlineDate;
        break;
    case Node::Pagination:
        if (name == "MedlinePgn")
            return Node::MedlinePgn;
        break;
    case Node::JournalInfo:
        if (name == "MedlineTA")
            return Node::MedlineTA;
        break;
    case Node::AuthorList:
        return Node::Author;
    case Node::Author:
        if (name == "LastName")
            return Node::LastName;
        if (name == "CollectiveName")
            return Node::CollectiveName;
        if (name == "ForeName")
            return Node::ForeName;
        if (name == "Initials")
            return Node::Initials;
        break;
    case Node::Abstract:
        if (name == "AbstractText")
            return Node::AbstractText;
        break;
    case Node::PubmedData:
        if (name == "ArticleIdList")
            return Node::ArticleIdList;
        break;
    case Node::ArticleIdList:
        return Node::ArticleId;
    default:
        break;
    }
    return Node::Other;
}

ArticleSetBuilder::IdType ArticleSetBuilder::idTypeOf(const QString& type)
{
    return type == u"pubmed" ? IdType::PubMed : type == u"doi" ? IdType::Doi : IdType::Other;
}

// The node an element stands for once its parent has seen it: a second
// namesake of a single-valued node, and an author list that is not the
// authors' (a book's editors), stand for nothing.
ArticleSetBuilder::Node ArticleSetBuilder::admit(Node node, const ElementAttributes& attributes)
{
    if (node == Node::Other || repeats(node))
        return node;
    Frame& parent = frames.last();
    if (node == Node::AuthorList && parent.node != Node::CitationArticle) {
        // A book names its editors too. The authors of a chapter come after
        // those of its book and take their place.
        if (attributes.value(QLatin1StringView("Type")) != u"authors" ||
            (parent.node == Node::Book && article().authors.has_value()))
            return Node::Other;
    }
    const quint64 bit = quint64(1) << quint64(node);
    if (parent.seen & bit)
        return Node::Other;
    parent.seen |= bit;
    return node;
}

bool ArticleSetBuilder::startElement(QByteArrayView name, const ElementAttributes& attributes)
{
    if (frames.size() >= MaxElementDepth)
        return false;
    if (frames.isEmpty()) {
        if (name != "PubmedArticleSet")
            return false;
        frames.append({Node::Set});
        return true;
    }
    if (capture == Capture::Leading)
        leadingDone = true;

    const Node node = admit(childNode(frames.last().node, name), attributes);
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
        idType = idTypeOf(attributes.value(QLatin1StringView("EIdType")));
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
        beginAbstractSection(attributes);
        beginCapture(&article().abstract, Capture::Whole);
        break;
    case Node::ArticleId:
        idType = idTypeOf(attributes.value(QLatin1StringView("IdType")));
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
void ArticleSetBuilder::beginAbstractSection(const ElementAttributes& attributes)
{
    QString& abstract = article().abstract;
    if (abstract.isNull())
        abstract = QStringLiteral(""); // present, even when it holds no text
    else
        abstract += u'\n';
    const QString label = attributes.value(QLatin1StringView("Label"));
    if (!label.isEmpty() && label != u"UNASSIGNED") {
        abstract += label;
        abstract += u": ";
    }
}

void ArticleSetBuilder::beginCapture(QString* target, Capture mode)
{
    capture = mode;
    captureTarget = target;
    captureDepth = frames.size();
    leadingDone = false;
}

void ArticleSetBuilder::endElement()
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
void ArticleSetBuilder::finishDate(Node node)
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
void ArticleSetBuilder::finishAuthor()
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
void ArticleSetBuilder::finishArticleId()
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
void ArticleSetBuilder::finishELocationID()
{
    if (idText.isNull())
        return;
    QString& kept = idType == IdType::Doi ? fallbacks.eLocationDoi : fallbacks.eLocationPages;
    if (kept.isNull())
        kept = idText;
}

void ArticleSetBuilder::finishEntry()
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

ArticleSet ArticleSetBuilder::finish()
{
    set.valid = true;
    return std::move(set);
}

} // namespace pubmedxml
