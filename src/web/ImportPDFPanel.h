#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QLineEdit;
class QPushButton;

// The panel shown for a PDF dropped on a search result: the result's
// authors, title, journal, volume and year beside the dropped document's
// first page, with OK (import it as that article's PDF) and Cancel. The
// fields only show the record; what is imported is named by its PMID.
class ImportPDFPanel final : public QDialog
{
    Q_OBJECT

public:
    struct Record
    {
        QString authors, title, journal, volume, year;
    };

    explicit ImportPDFPanel(QWidget* parent = nullptr);

    // Fills the fields and draws the first page of `pdf`; a document that
    // cannot be read shows a text in place of the page.
    void showRecord(const Record& record, const QString& pdf);

    QLineEdit* author() const { return fields[0]; }
    QLineEdit* title() const { return fields[1]; }
    QLineEdit* journal() const { return fields[2]; }
    QLineEdit* volume() const { return fields[3]; }
    QLineEdit* year() const { return fields[4]; }
    QLabel* image() const { return imageLabel; }
    QPushButton* okButton() const { return ok; }
    QPushButton* cancelButton() const { return cancel; }

    // The first page of `pdf`, scaled to fit `box` with its proportions
    // kept; a null image when the document cannot be read.
    static QImage firstPage(const QString& pdf, const QSize& box);

Q_SIGNALS:
    void okPressed();

private:
    QLineEdit* fields[5] = {};
    QLabel* imageLabel = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
