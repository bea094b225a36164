/*
 * Turns the information panel's edits and articles typed by hand into writes to the store.
 * checkedID normalises a typed ID. store compares the old and new record column by column through
 * a table of member pointers and setters, and writes only what changed. When authors, journal or
 * year changed, it runs those writes and the refiling of the journal and author trees in one
 * import transaction, putting back copies of both trees if the commit fails. enter refuses a key
 * already held, places the PDF, and inserts and files the row in the same kind of transaction.
 */
#include "library/ArticleEdits.h"

#include "library/LibraryLog.h"
#include "library/LibraryRecord.h"
#include "library/PMIDLibrary.h"
#include "platform/Log.h"
#include "store/accessDB.h"

#include <QFileInfo>

namespace {

const QString noFile = QStringLiteral("none");

// An empty path and the literal "none" both mean the article has no PDF.
bool hasPDF(const QString& path)
{
    return !path.isEmpty() && path != noFile;
}

// One column the panel may change, its setter and how the row names it.
struct Column
{
    // Read as before.record.*field and wanted.*field when store() compares the two records.
    QString ArticleRecord::*field;
    // The accessDB setter that writes this column for a key, called as (db.*setter)(value, key).
    void (accessDB::*setter)(const QString&, const ArticleKey&);
};

// The memo first, as the panel has always stored it; the abstract and the
// PDF path are handled on their own.
const Column editableColumns[] = {
    {&ArticleRecord::memo, &accessDB::setMemo},
    {&ArticleRecord::authors, &accessDB::setAuthor},
    {&ArticleRecord::journal, &accessDB::setJournal},
    {&ArticleRecord::title, &accessDB::setTitle},
    {&ArticleRecord::volume, &accessDB::setVolume},
    {&ArticleRecord::pages, &accessDB::setPages},
    {&ArticleRecord::year, &accessDB::setYear},
    {&ArticleRecord::number, &accessDB::setNumber},
};

// Files the article under what `after` gives, in the trees whose entries
// depend on a changed field; answers whether a tree changed.
bool fileAgain(PMIDLibrary& library, const ArticleRecord& before, const ArticleRecord& after)
{
    const ArticleKey key = after.key();
    // A changed year refiles the article in both trees, since both update calls take the year;
    // otherwise only the tree whose field changed is touched.
    const bool yearChanged = before.year != after.year;
    bool changed = false;
    if (yearChanged || before.journal != after.journal) {
        // The key is first dropped from every place it is filed, then added again under after's
        // values.
        IndexTrees::removeEverywhere(library.journalList(), key);
        library.updateJournalList(after.journal, key.type, key.ID, after.year);
        changed = true;
    }
    if (yearChanged || before.authors != after.authors) {
        IndexTrees::removeEverywhere(library.authorList(), key);
        library.updateAuthorList(accessDB::authorsArrayFromAuthorsString(after.authors), key.type,
                                 key.ID, after.year);
        changed = true;
    }
    return changed;
}

QString describe(const ArticleKey& key)
{
    return key.type == u"pmid" ? QObject::tr("PubMed article %1").arg(key.ID)
                               : QObject::tr("%1 article %2").arg(key.type, key.ID);
}

} // namespace

namespace ArticleEdits {

std::optional<QString> checkedID(const QString& typed, QString* why)
{
    const auto refuse = [why](const QString& reason) -> std::optional<QString> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return refuse(QObject::tr("The article needs an ID."));
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return refuse(
                QObject::tr("The ID \"%1\" is not a number: an ID is made of the digits 0 to 9.")
                    .arg(text));
    }
    qsizetype zeros = 0;
    // Stops before the last character, so "000" keeps a single "0" for isPMID to judge instead of
    // becoming empty, while "007" gives "7".
    while (zeros < text.size() - 1 && text.at(zeros) == u'0')
        ++zeros;
    const QString id = text.mid(zeros);
    if (!PMIDLibrary::isPMID(id))
        return refuse(QObject::tr("The ID \"%1\" is no article number: it must be a number from 1 "
                                  "and have at most 18 digits.")
                          .arg(text));
    return id;
}

Stored store(PMIDLibrary& library, const ArticleInfo& before, const ArticleInfo& after,
             QString* why)
{
    ArticleRecord wanted = after.record;
    const ArticleKey key = before.record.key();
    // Only a changed path that names a PDF is copied into the library's folder; if the copy gives
    // no path, the typed one is kept.
    if (wanted.filepath != before.record.filepath && hasPDF(wanted.filepath))
        wanted.filepath =
            library.copyPDFtoOlvaneFolder(wanted.filepath, key.type).value_or(wanted.filepath);
    // No PDF stays as it was written ("none" or empty); a PDF taken away
    // becomes "none".
    if (!hasPDF(wanted.filepath))
        wanted.filepath = hasPDF(before.record.filepath) ? noFile : before.record.filepath;

    // The changed columns are collected first, so the store is not opened when nothing differs.
    QList<const Column*> changed;
    for (const Column& column : editableColumns) {
        if (before.record.*column.field != wanted.*column.field)
            changed.append(&column);
    }
    const bool abstractChanged = before.abstract != after.abstract;
    // Compared against the adjusted path: when before holds "none" and the user leaves the field
    // empty, wanted becomes "none" again, and that counts as no change.
    const bool pathChanged = before.record.filepath != wanted.filepath;
    if (changed.isEmpty() && !abstractChanged && !pathChanged)
        return Stored::Nothing;

    accessDB& db = library.DB();
    // One closure, so both branches write the same columns in the same order: the table's columns,
    // then the abstract, then the path.
    const auto writeColumns = [&] {
        for (const Column* column : std::as_const(changed))
            (db.*column->setter)(wanted.*column->field, key);
        if (abstractChanged)
            db.setAbstract(after.abstract, key);
        if (pathChanged)
            db.setFilePath(wanted.filepath, key);
    };

    const bool refile = before.record.authors != wanted.authors ||
                        before.record.journal != wanted.journal ||
                        before.record.year != wanted.year;
    // Without a tree change the writes sit in a plain open/close bracket; a false return from
    // close() makes the result Failed.
    if (!refile) {
        db.open();
        writeColumns();
        if (!db.close(why))
            return Stored::Failed;
        qCDebug(lcLibrary) << "stored" << changed.size() + int(abstractChanged) + int(pathChanged)
                           << "columns of" << key.type << key.ID;
        return Stored::Written;
    }

    // The trees change with the row: when the row cannot be committed they
    // go back to what they were, and the library file is not written.
    const IndexTree journals = library.journalList();
    const IndexTree authors = library.authorList();
    // inImportTransaction runs the writes and the refiling together and answers whether they were
    // committed.
    const bool committed = library.inImportTransaction([&] {
        writeColumns();
        fileAgain(library, before.record, wanted);
    });
    if (!committed) {
        // fileAgain has already changed the in-memory trees, so the copies taken before the
        // transaction are put back.
        library.journalList() = journals;
        library.authorList() = authors;
        if (why)
            *why = library.lastImportError();
        return Stored::Failed;
    }
    return Stored::Written;
}

bool enter(PMIDLibrary& library, UserArticleEntry entry, QString* why)
{
    // The ID is made canonical first, so the duplicate check and the stored row use the same form.
    const ArticleKey key{entry.type, accessDB::canonicalID(entry.id)};
    if (library.haveArticle(key)) {
        if (why)
            *why = QObject::tr("The library already holds the %1.").arg(describe(key));
        return false;
    }
    entry.id = key.ID;
    // A PDF that cannot be copied leaves the entry with "none", whereas store() keeps the typed
    // path.
    entry.PDFpath = hasPDF(entry.PDFpath)
                        ? library.copyPDFtoOlvaneFolder(entry.PDFpath, key.type).value_or(noFile)
                        : noFile;
    const bool committed = library.inImportTransaction([&] {
        library.DB().insertUserArticleIntoDB(entry);
        library.updateJournalList(entry.journal, key.type, key.ID, entry.year);
        library.updateAuthorList(accessDB::authorsArrayFromAuthorsString(entry.authors), key.type,
                                 key.ID, entry.year);
    });
    if (!committed) {
        // The failure is logged and also handed back, in translated words, for the user.
        Log::message(QStringLiteral("the %1 could not be stored: %2")
                         .arg(describe(key), library.lastImportError()));
        if (why)
            *why = QObject::tr("The %1 could not be stored: %2")
                       .arg(describe(key), library.lastImportError());
        return false;
    }
    return true;
}

} // namespace ArticleEdits
