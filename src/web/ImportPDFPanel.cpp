/*
 * A modal dialog that shows an article's authors, title, journal, volume and year in read-only
 * fields beside a preview of a PDF's first page, and asks whether to import the PDF. The
 * constructor lays out the fields, a prompt and OK/Cancel. OK only emits okPressed, leaving the
 * import to the controller, while Cancel rejects the dialog. showRecord fills the fields and asks
 * firstPage for a preview scaled to the image label, showing a notice in its place when none can
 * be drawn.
 */
#include "web/ImportPDFPanel.h"

#include "web/WebLog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPixmap>
#include <QPushButton>

namespace {

// The preview label's fixed size; firstPage fits the page inside it.
const QSize pageBox(300, 400);

} // namespace

ImportPDFPanel::ImportPDFPanel(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportPDFPanel"));
    setWindowTitle(tr("Import PDF"));
    setModal(true);

    auto* form = new QFormLayout;
    const char* names[5] = {"ImportPDFPanelAuthor", "ImportPDFPanelTitle", "ImportPDFPanelJournal",
                            "ImportPDFPanelVolume", "ImportPDFPanelYear"};
    const QString labels[5] = {tr("Authors:"), tr("Title:"), tr("Journal:"), tr("Volume:"),
                               tr("Year:")};
    // The names, labels and fields arrays share one index order, and showRecord's values array
    // follows that same order.
    for (int i = 0; i < 5; ++i) {
        fields[i] = new QLineEdit(this);
        fields[i]->setObjectName(QString::fromLatin1(names[i]));
        fields[i]->setReadOnly(true);
        fields[i]->setMinimumWidth(320);
        form->addRow(labels[i], fields[i]);
    }
    auto* prompt = new QLabel(tr("Import this PDF as the article's PDF?"), this);
    prompt->setWordWrap(true);
    form->addRow(prompt);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    cancel = buttons->button(QDialogButtonBox::Cancel);
    form->addRow(buttons);

    imageLabel = new QLabel(this);
    imageLabel->setObjectName(QStringLiteral("ImportPDFPanelImage"));
    imageLabel->setFixedSize(pageBox);
    imageLabel->setAlignment(Qt::AlignCenter);
    imageLabel->setWordWrap(true);
    imageLabel->setFrameShape(QFrame::StyledPanel);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(imageLabel);
    layout->addLayout(form);
    // The controller decides what OK does; Cancel, Escape and closing the
    // panel all reject it.
    connect(buttons, &QDialogButtonBox::accepted, this, &ImportPDFPanel::okPressed);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ImportPDFPanel::showRecord(const Record& record, const QString& pdf)
{
    const QString values[5] = {record.authors, record.title, record.journal, record.volume,
                               record.year};
    for (int i = 0; i < 5; ++i) {
        fields[i]->setText(values[i]);
        // Puts the cursor at the start so a long value shows its beginning.
        fields[i]->setCursorPosition(0);
    }
    const QImage page = firstPage(pdf, imageLabel->size());
    // Replaces any preview left from an earlier record.
    if (page.isNull()) {
        imageLabel->setPixmap(QPixmap());
        imageLabel->setText(tr("Cannot show a preview of this file."));
    } else {
        imageLabel->setText(QString());
        imageLabel->setPixmap(QPixmap::fromImage(page));
    }
}

QImage ImportPDFPanel::firstPage(const QString& pdf, const QSize& box)
{
    QPdfDocument document;
    if (document.load(pdf) != QPdfDocument::Error::None || document.pageCount() < 1) {
        qCDebug(lcWeb) << "no preview of" << pdf;
        return QImage();
    }
    const QSizeF page = document.pagePointSize(0);
    if (page.isEmpty())
        return QImage();
    // Example: a 595×842-point page scaled into 300×400 keeps its aspect ratio and becomes
    // 283×400. expandedTo keeps a very thin page at least one pixel wide.
    const QSize size = page.scaled(QSizeF(box), Qt::KeepAspectRatio).toSize().expandedTo({1, 1});
    const QImage drawn = document.render(0, size);
    if (drawn.isNull())
        return drawn;
    // The page is drawn on paper: what it leaves transparent shows white.
    QImage paper(drawn.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    // The temporary painter ends at the end of this statement, so painting is finished before
    // paper is returned.
    QPainter(&paper).drawImage(0, 0, drawn);
    return paper;
}
