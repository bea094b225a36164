/*
 * Builds the main window: a splitter with the search caption, search field and source table on the
 * left and a stacked box on the right, a status line with a hidden busy bar, and a hidden abstract
 * dock. The menus come from the registry, with an Export submenu placed in File before Quit. The
 * search field sends searchRequested or searchTyped depending on wholeSearchString. An event
 * filter turns Escape into clearing the field, which then sends the empty search through
 * textChanged. Copy and Select All act on whichever widget has the focus.
 */
#include "MainWindow.h"

#include "commands/CommandRegistry.h"
#include "window/SourceTableView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <utility>

MainWindow::MainWindow(CommandRegistry& commands, QWidget* parent)
    : QMainWindow(parent), registry(commands)
{
    setWindowTitle(QStringLiteral("Olvane"));
    setObjectName(QStringLiteral("OlvaneMainWindow"));
    resize(1100, 700);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(6, 6, 0, 6);
    searchCaption = new QLabel(tr("Search Library"));
    searchField = new QLineEdit;
    searchField->setObjectName(QStringLiteral("searchControl"));
    searchField->setClearButtonEnabled(true);
    searchField->setPlaceholderText(tr("Search"));
    // Return settles the search at once in either mode.
    connect(searchField, &QLineEdit::returnPressed, this,
            [this] { Q_EMIT searchRequested(searchField->text()); });
    // An empty text sends searchRequested even in incremental mode, so Escape, the clear button or
    // deleting the text all bring back the whole list.
    connect(searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Emptied, the field gives the whole list back in either mode.
        if (text.isEmpty())
            Q_EMIT searchRequested(text);
        else if (!wholeSearchString)
            Q_EMIT searchTyped(text);
    });
    // Needed for Escape; see eventFilter.
    searchField->installEventFilter(this);
    SourceView = new SourceTableView;
    leftLayout->addWidget(searchCaption);
    leftLayout->addWidget(searchField);
    leftLayout->addWidget(SourceView, 1);

    rightBox = new QStackedWidget;
    rightBox->setObjectName(QStringLiteral("rightBox"));

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(left);
    splitter->addWidget(rightBox);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 880});
    setCentralWidget(splitter);

    status = new QLabel;
    status->setObjectName(QStringLiteral("statusMessage"));
    progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("progressIndicator"));
    progress->setRange(0, 0); // busy indicator
    progress->setMaximumWidth(120);
    progress->setVisible(false);
    statusBar()->addWidget(status, 1);
    statusBar()->addPermanentWidget(progress);

    drawerDock = new QDockWidget(tr("Abstract"), this);
    drawerDock->setObjectName(QStringLiteral("drawer"));
    drawerDock->setWidget(new QTextBrowser);
    addDockWidget(Qt::RightDockWidgetArea, drawerDock);
    drawerDock->hide();

    buildMenus();
}

void MainWindow::buildMenus()
{
    const std::pair<MenuBarMenu, QString> menus[] = {
        {MenuBarMenu::File, tr("&File")}, {MenuBarMenu::Edit, tr("&Edit")},
        {MenuBarMenu::View, tr("&View")}, {MenuBarMenu::Article, tr("&Article")},
        {MenuBarMenu::Help, tr("&Help")},
    };
    for (const auto& [which, title] : menus) {
        QMenu* menu = menuBar()->addMenu(title);
        // A null entry in the registry's list stands for a separator.
        for (QAction* action : registry.menuBarItems(which)) {
            if (action == nullptr)
                menu->addSeparator();
            else
                menu->addAction(action);
        }
        // Export is added after File's own items, so the Quit action is already in the menu to
        // insert before.
        if (which == MenuBarMenu::File)
            addExportMenu(menu);
    }
}

void MainWindow::addExportMenu(QMenu* fileMenu)
{
    // Above Quit, in a group of its own.
    auto* exportMenu = new QMenu(tr("&Export"), fileMenu);
    exportMenu->setObjectName(QStringLiteral("exportMenu"));
    // Nulls are skipped here, so the FileExport list gets no separators.
    for (QAction* action : registry.menuBarItems(MenuBarMenu::FileExport)) {
        if (action != nullptr)
            exportMenu->addAction(action);
    }
    QAction* quit = registry.action(Command::Quit);
    // Both inserts go before quit, so the menu ends with Export, a separator, then Quit.
    fileMenu->insertMenu(quit, exportMenu);
    fileMenu->insertSeparator(quit);
}

QAction* MainWindow::command(Command which) const
{
    return registry.action(which);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Escape empties the search field, which shows the whole list again.
    if (watched == searchField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !searchField->text().isEmpty()) {
        searchField->clear();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::copySelectedText()
{
    QWidget* focus = QApplication::focusWidget();
    // Line edits are checked first, then QTextEdit, which the abstract's QTextBrowser derives
    // from. Without a selection, false is returned.
    if (auto* field = qobject_cast<QLineEdit*>(focus); field && field->hasSelectedText()) {
        field->copy();
        return true;
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus); text && text->textCursor().hasSelection()) {
        text->copy();
        return true;
    }
    return false;
}

void MainWindow::selectAllInFocus()
{
    QWidget* focus = QApplication::focusWidget();
    // Item views are checked first; any other focused widget is left untouched.
    if (auto* view = qobject_cast<QAbstractItemView*>(focus))
        view->selectAll();
    else if (auto* field = qobject_cast<QLineEdit*>(focus))
        field->selectAll();
    else if (auto* text = qobject_cast<QTextEdit*>(focus))
        text->selectAll();
}

void MainWindow::setSendsWholeSearchString(bool wholeString)
{
    wholeSearchString = wholeString;
}

void MainWindow::setRightBoxContent(QWidget* view)
{
    // A view is added to the stack only once. A view shown again is just made current, and earlier
    // views stay in the stack.
    if (rightBox->indexOf(view) < 0)
        rightBox->addWidget(view);
    rightBox->setCurrentWidget(view);
}

QWidget* MainWindow::rightBoxContent() const
{
    return rightBox->currentWidget();
}
