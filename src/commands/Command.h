#pragma once

// Every command the user can give from a menu or with a key. Each is one
// QAction in the CommandRegistry.
enum class Command {
    // File
    NewFavorite,
    NewArticle, // a user article entered by hand
    ImportNewArticles,
    ImportFromFolder,
    RebuildView,
    // File › Export: the whole article list, in the table's order
    ExportCSV,
    ExportEndNoteXML,
    ExportEndNoteText,
    ExportBibTeX,
    ExportRIS,
    ExportVancouver,
    Quit,
    // Edit
    Copy,
    SelectAll,
    Preferences,
    // View
    ShowRecentlyImported,
    ShowAbstract,
    // Article: the menu bar and the article table's context menu
    MarkRead,
    MarkImportant,
    MarkQuestion,
    RemoveMark,
    OpenInfo,
    OpenFile,
    OpenPubmedSite,
    OpenJournalSite,
    DeleteArticle,
    // A favorites list: the source list's context menu
    FavoriteInfo,
    RenameFavorite,
    DeleteFavorite,
    // A PubMed search result: the result table's context menu
    CopyResultPMID,
    OpenResultPubmedSite,
    OpenResultJournalSite,
    // A journal of the subscription list: the journal table's context menu
    SubscribeJournal,
    UnsubscribeJournal,
    // Help
    About,
};

// Where a command's keys work: anywhere in the main window, or only while
// one view has the keyboard focus (the view adds the action to itself).
enum class CommandScope {
    Window,
    SourceList,
    SearchResults,
    JournalTable,
};

// The menu of the menu bar a command appears in; None: only in context menus.
enum class MenuBarMenu {
    None,
    File,
    FileExport, // the File menu's Export submenu
    Edit,
    View,
    Article,
    Help,
};
