#pragma once

#include "platform/UserDefaults.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <type_traits>

// Every key of the user defaults the program reads or writes: its stored
// name, the kind of value it holds and, where the program writes one at
// start-up, that value. The names are those of settings files written by
// earlier versions and never change.
//
// Readers go through the typed key (Settings::fontSize.read()), so that no
// name is spelt at its use and an absent key reads as false, 0, 0.0, a null
// string or an empty list or map, never as some default of the reader's own.
namespace Settings {

// When the start-up defaults count a key as not set by the user.
enum class Unset {
    Never,       // the key has no start-up default
    NoObject,    // nothing of any kind is stored under it
    NoString,    // a string read gives none (a number stored counts as none)
    ZeroInteger, // an integer read gives 0 (a stored 0 counts as none)
};

template <typename T> struct Key
{
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, qint64> ||
                  std::is_same_v<T, double> || std::is_same_v<T, QString> ||
                  std::is_same_v<T, QVariantList> || std::is_same_v<T, QVariantMap>);

    QString name;
    std::optional<T> startupDefault = std::nullopt;
    Unset unset = Unset::Never;

    T read(const UserDefaults& defaults = UserDefaults::standard()) const
    {
        if constexpr (std::is_same_v<T, bool>)
            return defaults.boolForKey(name);
        else if constexpr (std::is_same_v<T, qint64>)
            return defaults.integerForKey(name);
        else if constexpr (std::is_same_v<T, double>)
            return defaults.floatForKey(name);
        else if constexpr (std::is_same_v<T, QString>)
            return defaults.stringForKey(name);
        else if constexpr (std::is_same_v<T, QVariantList>)
            return defaults.objectForKey(name).toList();
        else
            return defaults.objectForKey(name).toMap();
    }

    void write(const T& value, UserDefaults& defaults = UserDefaults::standard()) const
    {
        if constexpr (std::is_same_v<T, bool>)
            defaults.setBool(value, name);
        else if constexpr (std::is_same_v<T, qint64>)
            defaults.setInteger(value, name);
        else if constexpr (std::is_same_v<T, double>)
            defaults.setFloat(value, name);
        else
            defaults.setObject(QVariant::fromValue(value), name);
    }

    // Whether anything at all is stored under the key.
    bool isStored(const UserDefaults& defaults = UserDefaults::standard()) const
    {
        return defaults.objectForKey(name).isValid();
    }
};

// ---- Folders. Settled before the other start-up defaults, each from the
// one before it: the preference folder below the home folder, the cache and
// paper folders below the preference folder. Absolute, no trailing slash.

inline const Key<QString> preferenceDir{QStringLiteral("preferenceDir")};
inline const Key<QString> cacheDir{QStringLiteral("cacheDir")};
inline const Key<QString> paperFolder{QStringLiteral("paperFolder")};
inline const QString preferenceDirBelowHome = QStringLiteral("/Documents/Olvane");
inline const QString cacheDirBelowPreferenceDir = QStringLiteral("/cache");
inline const QString paperFolderBelowPreferenceDir = QStringLiteral("/Olvane paper");

// ---- Import and library

inline const Key<bool> copyPDFtoFolder{QStringLiteral("copyPDFtoFolder"), true, Unset::NoObject};
// What the library row shows; anything but showAllInLibrary (absent too)
// shows the recently imported articles.
inline const Key<QString> DisplayOfLibrary{QStringLiteral("DisplayOfLibrary")};
inline const QString showAllInLibrary = QStringLiteral("All in Library");
inline const QString showRecentArticles = QStringLiteral("Recent 100 Articles");
// Article queries are cut to isLimitMaxNumber rows when isLimitDisplayArticle is set.
inline const Key<bool> isLimitDisplayArticle{QStringLiteral("isLimitDisplayArticle")};
inline const Key<qint64> isLimitMaxNumber{QStringLiteral("isLimitMaxNumber")};
// Seconds between two requests of an import.
inline const Key<qint64> waitTimeForPubmed{QStringLiteral("waitTimeForPubmed"), 3,
                                           Unset::ZeroInteger};

// ---- Article list order: a column of the article table, "ASC" or "DESC"

inline const Key<QString> sortBy{QStringLiteral("sortBy"), QStringLiteral("submitDate"),
                                 Unset::NoObject};
inline const Key<QString> orderBy{QStringLiteral("orderBy"), QStringLiteral("ASC"),
                                  Unset::NoObject};

// ---- Fonts: the source list, the article list (and drawer), the browser

inline const Key<double> fontSize{QStringLiteral("fontSize"), 12.0, Unset::NoObject};
inline const Key<double> ArticleViewFontSize{QStringLiteral("ArticleViewFontSize"), 12.0,
                                             Unset::NoObject};
inline const Key<double> JournalAuthorViewFontSize{QStringLiteral("JournalAuthorViewFontSize"),
                                                   11.0, Unset::NoObject};
inline const Key<QString> fontType{QStringLiteral("fontType"), QStringLiteral("Lucida Grande"),
                                   Unset::NoString};
inline const Key<QString> ArticleViewFontType{QStringLiteral("ArticleViewFontType"),
                                              QStringLiteral("Lucida Grande"), Unset::NoString};
inline const Key<QString> JournalAuthorViewFontType{
    QStringLiteral("JournalAuthorViewFontType"), QStringLiteral("Lucida Grande"), Unset::NoString};

// ---- Window

// The edge the abstract drawer opens at: drawerOnSide, else the bottom.
inline const QString drawerOnSide = QStringLiteral("side");
inline const QString drawerAtBottom = QStringLiteral("bottom");
inline const Key<QString> drawerPosition{QStringLiteral("drawerPosition"), drawerOnSide,
                                         Unset::NoString};
// Article row colours by kind, under the entries "PubMedPDF", "PubMed",
// "UserPDF" and "User", each an archived colour.
inline const Key<QVariantMap> textColors{QStringLiteral("textColors")};
inline const Key<QString> OlvaneRect{QStringLiteral("Olvane Rect")};
inline const Key<qint64> OlvaneSourceSelectedRow{QStringLiteral("Olvane Source Selected Row")};
inline const Key<QVariantList> articleViewSortDescription{
    QStringLiteral("articleViewSortDescription")};
inline const Key<QVariantMap> articleViewStatus{QStringLiteral("articleViewStatus")};
inline const Key<double> mainSplitTopHeight{QStringLiteral("mainSplitTopHeight")};
inline const Key<double> mainSplitBottomHeight{QStringLiteral("mainSplitBottomHeight")};
inline const Key<QString> selectedTabIdentifierInJournalAuthor{
    QStringLiteral("selectedTabIdentifierInJournalAuthor")};

// ---- Searching

// The library search field searches on every keystroke instead of on Return.
inline const Key<bool> incrementalSearch{QStringLiteral("incrementalSearch")};
// A library search also looks in the named column (the ID always). A new
// user's search looks in authors, titles and journals; a user who turned
// one off keeps it off.
inline const Key<bool> searchAuthor{QStringLiteral("searchAuthor"), true, Unset::NoObject};
inline const Key<bool> searchTitle{QStringLiteral("searchTitle"), true, Unset::NoObject};
inline const Key<bool> searchJournal{QStringLiteral("searchJournal"), true, Unset::NoObject};
inline const Key<bool> searchVolume{QStringLiteral("searchVolume")};
inline const Key<bool> searchPage{QStringLiteral("searchPage")};
inline const Key<bool> searchNumber{QStringLiteral("searchNumber")};
inline const Key<bool> searchYear{QStringLiteral("searchYear")};
inline const Key<bool> searchAbstract{QStringLiteral("searchAbstract")};
inline const Key<bool> searchMemo{QStringLiteral("searchMemo")};

// ---- PubMed

// A PubMed search with more hits than this asks before showing them all.
inline const Key<qint64> numberOfResultOFWarning{QStringLiteral("numberOfResultOFWarning"), 50,
                                                 Unset::ZeroInteger};
inline const Key<bool> automaticallyDownload{QStringLiteral("automaticallyDownload")};
inline const Key<bool> automaticallyImport{QStringLiteral("automaticallyImport")};
inline const Key<bool> autofillYear{QStringLiteral("autofillYear")};
inline const Key<QString> selectedTabIdentifierInSearchMode{
    QStringLiteral("selectedTabIdentifierInSearchMode")};
// Sent with every E-utilities request when set.
inline const Key<QString> pubmedEmail{QStringLiteral("pubmedEmail")};
inline const Key<QString> pubmedAPIKey{QStringLiteral("pubmedAPIKey")};

// ---- The whole table

// A key of the table without its type, for what walks all of them.
struct Entry
{
    QString name;
    QVariant startupDefault; // invalid when the key has none
    Unset unset = Unset::Never;
    // The key's typed read (Key::read) as a variant.
    std::function<QVariant(const UserDefaults&)> read;

    // True when the key has a start-up default and `defaults` holds no
    // value of the user's own for it.
    bool wantsStartupDefault(const UserDefaults& defaults) const;
};

template <typename T> Entry entryOf(const Key<T>& key)
{
    return Entry{
        key.name, key.startupDefault ? QVariant::fromValue(*key.startupDefault) : QVariant(),
        key.unset,
        [key](const UserDefaults& defaults) { return QVariant::fromValue(key.read(defaults)); }};
}

// Every key above, the ones with start-up defaults in the order those are
// established.
QList<Entry> everyKey();

} // namespace Settings
