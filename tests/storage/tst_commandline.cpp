/*
 * Data-driven test of the command-line helpers optionIndex, hasOption and optionValue. Each row
 * gives an argument list, an option name, the index optionIndex should return (-1 when the option
 * is absent), the expected value, and whether that value is a null string. hasOption is checked
 * against index >= 0, so all three helpers are held to the same matching rules.
 */
#include "commandline.h"

#include <QTest>

class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void optionValue_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qsizetype>("index");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valueIsNull");

        QTest::newRow("absent") << QStringList{"orvanel", "--language", "english"} << "--theme" << qsizetype(-1)
                                << QString() << true;
        QTest::newRow("value follows") << QStringList{"orvanel", "--theme", "Graphite"} << "--theme" << qsizetype(1)
                                       << "Graphite" << false;
        // The option is found at index 3 but nothing follows it, so the value is a null string
        // rather than an empty one.
        QTest::newRow("last argument has no value") << QStringList{"orvanel", "--language", "english", "--theme"}
                                                    << "--theme" << qsizetype(3) << QString() << true;
        QTest::newRow("the next argument even when it looks like an option")
            << QStringList{"orvanel", "--theme", "--language"} << "--theme" << qsizetype(1) << "--language" << false;
        QTest::newRow("first occurrence wins") << QStringList{"orvanel", "--language", "english", "--language", "chinese-simplified"}
                                               << "--language" << qsizetype(1) << "english" << false;
        // The first occurrence is final even when its value is empty; the later Graphite never
        // replaces it.
        QTest::newRow("an empty first value is not replaced by a later one")
            << QStringList{"orvanel", "--theme", "", "--theme", "Graphite"} << "--theme" << qsizetype(1) << "" << false;
        QTest::newRow("whole arguments only") << QStringList{"orvanel", "--theme=Graphite", "--themes", "x"}
                                              << "--theme" << qsizetype(-1) << QString() << true;
        QTest::newRow("case-sensitive") << QStringList{"orvanel", "--Theme", "Graphite"} << "--theme" << qsizetype(-1)
                                        << QString() << true;
        // Index 0 counts as the program path, so an option written there is not found.
        QTest::newRow("the program path is never an option") << QStringList{"--theme", "Graphite"} << "--theme"
                                                              << qsizetype(-1) << QString() << true;
        // --preview is found at index 2 even though it is also the value of --game-core; it is the
        // last argument, so its own value is null.
        QTest::newRow("a value that spells an option also counts as that option")
            << QStringList{"orvanel", "--game-core", "--preview"} << "--preview" << qsizetype(2) << QString() << true;
    }

    void optionValue()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        QFETCH(qsizetype, index);
        QFETCH(QString, value);
        QFETCH(bool, valueIsNull);

        QCOMPARE(orvanel::optionIndex(arguments, name), index);
        // hasOption must agree with optionIndex on every row, so the two cannot drift apart.
        QCOMPARE(orvanel::hasOption(arguments, name), index >= 0);
        const QString actual = orvanel::optionValue(arguments, name);
        QCOMPARE(actual, value);
        // Needed separately because QCOMPARE treats a null QString and an empty one as equal.
        QCOMPARE(actual.isNull(), valueIsNull);
    }
};

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
