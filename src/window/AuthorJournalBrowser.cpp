/*
 * A two-tab widget that holds an author and a journal IndexBrowser over the same library. Each tab
 * carries an identifier ("author" or "journal") in its tab data, and saving, restoring and lookup
 * all go by that identifier. Both browsers' articlesChosen signals are forwarded unchanged.
 * Switching tabs reloads the new tab's first column and, when nothing there is selected, selects
 * its first row without signalling a choice.
 */
#include "window/AuthorJournalBrowser.h"

#include "platform/Settings.h"
#include "window/IndexBrowser.h"

#include <QFont>
#include <QGuiApplication>
#include <QTabBar>

AuthorJournalBrowser::AuthorJournalBrowser(QWidget* parent)
    : QTabWidget(parent), _authorBrowser(new IndexBrowser(QStringLiteral("authorList"), this)),
      _journalBrowser(new IndexBrowser(QStringLiteral("journalList"), this))
{
    addTab(_authorBrowser, tr("Author"));
    // Tab data indexes 0 and 1 match the order of the addTab calls.
    tabBar()->setTabData(0, QStringLiteral("author"));
    addTab(_journalBrowser, tr("Journal"));
    tabBar()->setTabData(1, QStringLiteral("journal"));
    for (IndexBrowser* browser : {_authorBrowser, _journalBrowser})
        connect(browser, &IndexBrowser::articlesChosen, this,
                &AuthorJournalBrowser::articlesChosen);
    // Connected after the tabs exist, so only real switches count.
    connect(this, &QTabWidget::currentChanged, this, &AuthorJournalBrowser::tabSelected);
    updateFonts();
}

AuthorJournalBrowser::~AuthorJournalBrowser() = default;

void AuthorJournalBrowser::setLibrary(PMIDLibrary* library)
{
    _authorBrowser->setLibrary(library);
    _journalBrowser->setLibrary(library);
    showArticleJournalBrowser();
}

void AuthorJournalBrowser::restoreSelectedTab()
{
    const QString identifier = Settings::selectedTabIdentifierInJournalAuthor.read();
    // A null value means nothing is stored. An unknown identifier leaves the current tab as it is,
    // because selectTab then returns false.
    if (!identifier.isNull())
        selectTab(identifier);
}

void AuthorJournalBrowser::saveSelectedTab() const
{
    Settings::selectedTabIdentifierInJournalAuthor.write(selectedTabIdentifier());
}

QString AuthorJournalBrowser::selectedTabIdentifier() const
{
    return tabBar()->tabData(currentIndex()).toString();
}

bool AuthorJournalBrowser::selectTab(const QString& identifier)
{
    for (int index = 0; index < count(); ++index) {
        if (tabBar()->tabData(index).toString() == identifier) {
            // currentChanged fires only when the index differs, so choosing the tab that is
            // already shown does not run tabSelected.
            setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

IndexBrowser* AuthorJournalBrowser::browserOf(const QString& identifier) const
{
    if (identifier == u"author")
        return _authorBrowser;
    if (identifier == u"journal")
        return _journalBrowser;
    return nullptr;
}

void AuthorJournalBrowser::tabSelected(int index)
{
    // Tab data that names neither browser gives null, and the switch is ignored.
    IndexBrowser* browser = browserOf(tabBar()->tabData(index).toString());
    if (!browser)
        return;
    browser->reloadColumn(0);
    // Something to show, but not a choice: the article list stays as it is.
    if (!browser->selectedTitle(0))
        browser->selectRowSilently(0, 0);
}

void AuthorJournalBrowser::updateView()
{
    _journalBrowser->reloadColumn(0);
    _authorBrowser->reloadColumn(0);
}

void AuthorJournalBrowser::showArticleJournalBrowser()
{
    _authorBrowser->reloadColumn(0);
    _journalBrowser->reloadColumn(0);
}

void AuthorJournalBrowser::updateFonts()
{
    QFont font = QGuiApplication::font();
    const QString family = Settings::JournalAuthorViewFontType.read();
    // An empty stored family keeps the application font's family.
    if (!family.isEmpty())
        font.setFamily(family);
    const double size = Settings::JournalAuthorViewFontSize.read();
    // A size of zero or less keeps the application font's size.
    if (size > 0)
        font.setPointSizeF(size);
    _authorBrowser->setBrowserFont(font);
    _journalBrowser->setBrowserFont(font);
}
