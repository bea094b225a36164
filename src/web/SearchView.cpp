// The widgets of the PubMed search view: the search forms in tabs (citation
// matcher, keyword search, subscriptions), the result table below them, the
// abstract view for the drawer and the set-date panel.
#include "web/WebController.h"

#include "web/JournalTableModel.h"
#include "web/PlainTableView.h"
#include "web/SearchResultModel.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// A plain line edit, named so it can be found by object name and capped in width; nothing limits
// its input to digits.
QLineEdit* numberField(const QString& name, int width, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaximumWidth(width);
    return field;
}

// Year, month and day fields in one row, named "<prefix>YYYY" and so on.
QWidget* dateRow(const QString& prefix, QLineEdit* (&fields)[3], QWidget* parent)
{
    // Zero margins keep the three fields aligned with the other fields of the form.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The fields are children of the row and are handed back through the caller's three-slot
    // array, named for example "fromYYYYAtDetail" and "toDDAtDetail".
    fields[0] = numberField(prefix + QStringLiteral("YYYYAtDetail"), 60, row);
    fields[1] = numberField(prefix + QStringLiteral("MMAtDetail"), 40, row);
    fields[2] = numberField(prefix + QStringLiteral("DDAtDetail"), 40, row);
    fields[0]->setPlaceholderText(QObject::tr("year"));
    fields[1]->setPlaceholderText(QObject::tr("month"));
    fields[2]->setPlaceholderText(QObject::tr("day"));
    for (QLineEdit* field : fields)
        layout->addWidget(field);
    // The stretch keeps year, month and day packed to the left.
    layout->addStretch();
    return row;
}

} // namespace

void WebController::buildView()
{
    // The view widget is created here without a parent.
    view = new QWidget;
    view->setObjectName(QStringLiteral("pubmedSearchView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(4, 4, 4, 4);

    searchModeTabs = new QTabWidget(view);
    searchModeTabs->setObjectName(QStringLiteral("searchModeTabView"));
    // Tabs appear in build order: Citation Matcher at index 0, Detail at 1, Subscriptions at 2.
    buildCitmatchTab();
    buildDetailTab();
    buildSubscriptionTab();

    // The model is owned by the controller, not by the table view.
    results = new SearchResultModel(this);
    SearchResultView = new PlainTableView(view);
    SearchResultView->setObjectName(QStringLiteral("SearchResultView"));
    // The model must be set before the header sizes below, since the header has no sections until
    // the model gives its column count.
    SearchResultView->setModel(results);
    SearchResultView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SearchResultView->setDragEnabled(true);
    // Drag-only with a copy action matches the model's supportedDragActions, so dragged rows never
    // leave the table.
    SearchResultView->setDragDropMode(QAbstractItemView::DragOnly);
    SearchResultView->setDefaultDropAction(Qt::CopyAction);
    // Two lines a row: long titles wrap once and are cut at the end of the
    // second line, and 10,000 rows need no measuring.
    SearchResultView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The PMID column is not sized here and keeps the header's default width.
    QHeaderView* header = SearchResultView->horizontalHeader();
    header->resizeSection(SearchResultModel::Check, 24);
    header->resizeSection(SearchResultModel::Authors, 180);
    header->resizeSection(SearchResultModel::Title, 320);
    header->resizeSection(SearchResultModel::Journal, 140);
    header->resizeSection(SearchResultModel::Year, 50);
    header->resizeSection(SearchResultModel::Volume, 50);
    header->resizeSection(SearchResultModel::Pages, 70);

    auto* splitter = new QSplitter(Qt::Vertical, view);
    splitter->addWidget(searchModeTabs);
    splitter->addWidget(SearchResultView);
    // Index 1 is the result table, so extra height goes to the table rather than the search forms.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);

    // The abstract view has no parent and is not put into this layout.
    abstractText = new QTextBrowser;
    abstractText->setObjectName(QStringLiteral("pubmedAbstractView"));
    // Clicking a link emits anchorClicked without the browser following it.
    abstractText->setOpenLinks(false);
    buildSetDatePanel();
}

void WebController::buildCitmatchTab()
{
    auto* tab = new QWidget(searchModeTabs);
    tab->setObjectName(QStringLiteral("CitMatch"));
    auto* form = new QFormLayout(tab);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    journalCombo = new QComboBox(tab);
    journalCombo->setObjectName(QStringLiteral("journalAtCitmatch"));
    journalCombo->setEditable(true);
    // Typed text never adds a journal to the list; inline completion fills in a matching name
    // regardless of case.
    journalCombo->setInsertPolicy(QComboBox::NoInsert);
    journalCombo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    journalCombo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    // Sized to show about 30 characters of a journal name.
    journalCombo->setMinimumContentsLength(30);
    volumeField = numberField(QStringLiteral("volumeAtCitmatch"), 80, tab);
    pageField = numberField(QStringLiteral("pageAtCitmatch"), 80, tab);
    citmatchButton = new QPushButton(tr("Search"), tab);
    citmatchButton->setObjectName(QStringLiteral("searchButtonAtCitmatch"));
    form->addRow(tr("Journal:"), journalCombo);
    form->addRow(tr("Volume:"), volumeField);
    form->addRow(tr("First page:"), pageField);
    form->addRow(QString(), citmatchButton);
    connect(citmatchButton, &QPushButton::clicked, this, &WebController::SearchAtCitmatch);
    // Return in the page field starts the search like the button; Return in the journal or volume
    // field does not.
    connect(pageField, &QLineEdit::returnPressed, this, &WebController::SearchAtCitmatch);
    searchModeTabs->addTab(tab, tr("Citation Matcher"));
}

void WebController::buildDetailTab()
{
    auto* tab = new QWidget(searchModeTabs);
    tab->setObjectName(QStringLiteral("Detail"));
    auto* form = new QFormLayout(tab);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    keywordsField = new QLineEdit(tab);
    // A wide field, since the form keeps fields at their size hint.
    keywordsField->setMinimumWidth(420);
    keywordsField->setObjectName(QStringLiteral("keywordsAtDetail"));
    detailButton = new QPushButton(tr("Search"), tab);
    detailButton->setObjectName(QStringLiteral("searchButtonAtDetail"));
    form->addRow(tr("Keywords:"), keywordsField);
    // dateRow fills fromFields and toFields with the year, month and day edits that the keyword
    // search reads.
    form->addRow(tr("Published from:"), dateRow(QStringLiteral("from"), fromFields, tab));
    form->addRow(tr("to:"), dateRow(QStringLiteral("to"), toFields, tab));
    form->addRow(QString(), detailButton);
    connect(detailButton, &QPushButton::clicked, this, &WebController::SearchAtDetail);
    connect(keywordsField, &QLineEdit::returnPressed, this, &WebController::SearchAtDetail);
    // The tab of the keyword search is the one labelled "Detail".
    searchModeTabs->addTab(tab, QStringLiteral("Detail"));
}

void WebController::buildSubscriptionTab()
{
    auto* tab = new QWidget(searchModeTabs);
    tab->setObjectName(QStringLiteral("Subscription"));
    auto* layout = new QVBoxLayout(tab);
    // The journal table is built over the subscriptions member, which must already exist when this
    // tab is built.
    journals = new JournalTableModel(subscriptions, this);
    ScheduleJournalList = new PlainTableView(tab);
    ScheduleJournalList->setObjectName(QStringLiteral("ScheduleJournalList"));
    ScheduleJournalList->setModel(journals);
    ScheduleJournalList->setSelectionMode(QAbstractItemView::SingleSelection);
    ScheduleJournalList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The Subscribed column holds only a mark, hence its 24-pixel width.
    ScheduleJournalList->horizontalHeader()->resizeSection(JournalTableModel::Subscribed, 24);
    ScheduleJournalList->horizontalHeader()->resizeSection(JournalTableModel::Journal, 260);
    // A double-click on a journal row toggles its subscription; only one row can be selected at a
    // time.
    connect(ScheduleJournalList, &QAbstractItemView::doubleClicked, this,
            &WebController::toggleSubscribeJournal);

    auto* buttons = new QHBoxLayout;
    updateJournalsButton = new QPushButton(tr("Check for New Articles"), tab);
    updateJournalsButton->setObjectName(QStringLiteral("updateButton"));
    setDateButton = new QPushButton(tr("Set Last Check Date..."), tab);
    setDateButton->setObjectName(QStringLiteral("resetDateButton"));
    buttons->addWidget(updateJournalsButton);
    buttons->addWidget(setDateButton);
    buttons->addStretch();
    layout->addWidget(ScheduleJournalList);
    layout->addLayout(buttons);
    // Each button is wired to one controller slot: checking for new articles and opening the
    // last-check-date panel.
    connect(updateJournalsButton, &QPushButton::clicked, this, &WebController::Update);
    connect(setDateButton, &QPushButton::clicked, this, &WebController::resetDate);
    searchModeTabs->addTab(tab, tr("Subscriptions"));
}

void WebController::buildSetDatePanel()
{
    // The panel is a child dialog of the view, built hidden.
    datePanel = new QDialog(view);
    datePanel->setObjectName(QStringLiteral("setDatePanel"));
    datePanel->setWindowTitle(tr("Last Check Date"));
    auto* form = new QFormLayout(datePanel);
    dateYear = numberField(QStringLiteral("setDatePanelYear"), 80, datePanel);
    dateMonth = new QComboBox(datePanel);
    dateMonth->setObjectName(QStringLiteral("setDatePanelMonth"));
    // The month combo lists JournalSubscriptions::monthNames() in their given order.
    dateMonth->addItems(JournalSubscriptions::monthNames());
    dateDay = numberField(QStringLiteral("setDatePanelDate"), 50, datePanel);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, datePanel);
    form->addRow(tr("Year:"), dateYear);
    form->addRow(tr("Month:"), dateMonth);
    form->addRow(tr("Day:"), dateDay);
    form->addRow(box);
    // OK and Cancel reach only the controller's slots; the box is not connected to the dialog's
    // own accept or reject.
    connect(box, &QDialogButtonBox::accepted, this, &WebController::setDateOK);
    connect(box, &QDialogButtonBox::rejected, this, &WebController::setDateCancel);
}
