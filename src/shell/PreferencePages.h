#pragma once

#include <QColor>
#include <QToolButton>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class UserDefaults;

// One tab of the preferences panel. It shows the stored settings (load),
// says what it would store (values: key name -> value of the key's kind)
// and whether that differs from what is stored (changed). Every control is
// named after the key it shows, so that it can be found by that name.
class PreferencePage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void load(const UserDefaults& defaults) = 0;
    virtual QVariantMap values() const = 0;

    bool changed(const UserDefaults& defaults) const;
    void save(UserDefaults& defaults) const;
};

// A button that shows a colour and lets the user choose another.
class ColorWell final : public QToolButton
{
    Q_OBJECT

public:
    explicit ColorWell(QWidget* parent = nullptr);
    QColor color() const { return shown; }
    void setColor(const QColor& color);

Q_SIGNALS:
    void colorChosen(const QColor& color);

private:
    QColor shown;
};

// The folders, the import and what the article list shows and in what order.
// The two folder fields are stored by the panel, which moves their contents.
class LibraryPage final : public PreferencePage
{
    Q_OBJECT

public:
    explicit LibraryPage(QWidget* parent = nullptr);
    void load(const UserDefaults& defaults) override;
    QVariantMap values() const override;

    QString preferenceFolder() const;
    QString paperFolder() const;

private:
    QLineEdit* OlvaneFolder;
    QLineEdit* paperFolderField;
    QCheckBox* copyPDFFile;
    QComboBox* DisplayLibrary;
    QCheckBox* isLimit;
    QSpinBox* isLimitMaxNumber;
    QComboBox* sortBy;
    QComboBox* orderBy;

    QWidget* folderRow(QLineEdit* field, const QString& defaultPath);
};

// Fonts and sizes of the three views, the drawer's edge, the row colours.
class AppearancePage final : public PreferencePage
{
    Q_OBJECT

public:
    explicit AppearancePage(QWidget* parent = nullptr);
    void load(const UserDefaults& defaults) override;
    QVariantMap values() const override;

private:
    struct View
    {
        QComboBox* font = nullptr;
        QComboBox* size = nullptr;
        double heldSize = 12; // the stored size until another is chosen
    };
    View views[3];
    QRadioButton* drawerSide;
    QRadioButton* drawerBottom;
    ColorWell* wells[4];
    bool colorsStored = false; // stored before, or chosen now
};

// What the library search looks in, and when it searches.
class SearchPage final : public PreferencePage
{
    Q_OBJECT

public:
    explicit SearchPage(QWidget* parent = nullptr);
    void load(const UserDefaults& defaults) override;
    QVariantMap values() const override;

private:
    QList<QCheckBox*> boxes;
};

// Talking to PubMed: pacing, the large-result warning, downloads, and the
// e-mail address and API key sent with every request.
class PubMedPage final : public PreferencePage
{
    Q_OBJECT

public:
    explicit PubMedPage(QWidget* parent = nullptr);
    void load(const UserDefaults& defaults) override;
    QVariantMap values() const override;

private:
    QSpinBox* waitTimeForPubmed;
    QSpinBox* numberOfResultOFWarning;
    QList<QCheckBox*> boxes;
    QLineEdit* pubmedEmail;
    QLineEdit* pubmedAPIKey;
};
