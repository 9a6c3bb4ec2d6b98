// IGS PC canonical titles: the optional system prefix, a title given as itself, and the code
// before the first "-" or "_" matched without regard to the case of its ASCII letters.
#include "igs_canonical_title.h"

#include <QTest>

class tst_IgsCanonicalTitle : public QObject
{
    Q_OBJECT

private slots:
    void everyTitle_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        QTest::newRow("PM2") << "PM2" << "Percussion Master 2";
        QTest::newRow("PM1PLUS") << "PM1PLUS" << "Percussion Master Plus";
        QTest::newRow("PM2008") << "PM2008" << "Percussion Master 2008";
        QTest::newRow("PM3") << "PM3" << "Percussion Master 3";
        QTest::newRow("RF4") << "RF4" << "Rock Fever 4";
        QTest::newRow("RF5") << "RF5" << "Rock Fever 5";
        QTest::newRow("SD1") << "SD1" << "Speed Driver: Evolution";
        QTest::newRow("SD2") << "SD2" << "Speed Driver 2: Overtake";
        QTest::newRow("SD3") << "SD3" << "Speed Driver 3: Crash Hour";
        QTest::newRow("SZZ") << "SZZ" << "Shou Zhi Zhi";
        QTest::newRow("WEDO2") << "WEDO2" << "We Dancing Online 2";
    }

    // Each row is found by its code, its game id in lower case and its own title.
    void everyTitle()
    {
        QFETCH(QString, code);
        QFETCH(QString, title);
        const std::string expected = title.toStdString();
        QCOMPARE(harlix::igs_canonical_title(code.toStdString()), expected);
        QCOMPARE(harlix::igs_canonical_title("igspc." + code.toLower().toStdString() + "-m100cn"), expected);
        QCOMPARE(harlix::igs_canonical_title(expected), expected);
        QCOMPARE(harlix::igs_canonical_title("igspc." + expected), expected);
    }

    void stages_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("title"); // empty: none
        // Stage one: only the exact prefix is dropped.
        QTest::newRow("prefix dropped") << QByteArray("igspc.rf4-tw") << QByteArray("Rock Fever 4");
        QTest::newRow("prefix in upper case is not dropped") << QByteArray("IGSPC.rf4-tw") << QByteArray();
        QTest::newRow("another system") << QByteArray("konami-viper.rf4") << QByteArray();
        QTest::newRow("the prefix alone") << QByteArray("igspc.") << QByteArray();
        // Stage two: a title compares exactly.
        QTest::newRow("title in another case") << QByteArray("rock fever 4") << QByteArray();
        // Stage three: the code ends at the first "-" or "_" and matches whole.
        QTest::newRow("underscore") << QByteArray("igspc.sd2_v101cn") << QByteArray("Speed Driver 2: Overtake");
        QTest::newRow("mixed case") << QByteArray("Pm1Plus_x-y") << QByteArray("Percussion Master Plus");
        QTest::newRow("code continues") << QByteArray("igspc.rf45-x") << QByteArray();
        QTest::newRow("code is a prefix of a longer one") << QByteArray("PM200") << QByteArray();
        QTest::newRow("non-ASCII letter") << QByteArray("igspc.r\xc3\xa9" "4") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void stages()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, title);
        const std::optional<std::string> found = harlix::igs_canonical_title(id.toStdString());
        if (title.isEmpty())
            QVERIFY(!found);
        else
            QCOMPARE(found, title.toStdString());
    }
};

QTEST_APPLESS_MAIN(tst_IgsCanonicalTitle)
#include "tst_igs_canonical_title.moc"
