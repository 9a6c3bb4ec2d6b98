/*
 * Tests StartupNavigation, which reads the JSON document stored under kKey in the
 * FrontendDocumentStore and answers two questions: whether the start-up notice is due today, and
 * whether a named first-use hint is due. Its mark methods record the answers back into the same
 * document. init gives every test a fresh configuration root. The helpers seedDocument,
 * storedDocument, sqlite, refuseWrites and allowWrites work on that root's database, so a test can
 * prepare the stored document, inspect it, or make writes fail around a StartupNavigation. The
 * tests cover how stored values are read, that unrelated members are kept, that each mark is
 * written once per run, and what happens with failed writes and an unreadable database.
 */
#include "startupnavigation.h"

#include "documentstoresupport.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

using orvanel::FrontendDocumentStore;
using orvanel::StartupNavigation;

namespace {

// The document key that every seeded and inspected document uses, and so the one StartupNavigation
// reads and writes.
const QString kKey = QStringLiteral("navigation/startup");
// A fixed "today", so that stored ISO dates such as "2024-03-09" can be compared against it.
const QDate kToday(2024, 3, 9);

} // namespace

class tst_StartupNavigation : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshConfigRoot> m_root;
    // Path of the database file, kept so tests can check that reading or a no-op mark never
    // creates it.
    QString m_database;

    // The default database, as the start-up code hands it over.
    static FrontendDocumentStore store() { return FrontendDocumentStore(); }

private slots:
    void init()
    {
        // The previous root goes first: its destructor clears the variable the new one sets.
        m_root.reset();
        m_root = std::make_unique<FreshConfigRoot>();
        m_database = m_root->databasePath();
    }

    // With nothing stored, the notice and all three known hints are due.
    void freshStoreHasEverythingDue()
    {
        const StartupNavigation navigation(store(), kToday);
        QVERIFY(navigation.noticeDue());
        for (const char *hint : {"installation", "hotkeys", "aim-test"})
            QVERIFY2(navigation.hintDue(QString::fromLatin1(hint)), hint);
        // Asking creates nothing.
        QVERIFY(!QFile::exists(m_database));
    }

    // The notice is due unless lastNoticeDate is a text equal to today's ISO date. For example,
    // "2024-03-08" against 2024-03-09 gives due, while the same day given as "09.03.2024" or as
    // the number 20240309 also counts as never shown.
    void noticeDueByStoredDate_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("due");
        QTest::newRow("shown today") << QJsonObject{{"lastNoticeDate", "2024-03-09"}} << kToday << false;
        QTest::newRow("shown yesterday") << QJsonObject{{"lastNoticeDate", "2024-03-08"}} << kToday << true;
        QTest::newRow("never shown") << QJsonObject{{"formatVersion", 1}} << kToday << true;
        QTest::newRow("another date format") << QJsonObject{{"lastNoticeDate", "09.03.2024"}} << kToday << true;
        QTest::newRow("not a text") << QJsonObject{{"lastNoticeDate", 20240309}} << kToday << true;
        // An invalid today makes the notice not due, even though the document holds no date at
        // all.
        QTest::newRow("no valid today") << QJsonObject{} << QDate() << false;
    }

    void noticeDueByStoredDate()
    {
        QFETCH(QJsonObject, document);
        QFETCH(QDate, today);
        QFETCH(bool, due);
        seedDocument(kKey, document);
        QCOMPARE(StartupNavigation(store(), today).noticeDue(), due);
    }

    // Only the JSON boolean true marks a hint as shown; the text "true", the number 1 and an
    // object all leave it due.
    void hintDueByStoredValue_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("due");
        QTest::newRow("true") << QJsonValue(true) << false;
        QTest::newRow("false") << QJsonValue(false) << true;
        QTest::newRow("text true") << QJsonValue(QStringLiteral("true")) << true;
        QTest::newRow("number one") << QJsonValue(1) << true;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"shown", true}}) << true;
    }

    void hintDueByStoredValue()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, due);
        seedDocument(kKey, {{"hints", QJsonObject{{"hotkeys", stored}}}});
        const StartupNavigation navigation(store(), kToday);
        QCOMPARE(navigation.hintDue(QStringLiteral("hotkeys")), due);
        // A value stored for one hint says nothing about the others.
        QVERIFY(navigation.hintDue(QStringLiteral("installation")));
    }

    // A hints member that is not an object is ignored as a whole, so every hint stays due.
    void hintsStoredAsSomethingElseAreAllDue()
    {
        seedDocument(kKey, {{"hints", QJsonArray{"installation", "hotkeys"}}});
        QVERIFY(StartupNavigation(store(), kToday).hintDue(QStringLiteral("installation")));
    }

    // Hint names match exactly: a change of case, a different separator, padding, an empty name or
    // a top-level member name is not a known hint.
    void unknownHintNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("other case") << QStringLiteral("Installation");
        QTest::newRow("misspelt") << QStringLiteral("aim_test");
        QTest::newRow("padded") << QStringLiteral(" hotkeys");
        QTest::newRow("other member") << QStringLiteral("lastNoticeDate");
    }

    void unknownHintNames()
    {
        QFETCH(QString, name);
        StartupNavigation navigation(store(), kToday);
        // An unknown hint is never due. Marking it reports success yet writes nothing, so the
        // database file still does not exist afterwards.
        QVERIFY(!navigation.hintDue(name));
        QVERIFY(navigation.markHintShown(name));
        QVERIFY(!QFile::exists(m_database));
    }

    // Marking one hint must add only that hint, keeping other hints (including ones no longer
    // known), the notice date and foreign members.
    void markingAHintKeepsEverythingElse()
    {
        const QJsonObject foreign{{"layout", 2}, {"note", "kept"}};
        seedDocument(kKey,
                     {{"formatVersion", 1},
                      {"lastNoticeDate", "2024-03-01"},
                      {"hints", QJsonObject{{"hotkeys", true}, {"retired-hint", "x"}}},
                      {"foreign", foreign}});
        StartupNavigation navigation(store(), kToday);
        QVERIFY(navigation.markHintShown(QStringLiteral("installation")));
        QVERIFY(!navigation.hintDue(QStringLiteral("installation")));
        // The stored date 2024-03-01 is eight days before kToday, so the notice stays due after a
        // hint is marked.
        QVERIFY(navigation.noticeDue());

        const QJsonObject stored = storedDocument(kKey);
        QCOMPARE(stored.value("hints").toObject(),
                 (QJsonObject{{"hotkeys", true}, {"retired-hint", "x"}, {"installation", true}}));
        QCOMPARE(stored.value("lastNoticeDate").toString(), QStringLiteral("2024-03-01"));
        QCOMPARE(stored.value("foreign").toObject(), foreign);
        QCOMPARE(stored.value("formatVersion").toInt(), 1);

        // A later run knows the hint was shown.
        QVERIFY(!StartupNavigation(store(), kToday).hintDue(QStringLiteral("installation")));
    }

    // Marking the notice writes today's ISO date and sets formatVersion to 1, replacing the stored
    // 7, while the hints and the foreign member are kept.
    void markingTheNoticeKeepsEverythingElse()
    {
        const QJsonObject hints{{"aim-test", true}, {"hotkeys", false}};
        seedDocument(kKey, {{"hints", hints}, {"formatVersion", 7}, {"foreign", "kept"}});
        StartupNavigation navigation(store(), kToday);
        QVERIFY(navigation.markNoticeShown());
        QVERIFY(!navigation.noticeDue());

        const QJsonObject stored = storedDocument(kKey);
        QCOMPARE(stored.value("lastNoticeDate").toString(), QStringLiteral("2024-03-09"));
        QCOMPARE(stored.value("formatVersion").toInt(), 1);
        QCOMPARE(stored.value("hints").toObject(), hints);
        QCOMPARE(stored.value("foreign").toString(), QStringLiteral("kept"));

        QVERIFY(!StartupNavigation(store(), kToday).noticeDue());
        // The stored date only covers its own day: a run on 2024-03-10 finds the notice due again.
        QVERIFY(StartupNavigation(store(), kToday.addDays(1)).noticeDue());
    }

    // After the documents table is emptied, both second marks still return true and the count
    // stays 0, so the run remembers its own marks without reading back.
    void markingTwiceWritesOnce()
    {
        StartupNavigation navigation(store(), kToday);
        QVERIFY(navigation.markNoticeShown());
        QVERIFY(navigation.markHintShown(QStringLiteral("hotkeys")));
        // Remove what was written: a second mark in the same run must not write it again.
        sqlite(QStringLiteral("DELETE FROM documents;"));
        QVERIFY(navigation.markNoticeShown());
        QVERIFY(navigation.markHintShown(QStringLiteral("hotkeys")));
        QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM documents;")), QStringLiteral("0"));
    }

    // A refused write makes the mark return false with a warning and leaves the item due, so the
    // same object can try again.
    void failedWritesLeaveItDue()
    {
        refuseWrites(QStringLiteral("disk refuses writes"));
        StartupNavigation navigation(store(), kToday);

        QTest::ignoreMessage(QtWarningMsg, "Cannot save first-use hint: disk refuses writes");
        QVERIFY(!navigation.markHintShown(QStringLiteral("aim-test")));
        QVERIFY(navigation.hintDue(QStringLiteral("aim-test")));

        QTest::ignoreMessage(QtWarningMsg, "Cannot save startup navigation: disk refuses writes");
        QVERIFY(!navigation.markNoticeShown());
        QVERIFY(navigation.noticeDue());

        // Once the disk takes writes again, the same run records both.
        allowWrites();
        QVERIFY(navigation.markHintShown(QStringLiteral("aim-test")));
        QVERIFY(navigation.markNoticeShown());
        const QJsonObject stored = storedDocument(kKey);
        // Only aim-test appears because nothing was stored before the writes succeeded.
        QCOMPARE(stored.value("hints").toObject(), (QJsonObject{{"aim-test", true}}));
        QCOMPARE(stored.value("lastNoticeDate").toString(), QStringLiteral("2024-03-09"));
    }

    void unreadableStoreMakesEverythingDue()
    {
        // A folder where the database should be cannot be opened as one.
        QVERIFY(QDir().mkpath(m_database));
        // Any reason text after the fixed prefix is accepted, since the wording of the open error
        // is not fixed here.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot read startup navigation: .+")));
        const StartupNavigation navigation(store(), kToday);
        QVERIFY(navigation.noticeDue());
        QVERIFY(navigation.hintDue(QStringLiteral("hotkeys")));
    }
};

// The tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(tst_StartupNavigation)
#include "tst_startupnavigation.moc"
