#pragma once

#include "citation/CitationRecord.h"
#include "citation/FormatStyle.h"
#include "library/FavoriteRecord.h"
#include "store/ArticleKey.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <array>

class FormatStyleModel;
class MyFavorite;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

// The citation format-style panel of a favorites list: the user composes a
// format from six content pop-ups, each followed by a separator, and gets the
// list's articles as a reference list to copy. Named formats, the styles, are
// kept in the style table and in "formatStyle.dat" in the preference folder.
//
// Made once at start-up and kept until the program ends; it opens modally
// for one list at a time. Selecting a style loads it into the controls, and
// every change of a pop-up or finished separator edit goes into the selected
// style at once. The file is written at every removal and when the program
// quits.
class FavoriteInfoController final : public QDialog
{
    Q_OBJECT

public:
    explicit FavoriteInfoController(QWidget* parent = nullptr);
    ~FavoriteInfoController() override;

    // Registers for the quit notification, sets the controls to the default
    // style's format and reads the style file. Once.
    void awakeFromNib();
    void setFavorite(MyFavorite* favorite) { Favorite = favorite; }

    // Shows the panel modally for the list, with its articles' records read
    // from the library's database; the reference text stays as it was until
    // the user reformats.
    void openInfoPanel(const FavoriteList& list);

    // Actions of the panel's buttons.
    void reformat();
    void copyBuffer();
    void add();
    void remove();
    void okAction();
    void cancelAction();

    // Shows the reference list of the open list's articles in `format`.
    void reformatting(const QStringList& format);
    // The format the controls show: twelve texts.
    QStringList format() const;
    // A new style: no name yet, the controls' format.
    FormatStyle style() const;
    // Loads the style's format into the controls.
    void setStyle(const FormatStyle& style);
    // Loads the selected style, if any, into the controls.
    void selectStyle();
    bool saveFormatStyle();

    // The widgets, for the keyboard and the tests.
    QTableView* styleTable() const { return styleView; }
    QComboBox* contents(int i) const { return Contents.at(i); }
    QLineEdit* separator(int i) const { return Separator.at(i); }
    QPlainTextEdit* referencesView() const { return references; }
    QPushButton* button(const QString& objectName) const;
    FormatStyleModel* styleModel() const { return formatStyle; }
    const QList<ArticleKey>& shownArticles() const { return articles; }

private:
    void buildLayout();
    QWidget* buildFormatControls();
    QWidget* buildButtons();
    // The selected style's row, or -1.
    int selectedRow() const;
    // A pop-up changed or a separator edit ended: into the selected style.
    void controlsChanged();
    void close(int result);

    QPlainTextEdit* references = nullptr;
    std::array<QComboBox*, FormatStyles::contentCount> Contents{};
    std::array<QLineEdit*, FormatStyles::contentCount> Separator{};
    QTableView* styleView = nullptr;
    FormatStyleModel* formatStyle = nullptr;
    MyFavorite* Favorite = nullptr;
    QList<ArticleKey> articles;
    QList<CitationRecord> info;
    bool awoken = false;
};
