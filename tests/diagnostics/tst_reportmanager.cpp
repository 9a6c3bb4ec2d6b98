/*
 * Tests ReportManager, which lists diagnostic sessions and report drafts, runs one report job at a
 * time in the background, and exposes its state to QML. Tests build a manager over root() in a
 * fresh temporary directory, start a job with create, remove, exportReport or run, and then call
 * settle, which spins the event loop until busy() turns false. The changed signal fires on each
 * state change, and tests count it to show that calls made while busy are ignored. sessionRow
 * writes a failed, complete session that the manager lists as a pending source.
 */
#include "reportfixture.h"
#include "reportmanager.h"
#include "reportstore.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace orvanel;
using namespace diagnosticstest;

namespace {

// Suggested names must end with a dash, eight digits, a dash, six digits, a dash, three digits and
// ".zip".
const QString kStamp = QStringLiteral("-\\d{8}-\\d{6}-\\d{3}\\.zip$");

// Gives an empty string when nothing is open, because a missing "id" key yields an empty QVariant.
QString reportId(const ReportManager &manager)
{
    return manager.current().value("id").toString();
}

} // namespace

class tst_ReportManager : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString root() const { return m_dir->path() + "/diagnostics"; }

    // Waits until the manager has delivered its job (and any export chained to it).
    bool settle(ReportManager &manager)
    {
        // qWaitFor processes events while polling, so queued deliveries from the job reach the
        // manager; it gives up with false after 10 seconds.
        return QTest::qWaitFor([&] { return !manager.busy(); }, 10000);
    }

    // The session is written under a fixed ID that the tests later refer to as "session/" plus
    // that ID. The game defaults to "igspc.game" so recommendedSource can match it.
    QVariantMap sessionRow(const QString &game = "igspc.game")
    {
        QVariantMap record{{"schema", 1}, {"attempt", id(0x5e5)}, {"game", game}, {"time", "2024-03-01"},
                           {"createdNs", "1"}, {"frontendPid", 0}, {"failed", true}, {"complete", true}};
        writeSession(root(), id(0x5e5), record);
        return record;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void listsOnConstruction()
    {
        sessionRow();
        // The variable is set only around construction, showing that the constructor alone reads
        // it and derives root() as its "diagnostics" subfolder.
        qputenv("ORVANEL_STATE_ROOT", m_dir->path().toUtf8());
        ReportManager manager;
        qunsetenv("ORVANEL_STATE_ROOT");
        QCOMPARE(manager.sources().size(), 1);
        QCOMPARE(manager.sources()[0].toMap().value("id").toString(), "session/" + id(0x5e5));
        QCOMPARE(manager.pendingCount(), 1);
        QCOMPARE(manager.recommendedSource("igspc.game"), "session/" + id(0x5e5));
        QCOMPARE(manager.reportDirectory(), QUrl::fromLocalFile(root() + "/reports"));
        // No export has happened, so there is no export folder yet.
        QCOMPARE(manager.exportDirectory(), QUrl());
        // Listing must not create the reports folder.
        QVERIFY(!QFileInfo::exists(root() + "/reports"));
    }

    void createFromASource()
    {
        sessionRow();
        ReportManager manager(nullptr, root());
        QSignalSpy changed(&manager, &ReportManager::changed);
        // Starts a creation from the session with a description and a subject category. changed
        // fires once, as the manager turns busy.
        manager.create("session/" + id(0x5e5), false, QUrl(), "It froze.", QUrl(), {{"category", "other"}});
        QVERIFY(manager.busy());
        QCOMPARE(changed.size(), 1);

        // Busy: further jobs are ignored without a word, reads and lists stay as they are.
        manager.create(QString());
        manager.remove(id(1));
        manager.refresh();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!manager.open(id(1)));
        QVERIFY(!manager.describe("x"));

        QVERIFY(settle(manager));
        QCOMPARE(manager.error(), QString());
        QCOMPARE(manager.current().value("sourceId").toString(), "session/" + id(0x5e5));
        // The new report becomes the only draft, and its source stops counting as pending (1
        // before, 0 after).
        QCOMPARE(manager.drafts().size(), 1);
        QCOMPARE(manager.drafts()[0].toMap().value("id").toString(), reportId(manager));
        QCOMPARE(manager.pendingCount(), 0);
        // No destination was given, so no export was chained.
        QCOMPARE(manager.exportPath(), QString());
    }

    void createWithUnknownSource()
    {
        ReportManager manager(nullptr, root());
        QSignalSpy changed(&manager, &ReportManager::changed);
        // An unknown source fails at once, without a job, with one changed emission and nothing
        // written.
        manager.create("session/" + id(9));
        QVERIFY(!manager.busy());
        QCOMPARE(manager.error(), QStringLiteral("Refresh and select a diagnostic session"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(!QFileInfo::exists(root() + "/reports"));
    }

    // A failed job keeps the open report and shows its message, though the refresh after it
    // cleared the error; no export follows it.
    void failedCreationKeepsTheCurrentReport()
    {
        ReportManager manager(nullptr, root());
        // Creation with no source and default arguments succeeds and opens a report.
        manager.create(QString());
        QVERIFY(settle(manager));
        const QString first = reportId(manager);
        // A "game" category without a gameId fails, so the export destination given here must
        // never be written.
        manager.create(QString(), false, QUrl(), QString(), QUrl::fromLocalFile(m_dir->path() + "/x.zip"), {{"category", "game"}});
        QVERIFY(settle(manager));
        QCOMPARE(manager.error(), QStringLiteral("Choose a game"));
        QCOMPARE(reportId(manager), first);
        QVERIFY(!QFileInfo::exists(m_dir->path() + "/x.zip"));
    }

    void createThenExport()
    {
        sessionRow();
        ReportManager manager(nullptr, root());
        QList<bool> busyStates;
        // Records busy() at every changed emission so the order of creation and export can be
        // checked.
        connect(&manager, &ReportManager::changed, this, [&] { busyStates.append(manager.busy()); });
        const QString archive = m_dir->path() + "/out/report.zip";
        QVERIFY(QDir().mkpath(m_dir->path() + "/out"));
        manager.create("session/" + id(0x5e5), false, QUrl(), QString(), QUrl::fromLocalFile(archive));
        // The test waits on exportPath because busy() drops to false between the creation and the
        // chained export.
        QTRY_VERIFY_WITH_TIMEOUT(!manager.exportPath().isEmpty(), 10000);
        QVERIFY(!manager.busy());
        QCOMPARE(manager.exportPath(), archive);
        QCOMPARE(manager.exportDirectory(), QUrl::fromLocalFile(m_dir->path() + "/out"));
        QVERIFY(QFileInfo(archive).size() > 0);
        // Creation delivered, then the export started by itself.
        QVERIFY(busyStates.indexOf(false) < busyStates.lastIndexOf(true));

        // A new job clears the export path until it delivers.
        manager.exportReport(QUrl::fromLocalFile(m_dir->path() + "/out/again.zip"));
        // The export directory is cleared as soon as the new job starts.
        QCOMPARE(manager.exportDirectory(), QUrl());
        QVERIFY(settle(manager));
        QCOMPARE(manager.exportPath(), m_dir->path() + "/out/again.zip");
    }

    // The environment is taken on the GUI thread with the screens and the host's configuration of
    // the report's game: the source's game, else the subject's.
    void environment_data()
    {
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<QString>("game");
        QTest::newRow("game of the source") << true << "igspc.game";
        QTest::newRow("game of the subject") << false << "igspc.subject";
    }

    void environment()
    {
        QFETCH(bool, withSource);
        QFETCH(QString, game);
        sessionRow();
        ReportManager manager(nullptr, root());
        QString asked;
        // Records which game the manager asks for. The null "volume" checks that a null value
        // comes out as JSON null.
        manager.configurationProvider = [&asked](const QString &gameId) {
            asked = gameId;
            return QVariantMap{{"game", gameId}, {"volume", QVariant()}};
        };
        // With the final argument true the report gets diagnostics/environment.json. The source is
        // given only in the first row, so the second row falls back to the subject's gameId.
        manager.create(withSource ? "session/" + id(0x5e5) : QString(), false, QUrl(), QString(), QUrl(),
                       {{"category", "game"}, {"gameId", "igspc.subject"}}, true);
        QVERIFY(settle(manager));
        QCOMPARE(manager.error(), QString());
        QCOMPARE(asked, game);
        const QJsonObject environment = QJsonDocument::fromJson(
            readFile(root() + "/reports/" + reportId(manager) + "/diagnostics/environment.json")).object();
        QCOMPARE(environment.value("configuration").toObject(), (QJsonObject{{"game", game}, {"volume", QJsonValue::Null}}));
        // The platform name and screen list come from the QGuiApplication created by QTEST_MAIN.
        QCOMPARE(environment.value("windowBackend").toString(), QGuiApplication::platformName());
        QVERIFY(!environment.value("displays").toArray().isEmpty());
    }

    void environmentWithoutProvider()
    {
        ReportManager manager(nullptr, root());
        manager.create(QString(), false, QUrl(), QString(), QUrl(), {}, true);
        QVERIFY(settle(manager));
        const QJsonObject environment = QJsonDocument::fromJson(
            readFile(root() + "/reports/" + reportId(manager) + "/diagnostics/environment.json")).object();
        // Without a provider, the configuration key is left out entirely instead of being written
        // as null.
        QVERIFY(!environment.contains("configuration"));
        QCOMPARE(environment.value("schema").toInt(), 1);
    }

    void openAndDescribe()
    {
        ReportManager manager(nullptr, root());
        // With nothing open, describe returns false and sets no error.
        QVERIFY(!manager.describe("nothing open")); // no report, no message
        QCOMPARE(manager.error(), QString());
        manager.create(QString());
        QVERIFY(settle(manager));
        const QString id = reportId(manager);

        // A valid but unknown ID fails, sets an error, and leaves the current report open.
        QVERIFY(!manager.open(diagnosticstest::id(0xbad)));
        QCOMPARE(manager.error(), QStringLiteral("Cannot read report.json"));
        QCOMPARE(reportId(manager), id);
        QVERIFY(!manager.open("not-an-id"));
        QCOMPARE(manager.error(), QStringLiteral("Invalid report ID"));
        // Reopening the report succeeds and clears the previous error.
        QVERIFY(manager.open(id));
        QCOMPARE(manager.error(), QString());

        // 65536 characters is accepted; one more is rejected, and both the open report and the
        // stored copy keep the earlier text.
        const QString longest(65536, u'd');
        QVERIFY(manager.describe(longest));
        QCOMPARE(manager.current().value("description").toString(), longest);
        QCOMPARE(reports::openReport(root(), id).value("description").toString(), longest);
        QVERIFY(!manager.describe(longest + u'd'));
        QCOMPARE(manager.error(), QStringLiteral("Description is too long"));
        QCOMPARE(manager.current().value("description").toString(), longest);

        QString held;
        // The thread holds the storage lock for 300 ms, and std::jthread joins when it goes out of
        // scope at the end of the test.
        std::jthread other([&] {
            const reports::ReportLock lock(root());
            held = "held";
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        QTRY_COMPARE(held, QStringLiteral("held"));
        // describe fails at once while the lock is held, instead of waiting for it.
        QVERIFY(!manager.describe("while locked"));
        QCOMPARE(manager.error(), QStringLiteral("Another report operation is in progress"));
        QCOMPARE(reports::openReport(root(), id).value("description").toString(), longest);
    }

    void removal_data()
    {
        QTest::addColumn<bool>("current");
        QTest::newRow("the open report") << true;
        QTest::newRow("another report") << false;
    }

    void removal()
    {
        QFETCH(bool, current);
        ReportManager manager(nullptr, root());
        manager.create(QString());
        QVERIFY(settle(manager));
        const QString first = reportId(manager);
        manager.create(QString());
        QVERIFY(settle(manager));
        const QString second = reportId(manager);
        // Removing the open report clears the current report, while removing the other one leaves
        // the second report open; one draft remains either way.
        manager.remove(current ? second : first);
        QVERIFY(settle(manager));
        QCOMPARE(manager.error(), QString());
        QCOMPARE(reportId(manager), current ? QString() : second);
        QCOMPARE(manager.drafts().size(), 1);
    }

    void cancelStopsTheJob()
    {
        ReportManager manager(nullptr, root());
        // The job spins until stop is requested, so only cancel can end it. The expected error
        // comes from checkReportCancelled seeing the stop.
        manager.run([](std::stop_token stop) -> ReportJobResult {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            reports::checkReportCancelled(stop);
            return {};
        }, QUrl());
        QVERIFY(manager.busy());
        manager.cancel();
        QVERIFY(settle(manager));
        QCOMPARE(manager.error(), QStringLiteral("Operation cancelled"));
    }

    // The destructor stops the job, waits for it, and nothing of it runs afterwards.
    void destroyedWhileBusy()
    {
        // The flag is atomic because the job writes it on its own thread while this thread reads
        // it.
        std::atomic<bool> ended = false;
        int deliveries = 0;
        {
            ReportManager manager(nullptr, root());
            connect(&manager, &ReportManager::changed, this, [&] { ++deliveries; });
            manager.run([&ended](std::stop_token stop) -> ReportJobResult {
                while (!stop.stop_requested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ended = true;
                return {QVariantMap{{"id", "late"}}, QString(), false};
            }, QUrl());
            // The single delivery so far is the change into busy.
            QCOMPARE(deliveries, 1);
        }
        QVERIFY(ended);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        // Posted events are flushed after destruction, and the job's late result must not have
        // produced a second delivery.
        QCOMPARE(deliveries, 1);
    }

    void copySummary()
    {
        ReportManager manager(nullptr, root());
        QSignalSpy copied(&manager, &ReportManager::copyRequested);
        manager.copySummary();
        // With no report open, nothing is copied.
        QCOMPARE(copied.size(), 0);
        manager.create(QString(), false, QUrl(), "Sound stutters.");
        QVERIFY(settle(manager));
        manager.copySummary();
        QCOMPARE(copied.size(), 1);
        const QString text = copied[0][0].toString();
        QCOMPARE(text, reports::reportSummaryText(reports::openReport(root(), reportId(manager))));
        // The summary starts with "Orvanel report", the ID and a newline.
        QVERIFY(text.startsWith("Orvanel report " + reportId(manager) + "\n"));
    }

    void suggestedFileNames_data()
    {
        QTest::addColumn<QVariantMap>("subject");
        QTest::addColumn<QString>("sourceId");
        QTest::addColumn<QString>("title");
        // Expected titles follow these rules: "report" by default; the title is preferred over
        // gameId; the source's game is used when the subject is empty. Each forbidden character,
        // tab included, becomes "-". Names are cut to 80 UTF-16 units and then lose trailing dots,
        // so 79 "x" plus ". and more" becomes 79 "x". A 79-"z" title plus a surrogate pair is 81
        // units and drops the whole pair, and decomposed text is composed.
        QTest::newRow("nothing") << QVariantMap() << QString() << "report";
        QTest::newRow("title") << QVariantMap{{"title", "Percussion Master"}} << QString() << "Percussion Master";
        QTest::newRow("game id when no title") << QVariantMap{{"gameId", "igspc.pm"}} << QString() << "igspc.pm";
        QTest::newRow("game of the source") << QVariantMap() << "session/" + id(0x5e5) << "igspc.game";
        QTest::newRow("only dots and spaces") << QVariantMap{{"title", " . .. "}} << QString() << "report";
        QTest::newRow("forbidden characters") << QVariantMap{{"title", "a<b>c:d\"e/f\\g|h?i*j\tk"}} << QString()
                                              << "a-b-c-d-e-f-g-h-i-j-k";
        QTest::newRow("cut to 80, then trailing dots dropped") << QVariantMap{{"title", QString(79, u'x') + ". and more"}}
                                                                << QString() << QString(79, u'x');
        QTest::newRow("100 characters") << QVariantMap{{"title", QString(100, u'y')}} << QString() << QString(80, u'y');
        QTest::newRow("half a surrogate pair at the cut") << QVariantMap{{"title", QString(79, u'z') + "\U0001F3AE"}}
                                                          << QString() << QString(79, u'z');
        QTest::newRow("composed form") << QVariantMap{{"title", QStringLiteral("Cafe\u0301")}} << QString()
                                       << QStringLiteral("Caf\u00E9");
    }

    void suggestedFileNames()
    {
        QFETCH(QVariantMap, subject);
        QFETCH(QString, sourceId);
        QFETCH(QString, title);
        sessionRow();
        ReportManager manager(nullptr, root());
        const QString name = manager.suggestedFileName(subject, sourceId);
        // The title is escaped because it can hold regex metacharacters such as dots.
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape("Orvanel-" + title) + kStamp).match(name).hasMatch(),
                 qPrintable(name));
    }

    // QML reaches the manager through its properties and invokables, with the arguments it leaves
    // out taking their defaults.
    void fromQml()
    {
        ReportManager manager(nullptr, root());
        QQmlEngine engine;
        // QML reaches the manager through the context property "reportManager".
        engine.rootContext()->setContextProperty("reportManager", &manager);
        QQmlComponent component(&engine);
        // suggestedFileName and recommendedSource are called with no arguments, and create("") is
        // called during onCompleted so wasBusy captures the busy state right after.
        component.setData(R"(
            import QtQml
            QtObject {
                property bool wasBusy: false
                property string name: reportManager.suggestedFileName()
                property string recommended: reportManager.recommendedSource()
                property int pending: reportManager.pendingCount
                Component.onCompleted: {
                    reportManager.refresh()
                    reportManager.create("")
                    wasBusy = reportManager.busy
                }
            })", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(object->property("wasBusy").toBool());
        // An empty subject gives the default title "report".
        QVERIFY(object->property("name").toString().startsWith("Orvanel-report-"));
        QVERIFY(settle(manager));
        QVERIFY(!reportId(manager).isEmpty());
    }
};

// QTEST_MAIN creates a QGuiApplication, which the environment tests need for screens and the
// platform name.
QTEST_MAIN(tst_ReportManager)
#include "tst_reportmanager.moc"
