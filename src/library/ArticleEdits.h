#pragma once

#include "store/ArticleRecord.h"
#include "store/UserArticleEntry.h"

#include <QString>

#include <optional>

class PMIDLibrary;

// What the information panel shows of one article and lets the user edit:
// its row and its abstract, which the store keeps apart from the record.
struct ArticleInfo
{
    ArticleRecord record;
    QString abstract;

    friend bool operator==(const ArticleInfo&, const ArticleInfo&) = default;
};

// Storing what the user did in the information panel: the edits of an
// article and the articles entered by hand. Each either goes into the store
// whole or not at all, and the author and journal trees follow the row.
namespace ArticleEdits {

// The stored form of an ID typed by hand: its digits without leading zeros
// ("  007 " gives "7"). No value, and `why` says what is wrong in words for
// the user, for an empty text, anything but the digits 0 to 9 (blanks
// around them aside), zero, or a number too long to be an ID.
std::optional<QString> checkedID(const QString& typed, QString* why = nullptr);

enum class Stored { Nothing, Written, Failed };

// Writes the columns in which `after` differs from `before` (the memo, the
// bibliographic fields, the abstract and the PDF path; never the key or the
// number) in one transaction bracket, and nothing when nothing differs. A
// new PDF path is first placed as the import places PDFs. When the authors,
// journal or year changed, the article is filed again under the new ones in
// the tree that depends on them and the library file is written. Failed:
// the store could not commit, nothing changed, and `why` says why.
Stored store(PMIDLibrary& library, const ArticleInfo& before, const ArticleInfo& after,
             QString* why = nullptr);

// Enters an article typed by hand: refuses an ID the library holds already
// (under the entry's type), places the PDF as the import does, writes the
// row, files the article in both trees and writes the library file. False,
// and `why` for the user, when it was refused or could not be stored;
// nothing changed then.
bool enter(PMIDLibrary& library, UserArticleEntry entry, QString* why = nullptr);

} // namespace ArticleEdits
