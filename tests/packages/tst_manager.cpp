// The package manager's job model as the pages and the runtime coordinator see it: its published
// interface, progress, admission and the maintenance window around installs and uninstalls,
// cancellation, verify, uninstall, recovery of a damaged registry and the game installation
// directory. The mock core stands in for a system's core; one case runs the manager in a child
// process (this test program started with "--child") that is killed in the middle of an install.
#include "packages/manager.h"
#include "packages/packageerror.h"
#include "platform/storageroots.h"

#include "managerbench.h"
#include "mockcorefixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <sqlite3.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

using namespace orvanel::packages;
using managertest::Bench;
using managertest::MaintenanceLog;

namespace {

using ProgressCalls = QList<QPair<qint64, qint64>>;

// Text every blocking maintenanceBlocker returns; while an operation waits for admission the
// manager shows it as the phase, as waitsForTheCore checks.
const QString kWaitingForGame = QStringLiteral("Waiting for the game to exit");

// Names of the meta-object's own methods of one kind, in declaration order.
QStringList methodsOf(const QMetaObject &meta, QMetaMethod::MethodType type, bool invokableOnly)
{
    QStringList names;
    // Starting at methodOffset() skips what QObject itself declares, so only the manager's own
    // methods are listed and the order is the one they are declared in.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // When invokableOnly is set, protected and private entries are dropped, so the list is the
        // public part that the pages and the coordinator can call by name.
        if (method.methodType() == type && (!invokableOnly || method.access() == QMetaMethod::Public))
            names << QString::fromLatin1(method.methodSignature());
    }
    return names;
}

QString readDocument(const QString &key)
{
    // The QFile only carries the path of the frontend database; it is never opened as a file.
    QFile file(orvanel::platform::frontendDatabasePath());
    sqlite3 *db = nullptr;
    QString payload;
    // Opened read-only so reading never takes a write lock. If the open fails, the payload stays
    // empty, which callers treat the same as an absent document.
    if (sqlite3_open_v2(QFile::encodeName(file.fileName()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT payload FROM documents WHERE key = ?", -1, &statement, nullptr);
        const QByteArray utf8 = key.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the key bytes, so the binding does not depend on how
        // long the local utf8 buffer lives.
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        // When no row matches, the payload stays empty. QJsonDocument::fromJson then yields a null
        // document whose object() is empty, which is how gameInstallDirectory recognises "nothing
        // stored".
        if (sqlite3_step(statement) == SQLITE_ROW)
            payload = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    // Closed even when the open failed: sqlite3_open_v2 can hand back a handle on error, and
    // closing a null handle is a harmless no-op.
    sqlite3_close(db);
    return payload;
}

// Runs this test program as a child ("--child <task> <arguments>").
struct ChildRun
{
    // Becomes CrashExit when the child dies by a signal, as it does when it kills itself with
    // SIGKILL during validation.
    QProcess::ExitStatus status = QProcess::NormalExit;
    // Holds standard output only; the child's standard error goes straight to this process's
    // stderr.
    QByteArray output;
};

ChildRun runChild(const QStringList &arguments)
{
    QProcess child;
    // Forwarding the error channel keeps the child's warnings visible without mixing them into the
    // output that is compared byte for byte.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Relaunches this same test binary; main() sees "--child" first and runs runChildTask instead
    // of the test cases.
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + arguments);
    // Two minutes at most. A child that hangs is killed so the test cannot stall, and it then
    // reports a crash exit.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    // Standard output is read only after the process has ended, so everything it printed before
    // dying is included.
    return ChildRun{child.exitStatus(), child.readAllStandardOutput()};
}

} // namespace

// Each test function, and each data row, gets a fresh Bench built in init() around the one signer
// made in initTestCase. Tests drive the manager's public calls and read its properties, signals
// and the bench's registry and files.
class tst_Manager : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keyFolder;
    // Optional because the key pair is generated only in initTestCase; every later Bench is built
    // from the same signer.
    std::optional<testkit::TestSigner> m_signer;
    // Rebuilt for every test in init() and destroyed in cleanup(), so jobs, blockers and files
    // never carry over from one case to the next.
    std::unique_ptr<Bench> m_bench;

    // Dereferences the bench's current manager. destructionEndsTheJob resets it and builds a new
    // one in place, so callers must not keep the reference across that.
    Manager &manager() { return *m_bench->manager; }

    // An installed game to verify or uninstall.
    QString installedGame()
    {
        // Installs the signed test game directly through the bench. The returned identifier is
        // fixed text that has to match what game.opkg is registered as.
        m_bench->preinstall(m_bench->game("game.opkg"));
        return QStringLiteral("game.abc-de");
    }

private slots:
    void initTestCase()
    {
        // A 3072-bit key pair named "manager" is created once in the temporary key folder;
        // generation is slow, so it is shared by all tests.
        m_signer = testkit::TestSigner::generate(m_keyFolder.path(), 3072, "manager");
        QVERIFY(m_signer);
    }

    // Runs before every test function and every data row, giving each a fresh registry, library
    // root and manager.
    void init() { m_bench = std::make_unique<Bench>(*m_signer); }
    void cleanup() { m_bench.reset(); }

    // The pages and the coordinator bind to these names; their order is the declaration order.
    void publishedInterface()
    {
        const QMetaObject &meta = Manager::staticMetaObject;
        // The signals must appear in exactly this order, because the comparison is done on the
        // ordered list of signatures.
        QCOMPARE(methodsOf(meta, QMetaMethod::Signal, false),
                 (QStringList{"changed()", "gameDirectoryChanged()", "gameDirectoryRequired(bool)",
                              "maintenanceChanged(QString,bool)", "operationFinished(QString,bool)",
                              "verificationRequested(QString,QString)", "unofficialCoreConfirmationRequired(QString,QString)"}));
        // A name with two signatures, such as installPreview, is listed once for each signature,
        // so both forms are part of the published interface.
        QCOMPARE(methodsOf(meta, QMetaMethod::Method, true),
                 (QStringList{"localDirectoryPath(QUrl)", "setGameInstallDirectory(QUrl)", "clearGameDirectoryError()",
                              "inspectGameFolder(QUrl)", "installGameFolder()", "inspect(QUrl)", "installPreview(bool)",
                              "installPreview()", "confirmUnofficialInstall(QString)", "cancelUnofficialInstall(QString)",
                              "uninstall(QString)", "verify(QString)", "resetDamagedRegistry()", "cancel()", "clearPreview()"}));
        QStringList properties;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            // Every property is read-only; the pages change state only through the invokable
            // methods.
            QVERIFY(!property.isWritable());
            // The first four properties describe the game directory and notify through
            // gameDirectoryChanged; every later one notifies through changed.
            const bool directory = i - meta.propertyOffset() < 4;
            QCOMPARE(QString::fromLatin1(property.notifySignal().name()),
                     directory ? QStringLiteral("gameDirectoryChanged") : QStringLiteral("changed"));
            properties << QString::fromLatin1(property.name());
        }
        QCOMPARE(properties, (QStringList{"gameInstallDirectory", "gameDirectoryConfirmed", "gameDirectoryError",
                                          "gameInstallDirectoryUrl", "busy", "batchFiles", "batchResults", "batchActive",
                                          "batchPosition", "waiting", "systemId", "phase", "error", "progress",
                                          "progressKnown", "preview", "unavailableReason", "pendingUnofficialConfirmation"}));
    }

    // Progress reaches the GUI thread at most once per thousandth; each copy of a reporter keeps
    // its own last value.
    void reporter_data()
    {
        // Each row is a series of (done, total) calls on one reporter, the number of changed
        // signals expected, and the final progress and progressKnown.
        QTest::addColumn<ProgressCalls>("calls");
        QTest::addColumn<int>("posts");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("known");

        using Calls = ProgressCalls;
        QTest::newRow("one call") << Calls{{1, 4}} << 1 << 0.25 << true;
        // 1000, 1500 and 1999 of a million are all in the first thousandth, so only the first call
        // posts, and progress stays at 0.001 rather than 0.001999.
        QTest::newRow("same thousandth") << Calls{{1000, 1000000}, {1500, 1000000}, {1999, 1000000}} << 1 << 0.001 << true;
        // 2000 of a million enters the second thousandth, so a second post follows and progress
        // reads 0.002.
        QTest::newRow("next thousandth") << Calls{{1000, 1000000}, {2000, 1000000}} << 2 << 0.002 << true;
        // A total of zero makes progress unknown. The second call with an unknown total posts
        // nothing new, so there is one post and progress is 0.
        QTest::newRow("unknown total") << Calls{{5, 0}, {9, 0}} << 1 << 0.0 << false;
        // 0 of 10 and then 10 of 10 are different thousandths, so two posts are made and the final
        // progress is 1.0.
        QTest::newRow("done") << Calls{{0, 10}, {10, 10}} << 2 << 1.0 << true;
    }

    void reporter()
    {
        QFETCH(ProgressCalls, calls);
        QFETCH(int, posts);
        QFETCH(double, progress);
        QFETCH(bool, known);

        QSignalSpy changed(&manager(), &Manager::changed);
        // ByteProgress is a callable that the job side invokes; each copy keeps its own last
        // posted value, as the comment above the data rows says.
        const ByteProgress report = manager().reporter();
        for (const auto &[done, total] : calls)
            report(done, total);
        // Posts reach the manager as events on the GUI thread, so the count is read only after the
        // event loop has run.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), posts);
        QCOMPARE(manager().progress(), progress);
        QCOMPARE(manager().progressKnown(), known);
    }

    // A full pass of a million steps posts 1001 updates, however it is sliced.
    void reporterPostsAtMostOncePerThousandth()
    {
        QSignalSpy changed(&manager(), &Manager::changed);
        const ByteProgress report = manager().reporter();
        // With a step of 7 the calls reach 999999 but never exactly 1000000. Each of the
        // thousandths 0 to 999 is still entered once, which gives 1000 posts.
        for (qint64 done = 0; done <= 1000000; done += 7)
            report(done, 1000000);
        // The closing call at the full total enters the last thousandth and makes the 1001st post,
        // however the earlier calls were sliced.
        report(1000000, 1000000);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1001);
    }

    // Native validation progress shows while an install or uninstall runs; afterwards it is dropped.
    void validationProgress_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<double>("progress");
        // The expected progress is (current − 1) / total, clamped to the range 0 to 1: for 1 of 3
        // it is 0, and for 3 of 3 it is 2/3.
        QTest::newRow("first of three") << 1 << 3 << "Checking game 1 of 3: Racer" << 0.0;
        QTest::newRow("third of three") << 3 << 3 << "Checking game 3 of 3: Racer" << 2.0 / 3.0;
        // 4 of 3 gives 3/3, which is kept at 1.0. The phase text still shows the raw numbers as
        // given.
        QTest::newRow("past the end") << 4 << 3 << "Checking game 4 of 3: Racer" << 1.0;
        // 0 of 3 would give −1/3 and is clamped to 0.
        QTest::newRow("before the first") << 0 << 3 << "Checking game 0 of 3: Racer" << 0.0;
        // With a total of zero the text switches to the generic one, and progress stays 0.
        QTest::newRow("no count") << 2 << 0 << "Checking installed content" << 0.0;
    }

    void validationProgress()
    {
        QFETCH(int, current);
        QFETCH(int, total);
        QFETCH(QString, phase);
        QFETCH(double, progress);

        const QString id = installedGame();
        // The blocker keeps the uninstall waiting, so a job is active to receive the validation
        // reports while nothing actually runs.
        manager().maintenanceBlocker = [](const QString &) { return kWaitingForGame; };
        manager().uninstall(id);
        QVERIFY(manager().waiting());
        manager().reportValidationProgress(QStringLiteral("Racer"), current, total);
        // QTRY is used because the report reaches the phase only through the event loop.
        QTRY_COMPARE(manager().phase(), phase);
        QCOMPARE(manager().progress(), progress);

        manager().cancel();
        // After the cancel no job is active, so a late report is dropped and the phase keeps
        // "Cancelled".
        manager().reportValidationProgress(QStringLiteral("Late"), 1, 2);
        QCoreApplication::processEvents();
        QCOMPARE(manager().phase(), "Cancelled");
    }

    // The validation text is the manager's own and follows the language.
    void validationProgressIsTranslated()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        // Installed application-wide so the manager's own tr() calls produce Chinese text.
        QCoreApplication::installTranslator(&translator);
        const QString id = installedGame();
        manager().maintenanceBlocker = [](const QString &) { return kWaitingForGame; };
        manager().uninstall(id);
        manager().reportValidationProgress(QStringLiteral("Racer"), 1, 3);
        QTRY_COMPARE(manager().phase(), QString::fromUtf8("正在验证游戏 1/3：Racer"));
        // A total of zero selects the generic "installed content" text, in its translated form.
        manager().reportValidationProgress(QStringLiteral("Racer"), 1, 0);
        QTRY_COMPARE(manager().phase(), QString::fromUtf8("正在验证已安装内容"));
        // Removed before the cancel so that the translator no longer applies to anything the
        // manager produces afterwards.
        QCoreApplication::removeTranslator(&translator);
        manager().cancel();
    }

    // The install dialog shows the manager's refusals through the catalogue: each reads in Chinese.
    void refusalsReadInChinese()
    {
        // The translator is loaded but not installed; it is only queried directly below, so the
        // manager's error stays in English.
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        // A remote URL is refused at once with the English source text.
        manager().inspect(QUrl(QStringLiteral("https://example.invalid/game.opkg")));
        QCOMPARE(manager().error(), QStringLiteral("Choose a local package file"));
        // Looks up the manager's refusal in the "Orvanel" context, which checks that the catalogue
        // holds this exact source string.
        QCOMPARE(translator.translate("Orvanel", manager().error().toUtf8().constData()),
                 QString::fromUtf8("请选择本地安装包文件"));
    }

    // Verification runs at once, without admission or a maintenance window.
    void verify()
    {
        const QString id = installedGame();
        const MaintenanceLog log(&manager());
        QStringList order;
        connect(&manager(), &Manager::verificationRequested, this, [&] { order << "verificationRequested"; });
        connect(&manager(), &Manager::changed, this, [&] { order << "changed:" + manager().phase(); });
        // A blocker that never clears; verify ignores it, otherwise the job would wait and the
        // idle() check below would fail.
        manager().maintenanceBlocker = [](const QString &) { return kWaitingForGame; };

        manager().verify(id);
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().phase(), "Verified");
        QCOMPARE(manager().error(), QString());
        QCOMPARE(manager().progress(), 1.0);
        // verificationRequested is emitted before the first changed signal, and at that point the
        // phase reads "Verifying".
        QCOMPARE(order.first(), "verificationRequested");
        QCOMPARE(order.at(1), "changed:Verifying");
        // Exactly one line is logged, with no maintenanceChanged or operationFinished, which shows
        // verify opens no maintenance window.
        QCOMPARE(log.lines, QStringList{"verificationRequested(igspc, igspc.abc-de)"});

        // A changed file fails the verification with the library's reason.
        testkit::makeFoldersWritable(m_bench->root());
        const QString directory = m_bench->library().packageDirectory(m_bench->record(id));
        // Removed before writing so the new content replaces the installed file instead of being
        // added to it.
        QFile::remove(directory + "/game.json");
        testkit::writeFile(directory + "/game.json", "{\"title\":\"Another game\"}");
        manager().verify(id);
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().phase(), "Failed");
        QVERIFY(!manager().error().isEmpty());
    }

    // Identifiers the registry view does not hold change nothing and say nothing.
    void unknownIdentifiers()
    {
        // The spy and the log together show that unknown identifiers produce neither a status
        // change nor a maintenance signal.
        QSignalSpy changed(&manager(), &Manager::changed);
        const MaintenanceLog log(&manager());
        manager().verify(QStringLiteral("game.unknown"));
        manager().uninstall(QStringLiteral("game.unknown"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(log.lines.isEmpty());
        QVERIFY(!manager().busy());
    }

    // Uninstall waits for admission, runs under the maintenance window and leaves the retired
    // content to the reconciliation that follows the job.
    void uninstall()
    {
        const QString id = installedGame();
        const QString directory = m_bench->library().packageDirectory(m_bench->record(id));
        const MaintenanceLog log(&manager());
        // Counts the registry's change notices, so the test can show the registry was rewritten by
        // the uninstall.
        QSignalSpy registryChanged(m_bench->registry.get(), &Registry::changed);

        manager().uninstall(id);
        // The system id is set as soon as uninstall is called, before the job has even been
        // admitted.
        QCOMPARE(manager().systemId(), "igspc");
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().phase(), "Uninstalled");
        // The window opens, then the result is reported, then the window closes, in that order and
        // once each.
        QCOMPARE(log.lines, (QStringList{"maintenanceChanged(igspc, true)", "operationFinished(igspc, true)",
                                         "maintenanceChanged(igspc, false)"}));
        QVERIFY(m_bench->registry->installed().isEmpty());
        QVERIFY(registryChanged.count() > 0);
        QVERIFY(!QFileInfo::exists(directory));
        // The retired list is already empty, which shows the reconciliation after the job removed
        // the old content.
        QVERIFY(m_bench->library().readRegistry()["retired"].toArray().isEmpty());
    }

    // Refusals before an uninstall or a recovery starts: the update being applied, then the run's
    // unavailability.
    void refusals_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("unavailable");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("phase");
        const QString applying = QStringLiteral("Application update is being applied");
        const QString preview = QStringLiteral("Package installation is unavailable in the UI preview.");
        // The update refusal takes precedence over the preview reason: the error is the update
        // text and the earlier status stays.
        QTest::newRow("uninstall, update") << "uninstall" << applying << preview << applying << "Earlier";
        // Without an update being applied, the preview refusal of an uninstall replaces the status
        // with "Failed".
        QTest::newRow("uninstall, preview") << "uninstall" << QString() << preview << preview << "Failed";
        QTest::newRow("recovery, update") << "recovery" << applying << preview << applying << "Earlier";
        // A recovery refused for the preview keeps the earlier status, unlike an uninstall refused
        // for the same reason.
        QTest::newRow("recovery, preview") << "recovery" << QString() << preview << preview << "Earlier";
    }

    void refusals()
    {
        QFETCH(QString, operation);
        QFETCH(QString, update);
        QFETCH(QString, unavailable);
        QFETCH(QString, error);
        QFETCH(QString, phase);

        const QString id = installedGame();
        // Something shown before: the refusals of the update leave the status alone.
        manager().verify(id);
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().phase(), "Verified");
        // "Earlier" in the data stands for the status left by the verify above, which is
        // "Verified".
        const QString shownBefore = phase == u"Earlier" ? QStringLiteral("Verified") : phase;

        // An empty string means no update is being applied; a non-empty one is the refusal text.
        manager().updateBlocker = [update] { return update; };
        manager().setUnavailableReason(unavailable);
        const MaintenanceLog log(&manager());
        QSignalSpy changed(&manager(), &Manager::changed);
        if (operation == u"uninstall")
            manager().uninstall(id);
        else
            manager().resetDamagedRegistry();
        // A refusal emits exactly one changed signal and opens no window; the record below is
        // still present.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!manager().busy());
        QCOMPARE(manager().error(), error);
        QCOMPARE(manager().phase(), shownBefore);
        QVERIFY(log.lines.isEmpty());
        QVERIFY(!m_bench->record(id).isEmpty());
    }

    // A blocker keeps the operation waiting with its text, polled until the core is free.
    void waitsForTheCore()
    {
        const QString id = installedGame();
        // A finished job with a known total: waiting hides it.
        manager().verify(id);
        QVERIFY(m_bench->idle());
        QVERIFY(manager().progressKnown());

        const MaintenanceLog log(&manager());
        QString blocker = kWaitingForGame;
        int asked = 0;
        // Captures blocker and asked by reference: clearing blocker later frees the core on the
        // next poll, and asked counts how many polls happened.
        manager().maintenanceBlocker = [&](const QString &system) {
            ++asked;
            return system == u"igspc" ? blocker : QString();
        };
        manager().uninstall(id);
        QVERIFY(manager().busy());
        QVERIFY(manager().waiting());
        QCOMPARE(manager().phase(), kWaitingForGame);
        QVERIFY(!manager().progressKnown());
        // At least three asks show that the blocker is polled repeatedly while the phase keeps the
        // waiting text.
        QTRY_VERIFY(asked >= 3);
        QCOMPARE(manager().phase(), kWaitingForGame);
        QVERIFY(!m_bench->record(id).isEmpty());

        // Once the text is empty, the next poll admits the uninstall and it runs to completion.
        blocker.clear();
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().phase(), "Uninstalled");
        QCOMPARE(log.lines, (QStringList{"maintenanceChanged(igspc, true)", "operationFinished(igspc, true)",
                                         "maintenanceChanged(igspc, false)"}));
    }

    // Cancel while waiting: nothing ran, and the maintenance window closes once.
    void cancelWhileWaiting()
    {
        const QString id = installedGame();
        manager().maintenanceBlocker = [](const QString &) { return kWaitingForGame; };
        const MaintenanceLog log(&manager());
        // The uninstall waits behind the blocker. Its three window lines are still logged, with a
        // failed result, even though the job never ran.
        manager().uninstall(id);
        QVERIFY(manager().waiting());
        manager().cancel();
        QVERIFY(!manager().busy());
        QVERIFY(!manager().waiting());
        QCOMPARE(manager().error(), "Operation cancelled");
        QCOMPARE(manager().phase(), "Cancelled");
        QCOMPARE(log.lines, (QStringList{"maintenanceChanged(igspc, true)", "operationFinished(igspc, false)",
                                         "maintenanceChanged(igspc, false)"}));
        // Waits longer than several polling rounds; no fourth log line and an intact record show
        // that the admission timer ended with the job.
        QTest::qWait(500); // the admission timer is gone with the job
        QVERIFY(!m_bench->record(id).isEmpty());
        QCOMPARE(log.lines.size(), 3);
    }

    // A job that ends by a stop request shows "Cancelled", whichever reader reported it; any other
    // failure shows "Failed". The error keeps the text.
    void cancelWhileRunning_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("phase");
        QTest::newRow("operation") << "Operation cancelled" << "Cancelled";
        QTest::newRow("AOT validation") << "AOT validation cancelled" << "Cancelled";
        QTest::newRow("AOT extraction") << "Native AOT extraction cancelled" << "Cancelled";
        QTest::newRow("another reason") << "Core refused the package" << "Failed";
    }

    void cancelWhileRunning()
    {
        QFETCH(QString, failure);
        QFETCH(QString, phase);

        // An install needs a confirmed library root, so it is set before inspecting the package.
        QVERIFY(m_bench->confirmLibraryRoot());
        std::atomic_bool validating = false;
        // Runs on the job's worker thread. It spins until the stop is requested and then throws
        // the row's failure text, so only that text decides which phase is shown.
        manager().validator = [&](const Manifest &, const QString &, std::stop_token stop) {
            validating = true;
            while (!stop.stop_requested())
                QThread::msleep(5);
            throw std::invalid_argument(failure.toStdString());
        };
        QVERIFY(m_bench->inspected(m_bench->game("game.opkg")));
        const MaintenanceLog log(&manager());
        manager().installPreview();
        // The cancel is issued only once validation is actually running, which makes this a stop
        // of a running job rather than of a waiting one.
        QTRY_VERIFY(validating);
        manager().cancel();
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().error(), failure);
        QCOMPARE(manager().phase(), phase);
        QCOMPARE(log.lines, (QStringList{"maintenanceChanged(igspc, true)", "operationFinished(igspc, false)",
                                         "maintenanceChanged(igspc, false)"}));
        // No record is written for a job that ends in failure.
        QVERIFY(m_bench->record("game.abc-de").isEmpty());
    }

    // A failed reconciliation after the job is only logged.
    void deferredCleanupDoesNotFailTheJob()
    {
        QVERIFY(m_bench->confirmLibraryRoot());
        const QString identity = m_bench->root() + "/library.json";
        // During the install, the library's identity file is replaced with invalid content. The
        // job itself succeeds, but the reconciliation afterwards cannot read the library.
        manager().validator = [identity](const Manifest &, const QString &, std::stop_token) {
            QFile::remove(identity);
            testkit::writeFile(identity, "not a library");
        };
        // Both expects and silences the warning; the test fails if the deferred-cleanup message is
        // never logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Package cleanup deferred: "));
        QVERIFY(m_bench->installed(m_bench->game("game.opkg")));
        QVERIFY(!m_bench->record("game.abc-de").isEmpty());
    }

    // Recovery of an unreadable registry refuses while either core is held, "igspc" asked first.
    void recoveryWaitsForBothCores_data()
    {
        QTest::addColumn<QString>("igspc");
        QTest::addColumn<QString>("viper");
        QTest::addColumn<QString>("error");
        QTest::newRow("igspc") << "IGS game runs" << QString() << "IGS game runs";
        QTest::newRow("konami-viper") << QString() << "Viper game runs" << "Viper game runs";
        QTest::newRow("both") << "IGS game runs" << "Viper game runs" << "IGS game runs";
        QTest::newRow("none") << QString() << QString() << QString();
    }

    void recoveryWaitsForBothCores()
    {
        QFETCH(QString, igspc);
        QFETCH(QString, viper);
        QFETCH(QString, error);

        // An unreadable registry file is what resetDamagedRegistry recovers from.
        testkit::writeFile(m_bench->root() + "/registry.json", "{ damaged");
        QStringList asked;
        manager().maintenanceBlocker = [&](const QString &system) {
            asked << system;
            // Returns the igspc text for "igspc" and the viper text for any other system name.
            return system == u"igspc" ? igspc : viper;
        };
        const MaintenanceLog log(&manager());
        manager().resetDamagedRegistry();
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().error(), error);
        // "igspc" is always asked first; in the "both" row that is why the error is the IGS text.
        QCOMPARE(asked.first(), "igspc");
        // Recovery logs no maintenance signal, whether it is refused or succeeds.
        QVERIFY(log.lines.isEmpty());
        if (!error.isEmpty())
            return;
        const QString phase = manager().phase();
        QVERIFY2(phase.startsWith("Damaged record saved at "), qPrintable(phase));
        // The phase ends with the path of the saved copy, and the copy must hold the damaged bytes
        // unchanged.
        const QString preserved = phase.mid(QStringLiteral("Damaged record saved at ").size());
        QCOMPARE(testkit::readFile(preserved), QByteArray("{ damaged"));
        // After recovery the registry reads without error.
        QCOMPARE(m_bench->registry->error(), QString());
    }

    void gameInstallDirectory_data()
    {
        QTest::addColumn<QString>("choice"); // "root", "empty", "full", "remote"
        QTest::addColumn<QString>("error");
        // An empty value stands for the library root, which is stored as an empty directory in the
        // document.
        QTest::addColumn<QString>("stored"); // "directory" after the call; "-" when nothing was stored
        QTest::newRow("library root") << "root" << QString() << QString();
        QTest::newRow("empty folder") << "empty" << QString() << "empty";
        QTest::newRow("folder with files") << "full" << "Choose an empty folder or this library's game installation directory" << "-";
        QTest::newRow("remote") << "remote" << "Choose a local game installation directory" << "-";
        QTest::newRow("missing folder") << "missing" << "Choose an existing game installation directory" << "-";
    }

    void gameInstallDirectory()
    {
        QFETCH(QString, choice);
        QFETCH(QString, error);
        QFETCH(QString, stored);

        QDir().mkpath(m_bench->path("empty"));
        testkit::writeFile(m_bench->path("full/file.txt"), "x");
        // The root is given with a trailing slash; it is still recognised as the library root and
        // is stored as empty.
        const QUrl url = choice == u"root"     ? QUrl::fromLocalFile(m_bench->root() + "/")
                         : choice == u"remote" ? QUrl("https://example.org/games")
                                               : QUrl::fromLocalFile(m_bench->path(choice));
        // Before any choice, the install directory falls back to the library root and is
        // unconfirmed.
        QCOMPARE(manager().gameInstallDirectory(), m_bench->root());
        QVERIFY(!manager().gameDirectoryConfirmed());

        QSignalSpy changed(&manager(), &Manager::gameDirectoryChanged);
        // The return value is true exactly when no error is reported.
        QCOMPARE(manager().setGameInstallDirectory(url), error.isEmpty());
        // A single gameDirectoryChanged signal is emitted for a successful choice and for a
        // refused one alike.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(manager().gameDirectoryError(), error);
        // Read straight from the database, so the test checks what was actually stored and not the
        // manager's cached value.
        const QJsonObject document = QJsonDocument::fromJson(readDocument("storage/game-installation").toUtf8()).object();
        if (stored == u"-") {
            QVERIFY(document.isEmpty());
            QVERIFY(!manager().gameDirectoryConfirmed());
            return;
        }
        // For the root, "directory" is stored as an empty string, and gameInstallDirectory then
        // falls back to the root.
        const QString expected = stored.isEmpty() ? QString() : QDir::cleanPath(m_bench->path(stored));
        QCOMPARE(document, (QJsonObject{{"directory", expected}, {"confirmed", true}}));
        QVERIFY(manager().gameDirectoryConfirmed());
        QCOMPARE(manager().gameInstallDirectory(), expected.isEmpty() ? m_bench->root() : expected);
        QCOMPARE(manager().gameInstallDirectoryUrl(), QUrl::fromLocalFile(manager().gameInstallDirectory()));

        // Clearing an absent error still tells the dialog.
        manager().clearGameDirectoryError();
        // Clearing an error that is not there still emits the signal, so the dialog is always
        // told.
        QCOMPARE(changed.count(), 2);
    }

    // A store that stays locked past its busy timeout fails the choice with its own message; the
    // stored document stays as it was.
    void lockedStoreKeepsTheDocument()
    {
        QVERIFY(m_bench->confirmLibraryRoot());
        const QString before = readDocument("storage/game-installation");
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(orvanel::platform::frontendDatabasePath()).constData(), &db), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock and holds it. The manager's own write then waits
        // for its busy timeout and fails with SQLite's "database is locked".
        QCOMPARE(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

        QDir().mkpath(m_bench->path("games"));
        QSignalSpy changed(&manager(), &Manager::gameDirectoryChanged);
        // The folder exists and is empty, so the lock is the only reason for the refusal.
        QVERIFY(!manager().setGameInstallDirectory(QUrl::fromLocalFile(m_bench->path("games"))));
        QCOMPARE(manager().gameDirectoryError(), "database is locked");
        QCOMPARE(changed.count(), 1);

        // Releasing the lock shows that the failed write changed neither the stored document nor
        // the manager's directory.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QCOMPARE(readDocument("storage/game-installation"), before);
        QCOMPARE(manager().gameInstallDirectory(), m_bench->root());
    }

    // While an operation runs, the folder cannot change.
    void gameInstallDirectoryWhileBusy()
    {
        const QString id = installedGame();
        // The blocker holds the uninstall in the waiting state, so the manager reports busy while
        // the folder choice is attempted.
        manager().maintenanceBlocker = [](const QString &) { return kWaitingForGame; };
        manager().uninstall(id);
        QSignalSpy changed(&manager(), &Manager::gameDirectoryChanged);
        // Refused with no signal at all; the cancel at the end releases the waiting job.
        QVERIFY(!manager().setGameInstallDirectory(QUrl::fromLocalFile(m_bench->root())));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!manager().gameDirectoryConfirmed());
        manager().cancel();
    }

    void localDirectoryPath()
    {
        QCOMPARE(manager().localDirectoryPath(QUrl::fromLocalFile("/srv/games")), "/srv/games");
        // A non-local URL maps to an empty path rather than to its URL path.
        QCOMPARE(manager().localDirectoryPath(QUrl("https://example.org/games")), QString());
    }

    // Destroying the manager stops a running job and drops one still waiting.
    void destructionEndsTheJob()
    {
        QVERIFY(m_bench->confirmLibraryRoot());
        std::atomic_bool validating = false;
        // Spins until stopped and then ends through throwIfCancelled, so the job can end only by
        // the stop that destroying the manager causes.
        manager().validator = [&](const Manifest &, const QString &, std::stop_token stop) {
            validating = true;
            while (!stop.stop_requested())
                QThread::msleep(5);
            throwIfCancelled(stop);
        };
        QVERIFY(m_bench->inspected(m_bench->game("game.opkg")));
        manager().installPreview();
        QTRY_VERIFY(validating);
        // Destroys the manager while validation is still running; the empty record afterwards
        // shows the install never completed.
        m_bench->manager.reset();
        QVERIFY(m_bench->record("game.abc-de").isEmpty());

        // An uninstall still waiting for the core never runs.
        m_bench->preinstall(m_bench->game("game.opkg"));
        // A new manager on the same registry and keys, so the second half runs against the same
        // library.
        m_bench->manager = std::make_unique<Manager>(m_bench->registry.get(), m_bench->keys);
        manager().maintenanceBlocker = [](const QString &) { return kWaitingForGame; };
        manager().uninstall(QStringLiteral("game.abc-de"));
        QVERIFY(manager().waiting());
        m_bench->manager.reset();
        // Waits past the polling interval; the record is still there, so the dropped uninstall
        // never ran.
        QTest::qWait(300);
        QVERIFY(!m_bench->record("game.abc-de").isEmpty());
    }

    // The core is the mock core in maintenance mode. Killed before it is ready, the install fails
    // with the core's refusal; killed while it holds maintenance, the job still finishes. Either
    // way the maintenance window closes once and nothing of the core is left running.
    void coreKilled_data()
    {
        QTest::addColumn<QByteArray>("behaviour");
        QTest::addColumn<bool>("installs");
        // "maintenance-silent" is passed to the mock core along with "info-no-service-init", so
        // the install is still waiting for maintenance when the cores are killed.
        QTest::newRow("during admission") << QByteArray("info-no-service-init,maintenance-silent") << false;
        QTest::newRow("while holding the lease") << QByteArray("info-no-service-init") << true;
    }

    void coreKilled()
    {
        QFETCH(QByteArray, behaviour);
        QFETCH(bool, installs);

        // The environment sets the mock's behaviour for the processes started during the test and
        // records their pids.
        const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
        // SIGKILL on every core started so far, leaving none the chance to answer or clean up.
        const auto killCores = [&environment] {
            for (const qint64 pid : environment.startedProcesses())
                ::kill(pid_t(pid), SIGKILL);
        };
        QVERIFY(m_bench->confirmLibraryRoot());
        // Every system's maintenance core is the mock binary.
        manager().maintenanceCore = [](const QString &) { return mocktest::mockCorePath(); };
        if (installs)
            manager().validator = [&](const Manifest &, const QString &, std::stop_token) { killCores(); };

        QVERIFY(m_bench->inspected(m_bench->game("game.opkg")));
        const MaintenanceLog log(&manager());
        manager().installPreview();
        if (!installs) {
            // The first core answers the information probe; the second holds (or asks for) maintenance.
            QTRY_VERIFY_WITH_TIMEOUT(environment.startedProcesses().size() >= 2, 20000);
            killCores();
        }
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().phase(), installs ? "Installed" : "Failed");
        if (!installs)
            QCOMPARE(manager().error(), "Core is in use: ");
        QCOMPARE(log.lines, (QStringList{"maintenanceChanged(igspc, true)",
                                         QString("operationFinished(igspc, %1)").arg(installs ? "true" : "false"),
                                         "maintenanceChanged(igspc, false)"}));
        QCOMPARE(m_bench->record("game.abc-de").isEmpty(), !installs);
        // QTRY because the killed processes may take a moment to be reaped.
        QTRY_VERIFY(environment.allGone());
    }

    // A core that refuses maintenance without a word: the operation fails with a message, the
    // window closes as a failure and the library keeps what it had.
    void silentRefusal_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("install") << "install";
        QTest::newRow("uninstall") << "uninstall";
    }

    void silentRefusal()
    {
        QFETCH(QString, operation);
        // The mock core refuses maintenance without giving any reason.
        const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "maintenance-refuse-empty"}});
        manager().maintenanceCore = [](const QString &) { return mocktest::mockCorePath(); };
        const bool install = operation == u"install";
        if (install) {
            QVERIFY(m_bench->confirmLibraryRoot());
            QVERIFY(m_bench->inspected(m_bench->game("game.opkg")));
        } else {
            installedGame();
        }
        // A snapshot of the registry file, used to show the refused operation wrote nothing to it.
        const QByteArray before = testkit::readFile(m_bench->root() + "/registry.json");
        const MaintenanceLog log(&manager());
        if (install)
            manager().installPreview();
        else
            manager().uninstall(QStringLiteral("game.abc-de"));
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().error(), "Core refused maintenance");
        QCOMPARE(manager().phase(), "Failed");
        // Progress never reaches 1 for a refused operation.
        QVERIFY(manager().progress() < 1);
        QCOMPARE(log.lines, (QStringList{"maintenanceChanged(igspc, true)", "operationFinished(igspc, false)",
                                         "maintenanceChanged(igspc, false)"}));
        QCOMPARE(testkit::readFile(m_bench->root() + "/registry.json"), before);
        // An install leaves no record and an uninstall keeps its record, so in both cases the
        // library holds what it had.
        QCOMPARE(m_bench->record("game.abc-de").isEmpty(), install);
        QTRY_VERIFY(environment.allGone());
    }

    // Whatever a job throws, an empty text never reads as success.
    void emptyFailureIsAFailure()
    {
        QVERIFY(m_bench->confirmLibraryRoot());
        // An exception with an empty message; the manager replaces the empty text with a generic
        // failure message.
        manager().validator = [](const Manifest &, const QString &, std::stop_token) { throw std::runtime_error(""); };
        QVERIFY(m_bench->inspected(m_bench->game("game.opkg")));
        const MaintenanceLog log(&manager());
        manager().installPreview();
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().error(), "Package operation failed");
        QCOMPARE(manager().phase(), "Failed");
        QCOMPARE(log.lines, (QStringList{"maintenanceChanged(igspc, true)", "operationFinished(igspc, false)",
                                         "maintenanceChanged(igspc, false)"}));
        QVERIFY(m_bench->record("game.abc-de").isEmpty());
    }

    // A process killed in the middle of an install through the manager leaves the registry as it
    // was; what it staged is listed for review.
    void killedInstallLeavesTheRegistryIntact()
    {
        QVERIFY(m_bench->confirmLibraryRoot());
        // A core is installed first, so the registry holds exactly one entry before the child
        // starts.
        m_bench->preinstall(m_bench->core("core.ocore"));
        const QByteArray before = testkit::readFile(m_bench->root() + "/registry.json");
        const QString game = m_bench->game("game.opkg");

        // The child receives the task, the library root, the package path and its own
        // configuration folder, in that order.
        const ChildRun killed = runChild({"install-until-validation", m_bench->root(), game, m_bench->path("config")});
        // CrashExit is the status of the child that killed itself with SIGKILL.
        QCOMPARE(killed.status, QProcess::CrashExit);
        // The only output is the line printed just before the kill, which proves the child reached
        // validation.
        QCOMPARE(killed.output, QByteArray("validating\n"));

        // The registry file is byte-identical, so nothing of the interrupted install reached it.
        QCOMPARE(testkit::readFile(m_bench->root() + "/registry.json"), before);
        m_bench->registry->reload();
        QCOMPARE(m_bench->registry->error(), QString());
        QCOMPARE(m_bench->registry->installed().size(), 1);
        const QVariantList review = m_bench->registry->reviewItems();
        QCOMPARE(review.size(), 1);
        // The staged folder was left under staging with an install- prefix and is listed for
        // review, not installed.
        QVERIFY(review.first().toMap().value("path").toString().startsWith(m_bench->root() + "/staging/install-"));
    }
};

namespace {

// The manager in a child process, for what only a separate process can show.
int runChildTask(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // mid(2) drops the program path and "--child", leaving the task and its arguments.
    const QStringList arguments = application.arguments().mid(2);
    // Any other task ends the child with exit code 2.
    if (arguments.value(0) != u"install-until-validation")
        return 2;
    // Set before the registry and the manager are built, so the child uses the configuration
    // folder the parent passed in.
    qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(arguments.value(3)));
    Registry registry(arguments.value(1));
    // An empty key object; the manager is built with no keys.
    Manager manager(&registry, QJsonObject());
    // Killed while the content is staged and the core checks it, as a power cut would.
    manager.validator = [](const Manifest &, const QString &, std::stop_token) {
        // std::endl flushes the line, so the parent receives it before the process is killed.
        std::cout << "validating" << std::endl;
        ::kill(::getpid(), SIGKILL);
    };
    // Inspection continues on the event loop; the handler below reacts to the changed signals it
    // emits.
    manager.inspect(QUrl::fromLocalFile(arguments.value(2)));
    // When the manager is idle and the preview is "Ready", the install starts. Any other idle
    // state ends the child with exit code 1. While the install runs, busy is true, so nothing in
    // this handler fires until the kill.
    QObject::connect(&manager, &Manager::changed, &application, [&manager] {
        if (!manager.busy() && manager.phase() == u"Ready")
            manager.installPreview();
        else if (!manager.busy())
            QCoreApplication::exit(1);
    });
    // Ends only through exit(1) or through the SIGKILL during validation.
    return application.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // The child path is chosen before any test application exists, so a child run never starts the
    // test cases.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChildTask(argc, argv);
    QCoreApplication application(argc, argv);
    tst_Manager test;
    // Records this source file's folder so that QTest can find test data relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_manager.moc"
