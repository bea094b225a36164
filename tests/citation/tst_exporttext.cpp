// The pieces of the exports, each against what the readers of the file need
// and what the layouts prescribe, case by case.

#include "citation/BibTeXKeys.h"
#include "citation/CitationLine.h"
#include "citation/ExportText.h"
#include "citation/ExportWriter.h"
#include "citation/RisPages.h"

#include <QtTest>

namespace {

// All records share these values. The expected pieces in authorsAsTheLayoutsSplitThem,
// vancouverIssue and doiAndPmidLines are written from them (year 2001, volume 12, pages 34-9, ID
// 123), so changing one here breaks those rows. The issue is empty unless it is given.
CitationRecord record(const QString& authors, const QString& volume = QStringLiteral("12"),
                      const QString& number = QStringLiteral(""))
{
    CitationRecord r;
    r.article.type = QStringLiteral("pmid");
    r.article.ID = QStringLiteral("123");
    r.article.authors = authors;
    r.article.title = QStringLiteral("Gene control.");
    r.article.journal = QStringLiteral("Cell Biol");
    r.article.year = QStringLiteral("2001");
    r.article.volume = volume;
    r.article.number = number;
    r.article.pages = QStringLiteral("34-9");
    r.article.filepath = QStringLiteral("none");
    return r;
}

// Exports a one-record list and decodes the UTF-8 bytes for substring checks.
QString exported(ExportFormat format, const CitationRecord& r)
{
    return QString::fromUtf8(exportText(format, {r}));
}

} // namespace

// Each data-driven slot pairs a _data function of rows with a slot that fetches one row and checks
// one ExportText, BibTeXKeys, pageRange or writer function against it.
class TestExportText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tex_data();
    void tex();
    void xml_data();
    void xml();
    void csvValues_data();
    void csvValues();
    void oneLine_data();
    void oneLine();
    void asciiAlphanumeric_data();
    void asciiAlphanumeric();
    void fileUrl_data();
    void fileUrl();
    void bibTeXKeysStayUnique();
    void pageRange_data();
    void pageRange();
    void authorsAsTheLayoutsSplitThem_data();
    void authorsAsTheLayoutsSplitThem();
    void vancouverIssue_data();
    void vancouverIssue();
    void doiAndPmidLines_data();
    void doiAndPmidLines();
    void citationLine();
};

void TestExportText::tex_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Gene control."
                           << "Gene control.";
    // Each of % $ & # _ is escaped only by a backslash in front of it.
    QTest::newRow("specials") << "50% of $5 & #1 a_b"
                              << "50\\% of \\$5 \\& \\#1 a\\_b";
    // These three have no backslash escape and become text commands. The empty braces stop a
    // following letter from joining the command name.
    QTest::newRow("tilde caret backslash")
        << "~^\\"
        << "\\textasciitilde{}\\textasciicircum{}\\textbackslash{}";
    // Braces that pair up, including nested ones, become \{ and \}, which BibTeX still sees as
    // balanced.
    QTest::newRow("paired braces") << "{Pax6} in {a {nested} pair}"
                                   << "\\{Pax6\\} in \\{a \\{nested\\} pair\\}";
    // A lone \{ would leave the BibTeX value open: BibTeX counts it.
    QTest::newRow("lone braces") << "} and {"
                                 << "\\textbraceright{} and \\textbraceleft{}";
    // Only the one brace without a partner becomes a text command; the pairs around it stay \{ and
    // \}.
    QTest::newRow("lone among pairs") << "{a} { {b}"
                                      << "\\{a\\} \\textbraceleft{} \\{b\\}";
    QTest::newRow("specials at both ends") << "_a~b}"
                                           << "\\_a\\textasciitilde{}b\\textbraceright{}";
    // Non-ASCII letters pass through as UTF-8 and are not turned into TeX accent commands.
    QTest::newRow("non-ASCII stays") << "Järveläinen α"
                                     << "Järveläinen α";
    QTest::newRow("non-ASCII among specials") << "Järveläinen & α_1 {王}"
                                              << "Järveläinen \\& α\\_1 \\{王\\}";
}

void TestExportText::tex()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(ExportText::tex(value), expected);
    // The BibTeX writer escapes straight into UTF-8, after whatever came
    // before.
    QByteArray utf8 = "title = {";
    // The prefix must survive unchanged, because the escape is appended after text already in the
    // buffer.
    ExportText::appendTexUtf8(utf8, value);
    QCOMPARE(utf8, "title = {" + expected.toUtf8());
}

void TestExportText::xml_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "p = 0.05"
                           << "p = 0.05";
    // Only <, & and > change, since this is element text and not an attribute value.
    QTest::newRow("markup") << "p<0.05 & q>1"
                            << "p&lt;0.05 &amp; q&gt;1";
    QTest::newRow("quotes stay") << "\"a\" 'b'"
                                 << "\"a\" 'b'";
    // Tab, LF and CR are the only C0 characters XML 1.0 allows, so they are kept.
    QTest::newRow("line breaks stay") << "a\nb\r\nc\td"
                                      << "a\nb\r\nc\td";
    // Every other C0 control is not an XML 1.0 character and is removed, not escaped.
    QTest::newRow("control characters dropped") << QString::fromUtf8("a\x01"
                                                                     "b\x1f"
                                                                     "c")
                                                << "abc";
    // U+FFFE and U+FFFF are excluded from XML characters, so they are dropped as well.
    QTest::newRow("non-characters dropped") << QStringView(u"a\uFFFEb\uFFFF").toString() << "ab";
    // The lone high surrogate goes, and the character after it is still kept.
    QTest::newRow("unpaired surrogate dropped") << QString(QChar(0xD800)) + u'x' << "x";
    // A properly paired astral character is a valid XML character and stays.
    QTest::newRow("pair kept") << QString::fromUtf8("\xF0\x9D\x9B\xBC") // 𝛼
                               << QString::fromUtf8("\xF0\x9D\x9B\xBC");
    // Kept runs between changes, a pair right after a change, a change at
    // either end.
    QTest::newRow("changes among kept text")
        << QStringView(u"<a\x01\U0001D6FC&b").toString() + QChar(0xDC00) + u"c>"
        << QStringView(u"&lt;a\U0001D6FC&amp;bc&gt;").toString();
    // Long values are looked at in groups of characters: changes in later
    // groups, after characters that only look suspect (a tab, CJK).
    QTest::newRow("changes in a long value")
        << QStringView(u"Gene expression\tin 王 cells & tissues, p<0.05\x02 at last>").toString()
        << QStringView(u"Gene expression\tin 王 cells &amp; tissues, p&lt;0.05 at last&gt;")
               .toString();
    // Characters of one to four UTF-8 bytes; a pair across the end of a
    // group of eight; a high surrogate at the very end.
    QTest::newRow("every UTF-8 length") << QStringView(u"Järveläinen, Ødegård: 王 𝛼").toString()
                                        << QStringView(u"Järveläinen, Ødegård: 王 𝛼").toString();
    // "abcdefg" takes seven code units, so the surrogate pair occupies the eighth and ninth: one
    // half in each group of eight.
    QTest::newRow("pair across a group") << QStringView(u"abcdefg𝛼abcdefgh<").toString()
                                         << QStringView(u"abcdefg𝛼abcdefgh&lt;").toString();
    // Fifteen letters put the high surrogate at the sixteenth code unit, the last of the second
    // group, with no low surrogate after it. It is dropped.
    QTest::newRow("high surrogate at the end")
        << QStringView(u"abcdefghijklmno").toString() + QChar(0xD835) << "abcdefghijklmno";
}

void TestExportText::xml()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(ExportText::xml(value), expected);
    // The writers escape straight into UTF-8, after whatever came before.
    QByteArray utf8 = "<a>";
    // The append form must give the same bytes as xml() encoded to UTF-8, after the existing
    // prefix.
    ExportText::appendXmlUtf8(utf8, value);
    QCOMPARE(utf8, "<a>" + expected.toUtf8());
}

void TestExportText::csvValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QString>("bare");
    // csvQuoted always wraps the value in quotes. csvBare quotes only when the value has a quote,
    // a comma, a line feed or a leading blank.
    QTest::newRow("plain") << "34-9"
                           << "\"34-9\""
                           << "34-9";
    // An empty value stays empty when bare, which leaves nothing between the two commas.
    QTest::newRow("empty") << ""
                           << "\"\""
                           << "";
    // Inner quotes are doubled, and the value is then quoted in both forms.
    QTest::newRow("quote") << "a \"b\""
                           << "\"a \"\"b\"\"\""
                           << "\"a \"\"b\"\"\"";
    QTest::newRow("comma") << "4, suppl"
                           << "\"4, suppl\""
                           << "\"4, suppl\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\""
                               << "\"a\nb\"";
    // A reader skips the blank after each comma, and with it the value's own.
    QTest::newRow("leading blank") << " 4"
                                   << "\" 4\""
                                   << "\" 4\"";
    // Only a leading blank forces quotes; a trailing one does not.
    QTest::newRow("trailing blank") << "4 "
                                    << "\"4 \""
                                    << "4 ";
}

void TestExportText::csvValues()
{
    QFETCH(QString, value);
    QFETCH(QString, quoted);
    QFETCH(QString, bare);
    QCOMPARE(ExportText::csvQuoted(value), quoted);
    QCOMPARE(ExportText::csvBare(value), bare);
}

void TestExportText::oneLine_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "one line"
                          << "one line";
    // Each line break becomes exactly one space, and nothing around it is removed.
    QTest::newRow("feed") << "a\nb"
                          << "a b";
    // CR LF counts as a single break and gives one space, not two.
    QTest::newRow("CR LF is one break") << "a\r\nb"
                                        << "a b";
    QTest::newRow("CR") << "a\rb"
                        << "a b";
    // Breaks are not merged: two line feeds give two spaces.
    QTest::newRow("two breaks") << "a\n\nb"
                                << "a  b";
    QTest::newRow("break at the end") << "a\n"
                                      << "a ";
    // Traced: CR, "a", CR, CR LF, "b", LF, CR, "c" gives space, a, space, space, b, space, space,
    // c. LF followed by CR is two breaks, unlike CR LF.
    QTest::newRow("CR before CR LF, LF before CR") << "\ra\r\r\nb\n\rc"
                                                   << " a  b  c";
    QTest::newRow("long value") << "A long abstract line that goes on\r\nand on\nand on\r"
                                << "A long abstract line that goes on and on and on ";
    // Long values are looked at eight characters at a time: a break at the
    // end of a group, in a later group, and after the last whole group.
    QTest::newRow("last of a group") << "0123456\r89"
                                     << "0123456 89";
    // The LF is at index 20, in the third group.
    QTest::newRow("later group") << "0123456789abcdef0123\n5"
                                 << "0123456789abcdef0123 5";
    // The CR is at index 16, just after two whole groups of eight.
    QTest::newRow("after the groups") << "0123456789abcdef\r"
                                      << "0123456789abcdef ";
    // Characters of one to four UTF-8 bytes, and surrogates without their
    // partner, which the encoder replaces.
    QTest::newRow("every UTF-8 length")
        << QStringView(u"Järveläinen, Ødegård:\n王 \U0001D6FC").toString()
        << QStringView(u"Järveläinen, Ødegård: 王 \U0001D6FC").toString();
    // oneLine keeps lone surrogates in the QString; only the break is changed.
    QTest::newRow("lone surrogates")
        << QChar(0xDC00) + QStringView(u"abcdefghijklmnop\r\n").toString() + QChar(0xD835)
        << QChar(0xDC00) + QStringView(u"abcdefghijklmnop ").toString() + QChar(0xD835);
}

void TestExportText::oneLine()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // oneLine itself works on the QString and leaves lone surrogates alone.
    QCOMPARE(ExportText::oneLine(value), expected);
    // The writers make the line straight in UTF-8, the bytes of the line
    // encoded with the layout's text after it.
    QByteArray utf8 = "%T ";
    ExportText::appendOneLineUtf8(utf8, value);
    QByteArray encoded = "%T ";
    // The line feed is chopped after encoding, so only the line's own bytes are compared. With the
    // line feed there, a trailing lone surrogate is encoded with a character after it, not at the
    // very end of the string.
    ExportText::appendUtf8(encoded, QString(ExportText::oneLine(value) + u'\n'));
    encoded.chop(1);
    QCOMPARE(utf8, encoded);
}

void TestExportText::asciiAlphanumeric_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // Accented letters lose their marks, and the base letter stays.
    QTest::newRow("accents") << "Järveläinen"
                             << "Jarvelainen";
    // Punctuation is dropped without leaving a gap.
    QTest::newRow("apostrophe") << "O'Brien"
                                << "OBrien";
    QTest::newRow("spaces") << "de Granda Orive"
                            << "deGrandaOrive";
    QTest::newRow("hyphen") << "Hearth-Holmes"
                            << "HearthHolmes";
    // These letters have no base-plus-mark form, yet still get ASCII letters: Ø gives O, Ł gives
    // L, ß gives ss and Æ gives AE, with case kept.
    QTest::newRow("no decomposition") << "Ødegård Łukasiewicz Straße Æsir"
                                      << "OdegardLukasiewiczStrasseAEsir";
    // A character with no ASCII form is dropped, and so is the space before it.
    QTest::newRow("other scripts dropped") << "Wang 王"
                                           << "Wang";
    QTest::newRow("empty") << ""
                           << "";
}

void TestExportText::asciiAlphanumeric()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(ExportText::asciiAlphanumeric(value), expected);
}

void TestExportText::fileUrl_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "/home/ann/Olvane paper/12345.pdf";
    QTest::newRow("every plain character") << "/a-b.c_d~e/F 9/";
    QTest::newRow("percent") << "/home/ann/100%.pdf";
    QTest::newRow("non-ASCII") << "/home/jürgen/王.pdf";
    QTest::newRow("reserved") << "/a#b?c;d=e[f]@g:h+i,j&k$l!m'n(o)p*q.pdf";
    QTest::newRow("host") << "//server/share/a.pdf";
    QTest::newRow("relative") << "papers/a.pdf";
    QTest::newRow("dot segments") << "/a/./b/../c.pdf";
    QTest::newRow("hidden folder") << "/home/ann/.papers/a.pdf";
    QTest::newRow("double slash inside") << "/a//b.pdf";
    QTest::newRow("tab") << "/a\tb.pdf";
}

void TestExportText::fileUrl()
{
    QFETCH(QString, path);
    // Qt is the reference: each path must come out exactly as QUrl::fromLocalFile gives it in
    // fully encoded form, including its handling of hosts, relative paths, dot segments and
    // reserved characters.
    QCOMPARE(ExportText::fileUrl(path), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

void TestExportText::bibTeXKeysStayUnique()
{
    BibTeXKeys keys;
    // The first author's last name, the year and the ID.
    QCOMPARE(keys.keyFor("Järveläinen, H, Doe, A", "2001", "123"), "Jarvelainen_2001_123");
    QCOMPARE(keys.keyFor("Smith, J", "2001", "9"), "Smith_2001_9");
    // Taken keys gain letters, never a key already given.
    QCOMPARE(keys.keyFor("Smith, J", "2001", "9"), "Smith_2001_9a");
    // An ID that already ends in b gives a key no one has taken yet, so it is used as it is.
    QCOMPARE(keys.keyFor("Smith, K", "2001", "9b"), "Smith_2001_9b");
    // Smith_2001_9, 9a and 9b are all taken, so the next free letter is c.
    QCOMPARE(keys.keyFor("Smith, K", "2001", "9"), "Smith_2001_9c");
    for (char letter = 'd'; letter <= 'z'; ++letter)
        QCOMPARE(keys.keyFor("Smith, J", "2001", "9"), QStringLiteral("Smith_2001_9") + letter);
    // After z the suffix grows to two letters.
    QCOMPARE(keys.keyFor("Smith, J", "2001", "9"), "Smith_2001_9aa");
    // No authors: the key starts with the underscore.
    QCOMPARE(keys.keyFor("", "2001", "5"), "_2001_5");
    // Only the first comma ends the name, so multi-word surnames stay whole.
    QCOMPARE(BibTeXKeys::firstAuthor("de Granda Orive, JI, Smith, J"), "de Granda Orive");
    // Without a comma, the whole string is the first author.
    QCOMPARE(BibTeXKeys::firstAuthor("WHO Study Group"), "WHO Study Group");
}

void TestExportText::pageRange_data()
{
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // A shorter end borrows the leading digits of the start. Here 77 replaces the last two digits
    // of 1965, giving 1977.
    QTest::newRow("short end") << "1965-77"
                               << "1965"
                               << "1977";
    // Likewise 9 replaces the last digit of 34, giving 39.
    QTest::newRow("one digit") << "34-9"
                               << "34"
                               << "39";
    QTest::newRow("full end") << "101-103"
                              << "101"
                              << "103";
    // An end with more digits than the start is taken as it is.
    QTest::newRow("longer end") << "95-103"
                                << "95"
                                << "103";
    // The start's letter prefix carries over to the end: R12 with 9 gives R19.
    QTest::newRow("letter before") << "R12-9"
                                   << "R12"
                                   << "R19";
    QTest::newRow("letters both") << "e123-e130"
                                  << "e123"
                                  << "e130";
    // Without a hyphen the whole value is the start and the end is empty.
    QTest::newRow("single page") << "e0123456"
                                 << "e0123456"
                                 << "";
    // Anything that is not a single range is kept whole as the start, with an empty end.
    QTest::newRow("not one range") << "iii-xii, 1-20"
                                   << "iii-xii, 1-20"
                                   << "";
    // Surrounding blanks are trimmed, and each side's letter suffix stays with it. 3 replaces the
    // last digit of 12, giving 13, and the b after it gives 13b.
    QTest::newRow("letters after, blanks around") << " 12a-3b "
                                                  << "12a"
                                                  << "13b";
    QTest::newRow("no digits on one side") << "A-12"
                                           << "A-12"
                                           << "";
    QTest::newRow("two hyphens") << "1-2-3"
                                 << "1-2-3"
                                 << "";
    // Only ASCII digits count, so Arabic-Indic digits make this no range.
    QTest::newRow("digits outside ASCII")
        << QStringView(u"١٢-٣").toString() << QStringView(u"١٢-٣").toString() << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestExportText::pageRange()
{
    QFETCH(QString, pages);
    QFETCH(QString, start);
    QFETCH(QString, end);
    // The global function is named with :: because the slot of the same name would otherwise hide
    // it.
    const PageRange range = ::pageRange(pages);
    QCOMPARE(range.start, start);
    QCOMPARE(range.end, end);
}

void TestExportText::authorsAsTheLayoutsSplitThem_data()
{
    QTest::addColumn<QString>("authors");
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QString>("expected"); // a piece of the exported text

    // Authors are split at every second comma, so this string holds three "Last, Initials" names.
    const QString three = QStringLiteral("Smith, J, Doe, A, Roe, B");
    const QString author = QStringLiteral("<author><style face=\"normal\" font=\"default\" "
                                          "size=\"100%\">%1</style></author>\n");
    // BibTeX joins the split names with " and ".
    QTest::newRow("bibtex three") << three << ExportFormat::BibTeX
                                  << "@article{Smith_2001_123, \n"
                                     "author = {Smith, J and Doe, A and Roe, B}, \n";
    // EndNote text gives each author an %A line of its own.
    QTest::newRow("endnote three") << three << ExportFormat::EndNoteText
                                   << "%0 Journal Article\n%A Smith, J\n%A Doe, A\n%A Roe, B\n%T ";
    QTest::newRow("xml three") << three << ExportFormat::EndNoteXML
                               << "<contributors><authors>\n" + author.arg("Smith, J") +
                                      author.arg("Doe, A") + author.arg("Roe, B") +
                                      "</authors></contributors>\n";
    // CSV keeps the author string whole and quotes the text fields. Year, volume, issue, pages and
    // path are bare, so the empty issue leaves nothing between two commas.
    QTest::newRow("csv three") << three << ExportFormat::CSV
                               << "\"Smith, J, Doe, A, Roe, B\", \"Gene control.\", \"Cell Biol\", "
                                  "2001, 12, , 34-9, none\n";
    QTest::newRow("vancouver three")
        << three << ExportFormat::Vancouver
        << "Smith, J, Doe, A, Roe, B. Gene control. Cell Biol 2001;12:34-9.\n";
    QTest::newRow("ris three") << three << ExportFormat::RIS
                               << "TY  - JOUR\nAU  - Smith, J\nAU  - Doe, A\nAU  - Roe, B\nTI  - ";

    // With no authors, BibTeX writes empty braces and the key starts with the underscore.
    QTest::newRow("bibtex none") << "" << ExportFormat::BibTeX
                                 << "@article{_2001_123, \nauthor = {}, \n";
    // EndNote text still writes one empty %A line.
    QTest::newRow("endnote none") << "" << ExportFormat::EndNoteText
                                  << "%0 Journal Article\n%A \n%T ";
    QTest::newRow("xml none") << "" << ExportFormat::EndNoteXML
                              << "<contributors><authors>\n" + author.arg("") +
                                     "</authors></contributors>\n";
    // RIS, unlike the other layouts, writes no AU line at all when there are no authors.
    QTest::newRow("ris none") << "" << ExportFormat::RIS << "TY  - JOUR\nTI  - ";
}

void TestExportText::authorsAsTheLayoutsSplitThem()
{
    QFETCH(QString, authors);
    QFETCH(ExportFormat, format);
    QFETCH(QString, expected);
    const QString text = exported(format, record(authors));
    // Each row gives only a piece of the export, so containment is enough.
    QVERIFY2(text.contains(expected), qPrintable(text));
}

void TestExportText::vancouverIssue_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("ending");
    QTest::newRow("no issue") << ""
                              << " 2001;12:34-9.\n";
    // The issue goes in parentheses between the volume and the colon. With no issue, nothing is
    // written there.
    QTest::newRow("issue") << "3"
                           << " 2001;12(3):34-9.\n";
}

void TestExportText::vancouverIssue()
{
    QFETCH(QString, number);
    QFETCH(QString, ending);
    const QString text = exported(ExportFormat::Vancouver, record("Smith, J", "12", number));
    QVERIFY2(text.endsWith(ending), qPrintable(text));
}

void TestExportText::doiAndPmidLines_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QString>("withBoth");
    QTest::addColumn<QString>("userArticle"); // no DOI, no PubMed ID
    const QString style = QStringLiteral("<style face=\"normal\" font=\"default\" size=\"100%\">");
    // In BibTeX the doi and pmid fields sit between number and pages, and both are left out for
    // the user article.
    QTest::newRow("bibtex") << ExportFormat::BibTeX
                            << "number = {}, \ndoi = {10.1000/x_y}, \npmid = {123}, \n"
                               "pages = {34-9}\n}\n\n"
                            << "number = {}, \npages = {34-9}\n}\n\n";
    QTest::newRow("endnote") << ExportFormat::EndNoteText
                             << "%X An abstract.\n%R 10.1000/x_y\n%M 123\n%D 2001\n\n"
                             << "%X An abstract.\n%D 2001\n\n";
    // In EndNote XML the accession number holds the ID even for the user article; only the DOI
    // element is left out.
    QTest::newRow("xml") << ExportFormat::EndNoteXML
                         << "<accession-num>" + style +
                                "123</style></accession-num>\n"
                                "<electronic-resource-num>" +
                                style + "10.1000/x_y</style></electronic-resource-num>\n<abstract>"
                         << "<accession-num>" + style + "123</style></accession-num>\n<abstract>";
    QTest::newRow("ris") << ExportFormat::RIS
                         << "AB  - An abstract.\nDO  - 10.1000/x_y\nAN  - 123\nER  - \n\n"
                         << "AB  - An abstract.\nER  - \n\n";
}

void TestExportText::doiAndPmidLines()
{
    QFETCH(ExportFormat, format);
    QFETCH(QString, withBoth);
    QFETCH(QString, userArticle);
    CitationRecord pubmed = record("Smith, J");
    // Each expected piece starts or ends at the abstract, so the record needs one.
    pubmed.abstract = QStringLiteral("An abstract.");
    pubmed.doi = QStringLiteral("10.1000/x_y");
    QString text = exported(format, pubmed);
    QVERIFY2(text.contains(withBoth), qPrintable(text));

    CitationRecord user = record("Smith, J");
    user.abstract = QStringLiteral("An abstract.");
    // The type is no longer pmid and the DOI stays empty, which together make the record a user
    // article for the writers.
    user.article.type = QStringLiteral("User");
    text = exported(format, user);
    QVERIFY2(text.contains(userArticle), qPrintable(text));
}

void TestExportText::citationLine()
{
    ArticleRecord a = record("Smith, J, Doe, A", "12", "3").article;
    // The fields are joined by ", " in the order authors, title, journal, volume, issue, year,
    // with the year last and a line feed at the end.
    QCOMPARE(CitationLine::line(a), "Smith, J, Doe, A, Gene control., Cell Biol, 12, 3, 2001\n");
    ArticleRecord b = a;
    b.authors = QStringLiteral("Roe, B");
    // An empty issue still takes its place, leaving ", , " in the line.
    b.number = QStringLiteral("");
    // In the order given, the table's; nothing selected gives nothing.
    QCOMPARE(CitationLine::selectedArticleString({b, a}),
             "Roe, B, Gene control., Cell Biol, 12, , 2001\n"
             "Smith, J, Doe, A, Gene control., Cell Biol, 12, 3, 2001\n");
    // An empty selection gives a null QString, not a lone line feed.
    QCOMPARE(CitationLine::selectedArticleString({}), QString());
}

QTEST_GUILESS_MAIN(TestExportText)
#include "tst_exporttext.moc"
