/*
 * Decides whether a settings key still needs its start-up default and lists every key as an
 * untyped Entry in the order the start-up defaults are applied.
 */
#include "platform/Settings.h"

namespace Settings {

// Each Unset case reads the key the way its kind is stored: with ZeroInteger, waitTimeForPubmed
// holding 0 counts as unset and gets its default of 3 again, while NoObject treats any stored
// value, even false, as the user's own.
bool Entry::wantsStartupDefault(const UserDefaults& defaults) const
{
    switch (unset) {
    case Unset::Never:
        return false;
    case Unset::NoObject:
        return !defaults.objectForKey(name).isValid();
    case Unset::NoString:
        return defaults.stringForKey(name).isNull();
    case Unset::ZeroInteger:
        return defaults.integerForKey(name) == 0;
    }
    // Reached only for a value outside the enum's four cases.
    return false;
}

QList<Entry> everyKey()
{
    // Folder keys come first, since the cache and paper folders are derived from the preference
    // folder set before them.
    return {
        entryOf(preferenceDir),
        entryOf(cacheDir),
        entryOf(paperFolder),
        entryOf(copyPDFtoFolder),
        entryOf(DisplayOfLibrary),
        entryOf(isLimitDisplayArticle),
        entryOf(isLimitMaxNumber),
        entryOf(sortBy),
        entryOf(orderBy),
        entryOf(fontSize),
        entryOf(ArticleViewFontSize),
        entryOf(JournalAuthorViewFontSize),
        entryOf(fontType),
        entryOf(ArticleViewFontType),
        entryOf(JournalAuthorViewFontType),
        entryOf(drawerPosition),
        entryOf(textColors),
        entryOf(waitTimeForPubmed),
        entryOf(numberOfResultOFWarning),
        entryOf(incrementalSearch),
        entryOf(searchAuthor),
        entryOf(searchTitle),
        entryOf(searchJournal),
        entryOf(searchVolume),
        entryOf(searchPage),
        entryOf(searchNumber),
        entryOf(searchYear),
        entryOf(searchAbstract),
        entryOf(searchMemo),
        entryOf(automaticallyDownload),
        entryOf(automaticallyImport),
        entryOf(autofillYear),
        entryOf(OlvaneRect),
        entryOf(OlvaneSourceSelectedRow),
        entryOf(articleViewSortDescription),
        entryOf(mainSplitTopHeight),
        entryOf(mainSplitBottomHeight),
        entryOf(selectedTabIdentifierInJournalAuthor),
        entryOf(articleViewStatus),
        entryOf(selectedTabIdentifierInSearchMode),
        entryOf(pubmedEmail),
        entryOf(pubmedAPIKey),
    };
}

} // namespace Settings
