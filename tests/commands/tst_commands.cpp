// The table of commands: no key does two things at once, the desktop's own
// keys keep their meaning, every command is complete.
#include "commands/CommandRegistry.h"

#include <QAction>
#include <QtTest>

namespace {

// Every pair of commands that share a key in scopes that can be live at the
// same moment, as "key: first, second".
QStringList collisions(const CommandRegistry& registry)
{
    QStringList found;
    const QList<Command>& commands = registry.commands();
    for (qsizetype i = 0; i < commands.size(); ++i) {
        for (qsizetype j = i + 1; j < commands.size(); ++j) {
            if (!CommandRegistry::overlap(registry.scope(commands[i]), registry.scope(commands[j])))
                continue;
            const QAction* a = registry.action(commands[i]);
            const QAction* b = registry.action(commands[j]);
            for (const QKeySequence& key : a->shortcuts()) {
                if (b->shortcuts().contains(key))
                    found.append(key.toString() + ": " + a->objectName() + ", " + b->objectName());
            }
        }
    }
    return found;
}

// The keys a Linux desktop gives the same meaning in every program.
const QList<std::pair<QKeySequence, QString>>& desktopKeys()
{
    static const QList<std::pair<QKeySequence, QString>> keys{
        {QKeySequence("Ctrl+Q"), "quit"},      {QKeySequence("Ctrl+C"), "copy"},
        {QKeySequence("Ctrl+A"), "selectAll"}, {QKeySequence("Ctrl+X"), ""},
        {QKeySequence("Ctrl+V"), ""},          {QKeySequence("Ctrl+Z"), ""},
        {QKeySequence("Ctrl+Shift+Z"), ""},    {QKeySequence("Ctrl+Shift+A"), ""},
        {QKeySequence("Ctrl+W"), ""},          {QKeySequence("F1"), ""},
    };
    return keys;
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noKeyBoundTwice();
    void aKeyBoundTwiceIsFound_data();
    void aKeyBoundTwiceIsFound();
    void desktopKeysKeepTheirMeaning();
    void everyCommandIsComplete();
    void preferencesHaveTheDesktopsKey();
};

void TestCommands::noKeyBoundTwice()
{
    CommandRegistry registry;
    QCOMPARE(collisions(registry), QStringList());
}

// The walk above finds what it looks for.
void TestCommands::aKeyBoundTwiceIsFound_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("two window commands")
        << int(Command::OpenFile) << "Ctrl+I" << QStringList{"Ctrl+I: openInfo, openFile"};
    QTest::newRow("the list's key and a window command")
        << int(Command::ShowAbstract) << "F2" << QStringList{"F2: showAbstract, editFavoriteName"};
    QTest::newRow("two keys of the list") << int(Command::DeleteFavorite) << "F2"
                                          << QStringList{"F2: editFavoriteName, removeFavorite"};
}

void TestCommands::aKeyBoundTwiceIsFound()
{
    QFETCH(int, command);
    QFETCH(QString, key);
    QFETCH(QStringList, found);
    CommandRegistry registry;
    registry.action(Command(command))->setShortcut(QKeySequence(key));
    QCOMPARE(collisions(registry), found);
}

// Ctrl+Q quits, Ctrl+C copies, Ctrl+A selects all: no command of ours takes
// these keys for something else.
void TestCommands::desktopKeysKeepTheirMeaning()
{
    CommandRegistry registry;
    for (Command command : registry.commands()) {
        const QAction* action = registry.action(command);
        for (const auto& [key, meaning] : desktopKeys()) {
            if (action->shortcuts().contains(key))
                QVERIFY2(action->objectName() == meaning,
                         qPrintable(action->objectName() + " takes " + key.toString()));
        }
    }
    for (const auto& [key, meaning] : desktopKeys()) {
        if (meaning.isEmpty())
            continue;
        QAction* action = registry.findChild<QAction*>(meaning);
        QVERIFY2(action && action->shortcuts().contains(key), qPrintable(meaning));
    }
}

void TestCommands::everyCommandIsComplete()
{
    CommandRegistry registry;
    QSet<QString> names;
    for (Command command : registry.commands()) {
        const QAction* action = registry.action(command);
        QVERIFY(action);
        QVERIFY(!action->text().isEmpty());
        QVERIFY2(!names.contains(action->objectName()), qPrintable(action->objectName()));
        names.insert(action->objectName());
        // A command that is in no menu at all could never be given.
        const bool inMenuBar = registry.menuBarItems(registry.menu(command)).contains(action);
        QVERIFY2(inMenuBar || registry.scope(command) != CommandScope::Window,
                 qPrintable(action->objectName()));
    }
    QCOMPARE(names.size(), registry.commands().size());
}

// Edit › Preferences... answers the desktop's own key, or Ctrl+, on the
// desktops (KDE, GNOME) that name none.
void TestCommands::preferencesHaveTheDesktopsKey()
{
    CommandRegistry registry;
    const QAction* preferences = registry.action(Command::Preferences);
    QList<QKeySequence> expected = QKeySequence::keyBindings(QKeySequence::Preferences);
    if (expected.isEmpty())
        expected = {QKeySequence(QStringLiteral("Ctrl+,"))};
    QCOMPARE(preferences->shortcuts(), expected);
    QCOMPARE(registry.scope(Command::Preferences), CommandScope::Window);
    QVERIFY(registry.menuBarItems(MenuBarMenu::Edit).contains(preferences));
    QCOMPARE(preferences->menuRole(), QAction::PreferencesRole);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
