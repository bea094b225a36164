/*
 * Builds every command's QAction once from a static table of rows, and answers lookups of an
 * action, its key scope and its menu-bar menu. The constructor walks the rows in order. For each
 * one it makes an action owned by the registry and gives it its text, shortcut, shortcut context
 * and menu role, plus a debug log on trigger. It then records the command both in an ordered list
 * and in a hash keyed by command. Lookups and menuBarItems() read only these two containers, so
 * the order of the table is the order of every menu. The preferences keys are set after the loop.
 */
#include "commands/CommandRegistry.h"

#include "commands/CommandsLog.h"

#include <QAction>
#include <QKeySequence>

namespace {

// One command's entry in the table; the position of the row fixes the command's place in
// commands() and in its menu-bar menu.
struct Row
{
    Command command;
    const char* name; // the action's object name
    const char* text; // translated in the registry's context
    const char* key;  // in QKeySequence's portable text; empty: none
    CommandScope scope;
    MenuBarMenu menu;
    bool separatorBefore; // in the menu bar's menu
    // Defaulted so most rows leave it out; only Quit, Preferences and About set a role.
    QAction::MenuRole role = QAction::NoRole;
};

using S = CommandScope;
using M = MenuBarMenu;

// The keys. The desktop's own come first: Ctrl+Q quits, Ctrl+C copies,
// Ctrl+A selects all, and no other command takes them (nor Ctrl+Shift+A,
// which deselects). The article keys Ctrl+I, Ctrl+O, Ctrl+P, Ctrl+J and
// Ctrl+D work from anywhere in the window; the imports therefore take
// Ctrl+Shift+I and Ctrl+Shift+O, and a new article, beside a new list
// (Ctrl+N), Ctrl+Shift+N. Preferences take the desktop's key or Ctrl+,.
// F9 shows the abstract, as it shows the side
// pane in the desktop's document viewers and file managers. The article
// table's single letters (r, i, q, u), Return and Delete are the table's own
// keys, not commands' keys.
// clang-format off
const Row rows[] = {
    {Command::NewFavorite,          "newFavorite",          "&New Favorite List",                   "Ctrl+N",       S::Window,     M::File,    false},
    {Command::NewArticle,           "newArticle",           "New &Article...",                      "Ctrl+Shift+N", S::Window,     M::File,    false},
    {Command::ImportNewArticles,    "importNewArticles",    "&Import New Articles in Paper Folder", "Ctrl+Shift+I", S::Window,     M::File,    true},
    {Command::ImportFromFolder,     "importFromFolder",     "Import Articles from &Folder...",      "Ctrl+Shift+O", S::Window,     M::File,    false},
    {Command::RebuildView,          "rebuildView",          "&Rebuild Author/Journal View",         "",             S::Window,     M::File,    true},
    {Command::ExportCSV,            "exportAsCSV",          "&CSV...",                              "",             S::Window,     M::FileExport, false},
    {Command::ExportEndNoteXML,     "exportAsEndNoteXML",   "EndNote &XML...",                      "",             S::Window,     M::FileExport, false},
    {Command::ExportEndNoteText,    "exportAsEndNoteText",  "EndNote &Tagged Text...",              "",             S::Window,     M::FileExport, false},
    {Command::ExportBibTeX,         "exportAsBibTeX",       "&BibTeX...",                           "",             S::Window,     M::FileExport, false},
    {Command::ExportRIS,            "exportAsRIS",          "&RIS...",                              "",             S::Window,     M::FileExport, false},
    {Command::ExportVancouver,      "exportAsVancouver",    "&Vancouver List...",                   "",             S::Window,     M::FileExport, false},
    {Command::Quit,                 "quit",                 "&Quit",                                "Ctrl+Q",       S::Window,     M::File,    true,  QAction::QuitRole},

    {Command::Copy,                 "copy",                 "&Copy",                                "Ctrl+C",       S::Window,     M::Edit,    false},
    {Command::SelectAll,            "selectAll",            "Select &All",                          "Ctrl+A",       S::Window,     M::Edit,    false},
    // The key is the desktop's own, set below.
    {Command::Preferences,          "preferences",          "&Preferences...",                      "",             S::Window,     M::Edit,    true,  QAction::PreferencesRole},

    {Command::ShowRecentlyImported, "showRecentlyImported", "Show &Recently Imported",              "Ctrl+Shift+R", S::Window,     M::View,    false},
    {Command::ShowAbstract,         "showAbstract",         "Show &Abstract",                       "F9",           S::Window,     M::View,    false},

    {Command::MarkRead,             "markRead",             "Mark Read",                            "",             S::Window,     M::Article, false},
    {Command::MarkImportant,        "markImportant",        "Mark Important",                       "",             S::Window,     M::Article, false},
    {Command::MarkQuestion,         "markQuestion",         "Mark Question",                        "",             S::Window,     M::Article, false},
    {Command::RemoveMark,           "removeMark",           "remove mark",                          "",             S::Window,     M::Article, false},
    {Command::OpenInfo,             "openInfo",             "Open Info",                            "Ctrl+I",       S::Window,     M::Article, true},
    {Command::OpenFile,             "openFile",             "Open File",                            "Ctrl+O",       S::Window,     M::Article, false},
    {Command::OpenPubmedSite,       "openPubmedSite",       "Browser open Pubmed Site",             "Ctrl+P",       S::Window,     M::Article, true},
    {Command::OpenJournalSite,      "openJournalSite",      "Browser open Journal Site",            "Ctrl+J",       S::Window,     M::Article, false},
    {Command::DeleteArticle,        "deleteArticle",        "Delete",                               "Ctrl+D",       S::Window,     M::Article, true},

    {Command::FavoriteInfo,         "openFavoriteInfo",     "Show Information",                     "",             S::SourceList, M::None,    false},
    {Command::RenameFavorite,       "editFavoriteName",     "Rename",                               "F2",           S::SourceList, M::None,    false},
    {Command::DeleteFavorite,       "removeFavorite",       "Delete",                               "",             S::SourceList, M::None,    false},

    {Command::CopyResultPMID,       "copyPMIDtoBuffer",     "Copy PubMed ID to buffer",             "",             S::SearchResults, M::None, false},
    {Command::OpenResultPubmedSite, "openResultPubmedSite", "Browser open Pubmed Site",             "",             S::SearchResults, M::None, false},
    {Command::OpenResultJournalSite, "openResultJournalSite", "Browser open Journal Site",          "",             S::SearchResults, M::None, false},
    {Command::SubscribeJournal,     "markSubscribe",        "Subscribe",                            "",             S::JournalTable, M::None,  false},
    {Command::UnsubscribeJournal,   "markUnsubscribe",      "Unsubscribe",                          "",             S::JournalTable, M::None,  false},

    {Command::About,                "about",                "&About Olvane",                        "",             S::Window,     M::Help,    false, QAction::AboutRole},
};
// clang-format on

} // namespace

CommandRegistry::CommandRegistry(QObject* parent) : QObject(parent)
{
    for (const Row& row : rows) {
        // tr() looks the text up in the registry's context; the action is a child of the registry
        // and is deleted with it.
        auto* action = new QAction(tr(row.text), this);
        action->setObjectName(QString::fromLatin1(row.name));
        // An empty key string means no shortcut; PortableText reads names such as "Ctrl+Shift+N"
        // the same way on every platform.
        if (*row.key != '\0')
            action->setShortcut(
                QKeySequence(QString::fromLatin1(row.key), QKeySequence::PortableText));
        // Window keys fire anywhere in the window; the other scopes fire only while a widget the
        // action was added to has focus, which is why those views add the action to themselves.
        action->setShortcutContext(row.scope == CommandScope::Window ? Qt::WindowShortcut
                                                                     : Qt::WidgetShortcut);
        // Shows the key beside the text in context menus as well, whatever the application-wide
        // default is.
        action->setShortcutVisibleInContextMenu(true);
        action->setMenuRole(row.role);
        // Logs the object name on each trigger; the captured pointer points into the static table,
        // so it stays valid for the whole run.
        connect(action, &QAction::triggered, this,
                [name = row.name] { qCDebug(lcCommands) << "command" << name; });
        // The hash has no order, so this list keeps the sequence of the table for commands() and
        // menuBarItems().
        order.append(row.command);
        entries.insert(row.command, Entry{action, row.scope, row.menu, row.separatorBefore});
    }
    // The desktop's key for preferences, or Ctrl+, where it names none (as
    // KDE and GNOME do not).
    QList<QKeySequence> preferenceKeys = QKeySequence::keyBindings(QKeySequence::Preferences);
    if (preferenceKeys.isEmpty())
        preferenceKeys = {QKeySequence(Qt::CTRL | Qt::Key_Comma)};
    // setShortcuts installs every binding in the list, the first as the primary one; the
    // Preferences row itself sets no key.
    action(Command::Preferences)->setShortcuts(preferenceKeys);
}

CommandRegistry::~CommandRegistry() = default;

// value() on a command without an entry gives a default Entry, so such a command answers a null
// action, Window scope and MenuBarMenu::None; scope() and menu() behave the same way.
QAction* CommandRegistry::action(Command command) const
{
    return entries.value(command).action;
}

CommandScope CommandRegistry::scope(Command command) const
{
    return entries.value(command).scope;
}

MenuBarMenu CommandRegistry::menu(Command command) const
{
    return entries.value(command).menu;
}

QList<QAction*> CommandRegistry::menuBarItems(MenuBarMenu menu) const
{
    QList<QAction*> items;
    // None marks commands shown only in context menus, so no menu-bar menu is built for it.
    if (menu == MenuBarMenu::None)
        return items;
    // Walking order rather than the hash keeps the sequence of the table within the menu.
    for (Command command : order) {
        const Entry entry = entries.value(command);
        if (entry.menu != menu)
            continue;
        // A separator goes only between items, never first. For File this gives New Favorite List,
        // New Article, null, Import New Articles, Import from Folder, null, Rebuild, null, Quit.
        // The export rows are skipped there because they belong to FileExport.
        if (entry.separatorBefore && !items.isEmpty())
            items.append(nullptr);
        items.append(entry.action);
    }
    return items;
}

bool CommandRegistry::overlap(CommandScope a, CommandScope b)
{
    // A Window key is live wherever focus is, so it overlaps every scope; two view scopes overlap
    // only when equal, so SourceList and JournalTable may share a key.
    return a == b || a == CommandScope::Window || b == CommandScope::Window;
}
