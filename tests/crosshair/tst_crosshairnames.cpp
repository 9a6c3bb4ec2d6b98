/*
 * Data-driven tests of the crosshair library's name services: the nameError check, suggestedName,
 * copyName and the crosshairNameStem cut helper. Each row seeds a TempLibrary with one drawn
 * profile per taken name and makes a fresh profiles object. It then compares a single call's
 * result with the row. The nameError rows also confirm that asking about a name leaves the
 * revision at 0 and sets no error.
 */
#include "crosshairnames.h"
#include "crosshairtestsupport.h"

#include <QTest>

using namespace orvanel::crosshair;
using namespace crosshairtest;

namespace {


// Stores one drawn profile per name, with ids "p0", "p1", ...
QJsonObject libraryWithNames(const QStringList &names)
{
    // Ids follow list order, so a row's "p0" always means its first taken name and "p1" its
    // second.
    QJsonObject profiles;
    for (int i = 0; i < names.size(); ++i)
        profiles.insert(QStringLiteral("p%1").arg(i), QJsonObject{{"name", names.at(i)}, {"style", "cross"}});
    return QJsonObject{{"profiles", profiles}};
}

QString repeated(char c, int count)
{
    return QString(count, QLatin1Char(c));
}

// Placed where a cut limit falls between its two units, to show that the pair is dropped whole
// rather than split.
const QString kSmiley = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two code units

} // namespace

class tst_CrosshairNames : public QObject
{
    Q_OBJECT

private slots:
    void nameError_data();
    void nameError();
    void suggestedName_data();
    void suggestedName();
    void copyName_data();
    void copyName();
    void stem_data();
    void stem();
};

void tst_CrosshairNames::nameError_data()
{
    // An empty error column means the name is accepted; exceptId is the id whose own name may be
    // reused.
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("exceptId");
    QTest::addColumn<QString>("error");

    const QStringList none;
    QTest::newRow("empty") << none << "" << "" << kNameForm;
    QTest::newRow("spaces only") << none << "    " << "" << kNameForm;
    QTest::newRow("NUL inside") << none << QString("ab") + QChar(u'\0') + "c" << "" << kNameForm;
    // These three rows expect the 80-unit limit to apply to the untrimmed text. Eighty x plus a
    // space is rejected although it trims to 80, while a leading space plus 79 x passes.
    QTest::newRow("81 units ending in a space") << none << repeated('x', 80) + " " << "" << kNameForm;
    QTest::newRow("80 units") << none << repeated('x', 80) << "" << "";
    QTest::newRow("80 units with a leading space") << none << " " + repeated('x', 79) << "" << "";
    // Built-in labels are expected to match regardless of case, outer spaces and runs of inner
    // spaces, while a preset label such as "Split cross" stays free.
    QTest::newRow("built-in label") << none << "cross" << "" << kNameTaken;
    QTest::newRow("built-in label in capitals with spaces") << none << "  CROSS  " << "" << kNameTaken;
    QTest::newRow("built-in label with inner spaces") << none << "no   crosshair" << "" << kNameTaken;
    QTest::newRow("dot is a built-in label") << none << "dot" << "" << kNameTaken;
    QTest::newRow("preset label is free") << none << "Split cross" << "" << "";
    // The same clash passes only when exceptId names the profile that holds it; p1 holds "Blue",
    // so that row still fails.
    QTest::newRow("own name, other case") << QStringList{"Red Dot"} << "red dot" << "p0" << "";
    QTest::newRow("taken without exception") << QStringList{"Red Dot"} << "red dot" << "" << kNameTaken;
    QTest::newRow("taken with another id") << QStringList{"Red Dot", "Blue"} << "red dot" << "p1" << kNameTaken;
    // These rows expect full-width letters, the ffi ligature and a no-break space to compare equal
    // to their plain forms.
    QTest::newRow("full-width letters") << QStringList{"Red Dot"} << QString::fromUtf8("Ｒｅｄ Ｄｏｔ") << "" << kNameTaken;
    QTest::newRow("ligature") << QStringList{QString::fromUtf8("O\uFB03ce")} << "office" << "" << kNameTaken;
    QTest::newRow("no-break space collapses") << QStringList{"Red Dot"} << QString::fromUtf8("Red\u00A0Dot") << ""
                                              << kNameTaken;
}

void tst_CrosshairNames::nameError()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    QFETCH(QString, exceptId);
    QFETCH(QString, error);

    TempLibrary library;
    library.seed(libraryWithNames(taken));
    const auto profiles = library.make();
    QCOMPARE(profiles->nameError(name, exceptId), error);
    // The one-argument overload should behave like an empty exceptId, so it is checked only on
    // those rows.
    if (exceptId.isEmpty())
        QCOMPARE(profiles->nameError(name), error);
    // Name services never touch the library's state.
    QCOMPARE(profiles->revision(), 0);
    QVERIFY(profiles->error().isNull());
}

void tst_CrosshairNames::suggestedName_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    // A blank base gives an empty suggestion, and a free base comes back trimmed but otherwise
    // unchanged.
    QTest::newRow("spaces only") << none << "   " << "";
    QTest::newRow("free name, trimmed") << none << "  Target  " << "Target";
    QTest::newRow("built-in label") << none << "Cross" << "Cross 2";
    // The result is one past the highest number in use, and gaps are not refilled: 2 and 5 are
    // taken, so 6 follows.
    QTest::newRow("one more than the highest")
        << QStringList{"Crosshair", "Crosshair 2", "Crosshair 5"} << "Crosshair" << "Crosshair 6";
    QTest::newRow("numbered variant taken, base free") << QStringList{"Crosshair 3"} << "Crosshair" << "Crosshair 4";
    QTest::newRow("keeps the case given") << QStringList{"target"} << "TARGET" << "TARGET 2";
    // Only numbers from 2 up to 1000000 without a leading zero are expected to count as variants.
    // "X 1000001" and "X 01" leave X free, while "X 1000000" pushes the next number to 1000001.
    QTest::newRow("numbers above a million ignored") << QStringList{"X 1000001"} << "X" << "X";
    QTest::newRow("numbers above a million, base taken") << QStringList{"X", "X 1000001"} << "X" << "X 2";
    QTest::newRow("a million counts") << QStringList{"X 1000000"} << "X" << "X 1000001";
    QTest::newRow("leading zero is no number") << QStringList{"X 01"} << "X" << "X";
    QTest::newRow("leading zero, base taken") << QStringList{"X", "X 01"} << "X" << "X 2";
    QTest::newRow("other stems do not count") << QStringList{"Y 7", "X"} << "X" << "X 2";
    // Variants match without regard to case, so "x 3" counts and 4 follows.
    QTest::newRow("skips taken successors") << QStringList{"X", "X 2", "x 3"} << "X" << "X 4";
    QTest::newRow("long base cut to 80") << none << repeated('a', 90) << repeated('a', 80);
    // The base is cut to 78 units so that " 2" still fits in 80.
    QTest::newRow("number makes room") << QStringList{repeated('a', 80)} << repeated('a', 80)
                                       << repeated('a', 78) + " 2";
    // Here the base is 77 + 2 + 1 = 80 units, and a cut to 78 would split the pair. The whole pair
    // goes, leaving 77 units before " 2".
    QTest::newRow("surrogate pair at the number cut dropped whole")
        << QStringList{repeated('a', 77) + kSmiley + "b"} << repeated('a', 77) + kSmiley + "b"
        << repeated('a', 77) + " 2";
    QTest::newRow("surrogate pair at the 80 cut dropped whole") << none << repeated('a', 79) + kSmiley
                                                                << repeated('a', 79);
    // The 85-unit base is cut to 80, which matches a taken name. "78 a + 2" then counts as variant
    // 2, so 3 follows.
    QTest::newRow("cut variants of a long name count")
        << QStringList{repeated('a', 80), repeated('a', 78) + " 2"} << repeated('a', 85) << repeated('a', 78) + " 3";
}

void tst_CrosshairNames::suggestedName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, base);
    QFETCH(QString, expected);

    TempLibrary library;
    library.seed(libraryWithNames(taken));
    const QString suggestion = library.make()->suggestedName(base);
    QCOMPARE(suggestion, expected);
    QVERIFY(suggestion.size() <= 80);
}

void tst_CrosshairNames::copyName_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    // A built-in id copies its label, and an existing " copy" or " copy N" suffix is reused rather
    // than doubled. An unknown id yields a bare "copy".
    QTest::newRow("built-in") << none << "builtin-cross" << "Cross copy";
    QTest::newRow("built-in, copy taken") << QStringList{"Cross copy"} << "builtin-cross" << "Cross copy 2";
    QTest::newRow("numbered copy") << QStringList{"Target copy 2"} << "p0" << "Target copy 3";
    QTest::newRow("copy of a copy") << QStringList{"Target copy"} << "p0" << "Target copy 2";
    QTest::newRow("highest copy number wins") << QStringList{"Cross copy 3", "Cross copy 9"} << "p0"
                                              << "Cross copy 10";
    QTest::newRow("unknown id") << none << "nothing-here" << "copy";
    QTest::newRow("unknown id, copy taken") << QStringList{"copy"} << "nothing-here" << "copy 2";
    // Seventy-nine n are cut to 67, so 67 + " copy" = 72 units. That leaves 8 for a space and a
    // seven-digit number such as 1000001, reaching exactly 80.
    QTest::newRow("long name keeps 67 units") << QStringList{repeated('n', 79)} << "p0"
                                              << repeated('n', 67) + " copy";
}

void tst_CrosshairNames::copyName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, id);
    QFETCH(QString, expected);

    TempLibrary library;
    library.seed(libraryWithNames(taken));
    QCOMPARE(library.make()->copyName(id), expected);
}

void tst_CrosshairNames::stem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    // The stem is cut to the limit in UTF-16 units. A surrogate pair that the limit would split is
    // dropped, and a limit of 0 gives an empty string.
    QTest::newRow("short enough") << "abc" << 5 << "abc";
    QTest::newRow("cut") << "abcdef" << 4 << "abcd";
    QTest::newRow("half a pair dropped") << "ab" + kSmiley << 3 << "ab";
    QTest::newRow("whole pair kept") << "ab" + kSmiley << 4 << "ab" + kSmiley;
    QTest::newRow("zero") << "abc" << 0 << "";
}

void tst_CrosshairNames::stem()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    QCOMPARE(crosshairNameStem(text, limit), expected);
}

QTEST_MAIN(tst_CrosshairNames)
#include "tst_crosshairnames.moc"
