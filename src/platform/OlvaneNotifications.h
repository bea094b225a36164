#pragma once

#include <QString>

// The program's own notifications on the default centre, by what posts them.
namespace OlvaneNotifications {

// The delegate, once the window is wired and just before the first source is
// shown. The stored name keeps its old misspelling.
inline const QString didFinishLaunching = QStringLiteral("OlvaneDidFinishLanching");
// The preferences changed: fonts, colours, row heights, the search mode.
inline const QString updateView = QStringLiteral("updateView");
// The library's index trees changed.
inline const QString updateLibrary = QStringLiteral("updateLibrary");
// Show the source selected in the source list again.
inline const QString openSource = QStringLiteral("openSource");

// The article list: PDF paths to import (object: the path list); an article
// to remove (object: its key); a PubMed article to show in the web view
// (userInfo: its record).
inline const QString importArticle = QStringLiteral("importArticle");
inline const QString removeArticle = QStringLiteral("removeArticle");
inline const QString showWeb = QStringLiteral("showWeb");

// The library model, when an import has finished (object: the last PMID
// imported; userInfo: "userInfo" is "single" or "multi", with "success",
// "fail" and "databaseError" as the import says, or "none" with "skipped"
// for an "importArticle" that started no import at all).
inline const QString importArticleDone = QStringLiteral("importArticleDone");

} // namespace OlvaneNotifications
