// The problem report dialog over the real report manager on a temporary diagnostics root, with
// launch attempts written through the real session store and a stand-in library of two games.
// Saved files are checked with `unzip -l`.
#include "hugepicture.h"
#include "kitfixture.h"
#include "shellfixture.h"
#include "diagnosticsessionstore.h"
#include "reportmanager.h"

#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QImage>
#include <QProcess>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace orvanel;

namespace {

// The library object published to the dialog knows two games. `browserGameId` folds every id that
// starts with "igspc.rf5" into "igspc.rf5-m102cn", so attempts recorded for "igspc.rf5-m104"
// select that game. `lastPlayedGameId` is the game preselected when no game is given.
const QByteArray kLibrary = R"(import QtQml
QtObject {
    property int revision: 0
    property string lastPlayedGameId: "igspc.rf5-m102cn"
    function reportGameOptions() { return [{ id: "igspc.rf5-m102cn", title: "Rhythm Five" }, { id: "igspc.pm2008", title: "Pump Master" }] }
    function browserGameId(game) { return String(game).startsWith("igspc.rf5") ? "igspc.rf5-m102cn" : String(game) }
    function gameById(id) { return id === "igspc.rf5-m102cn" ? { title: "Rhythm Five" } : id === "igspc.pm2008" ? { title: "Pump Master" } : {} }
})";

// Each `openDirectory` call adds its URL to `opened`, so a test can check which folder the dialog
// asked to show.
const QByteArray kLinks = R"(import QtQml
QtObject {
    property var opened: []
    function openDirectory(url) { opened = opened.concat([String(url)]) }
})";

QString attemptId(int n)
{
    // The number is written in base 16 and padded with zeros to 32 characters: n = 1 gives 31
    // zeros followed by "1".
    return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

QStringList zipEntries(const QString &path)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), path});
    // An empty list means unzip could not start, ran longer than 30 s, or exited non-zero, for
    // example on a missing or broken archive. Callers test for emptiness or for particular names.
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    QStringList names;
    for (const QString &line : QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // `simplified` collapses runs of blanks, so a name with double spaces comes back with
        // single ones.
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        // A listing row has at least four fields: size, date, time and name. The "-" in the date
        // field tells it apart from the header row.
        if (parts.size() >= 4 && parts.at(0).toLongLong() >= 0 && parts.at(1).contains(QLatin1Char('-')))
            names << parts.mid(3).join(QLatin1Char(' '));
    }
    return names;
}

} // namespace

class tst_ReportDialog : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void saveIsOnePreparingState();
    void failedExportThenSave_data();
    void failedExportThenSave();
    void fileSizeLimitDuringExport();
    void cancelKeepsForm();
    void vanishedSource();
    void storageFullOffersFolder_data();
    void storageFullOffersFolder();
    void screenshotSizeLimit_data();
    void screenshotSizeLimit();
    void sizeAndFocus();
    void beginKeepsUnfinishedForm();
    void screenshot_data();
    void screenshot();

private:
    // A finished launch attempt of the game, written as the session manager does.
    void attempt(int n, const QString &game, const QByteArray &evidence = "core started\n");
    // Creates a fresh manager and fixture and returns the dialog, or nullptr when the locale
    // cannot be set or the component fails to load.
    QObject *load(const QString &locale = QStringLiteral("en"));
    // Dialog content lies in the window's popup layer, below its content item.
    QQuickItem *named(const char *name) const { return itemByName(m_kit->window()->contentItem(), QLatin1String(name)); }
    // The form object holds the description field that `type` and `typed` work on.
    QObject *form() const { return m_dialog->property("contentItem").value<QObject *>(); }
    // A hidden error line counts as no error, even when it still holds an old text.
    QString error() const { return named("reportError")->isVisible() ? named("reportError")->property("text").toString() : QString(); }
    // Targets sit in `m_out`, outside the diagnostics root, because the manager refuses exports
    // inside its own storage.
    QString destination(const QString &name) const { return QUrl::fromLocalFile(m_out->filePath(name)).toString(); }
    int storedReports() const
    {
        // Each stored report is one directory under diagnostics/reports, so this counts the
        // reports the manager has kept.
        return QDir(m_root->filePath("diagnostics/reports")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    }
    // The text is set on the field directly, with no key events, so focus and keyboard handling
    // play no part.
    void type(const QString &text) { form()->property("description").value<QObject *>()->setProperty("text", text); }
    QString typed() const { return form()->property("description").value<QObject *>()->property("text").toString(); }
    // Saves and waits until the dialog has left the Preparing state.
    void save(const QString &target);

    // Temporary diagnostics root shared by the session store, the report manager and the filler
    // manager in `storageFullOffersFolder`.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QTemporaryDir> m_out;
    std::unique_ptr<ReportManager> m_manager;
    // The QML context holds a raw pointer to `m_manager`, so the kit is destroyed before the
    // manager, as `cleanup` does.
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_links = nullptr;
    QObject *m_dialog = nullptr;
};

void tst_ReportDialog::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_out = std::make_unique<QTemporaryDir>();
}

void tst_ReportDialog::cleanup()
{
    // Teardown order: the dialog pointer lives inside the kit, the kit refers to the manager, and
    // the manager works inside `m_root`.
    m_dialog = nullptr;
    m_kit.reset();
    m_manager.reset();
    m_out.reset();
    m_root.reset();
}

void tst_ReportDialog::attempt(int n, const QString &game, const QByteArray &evidence)
{
    DiagnosticSessionStore store(m_root->filePath(QStringLiteral("diagnostics")));
    // Written with `complete` false first, then the evidence log, then the record marked complete.
    // This is the same order in which a running session fills its store.
    QVariantMap record{{"schema", 1}, {"attempt", attemptId(n)}, {"game", game},
                       {"time", QStringLiteral("2026-12-1%1T10:00:00.000Z").arg(n % 10)},
                       {"createdNs", QString::number(1700000000000000000LL + n)},
                       {"frontendPid", QCoreApplication::applicationPid()}, {"failed", true}, {"complete", false}};
    // `create` returns an empty value on failure, so the attempt is checked to exist before the
    // log is appended.
    QVERIFY(!store.create(record).isEmpty());
    store.appendLog("core-evidence.log", evidence, evidence.size());
    record.insert("complete", true);
    store.update(record);
    QVERIFY2(store.error.isEmpty(), qPrintable(store.error));
}

QObject *tst_ReportDialog::load(const QString &locale)
{
    // The manager is made before the kit, so the context property set below points at a live
    // object when the dialog loads.
    m_manager = std::make_unique<ReportManager>(nullptr, m_root->filePath(QStringLiteral("diagnostics")));
    m_kit = std::make_unique<KitFixture>();
    // Translations are switched before the dialog is created, so its texts load in that language
    // from the start.
    if (!m_kit->translations().setLocale(locale))
        return nullptr;
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("reportManager"), m_manager.get());
    m_kit->publish(QStringLiteral("gameLibraryModel"), kLibrary);
    m_links = m_kit->publish(QStringLiteral("externalLinks"), kLinks);
    // The dialog is a popup, so it is exposed through an alias on a plain root item instead of
    // being the root itself.
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\nItem { property alias dialog: report\n"
                                  "    ReportDialog { id: report } }", QSize(1040, 680));
    m_dialog = root ? root->property("dialog").value<QObject *>() : nullptr;
    return m_dialog;
}

void tst_ReportDialog::save(const QString &target)
{
    call(m_dialog, "startExport", {target});
    // Export is asynchronous. Waiting up to 20 s for `preparing` to clear covers both a finished
    // save and a refused one.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->property("preparing").toBool(), 20000);
}

void tst_ReportDialog::saveIsOnePreparingState()
{
    attempt(1, QStringLiteral("igspc.rf5-m104"));
    QVERIFY(load());
    // An empty game together with a session source takes the game from that session, through
    // `browserGameId`, and sets the category to "game".
    call(m_dialog, "begin", {QString(), "session/" + attemptId(1)});
    QTRY_VERIFY(m_dialog->property("opened").toBool());
    QCOMPARE(m_dialog->property("category").toString(), QStringLiteral("game"));
    QCOMPARE(m_dialog->property("gameId").toString(), QStringLiteral("igspc.rf5-m102cn"));
    QCOMPARE(m_dialog->property("sourceId").toString(), "session/" + attemptId(1));
    QVERIFY(named("reportSummary")->property("text").toString().startsWith(QStringLiteral("Included: Rhythm Five — ")));
    QVERIFY(named("reportSummary")->property("text").toString().endsWith(QStringLiteral(" · Error recorded")));
    // The markup typed here is description text. It is checked only to reach the archive as
    // description.md, not for how it is shown.
    type(QStringLiteral("The <b>song</b> froze."));

    const QMetaObject *meta = m_dialog->metaObject();
    // Only the property name is known here, so its notify signal is looked up through the
    // meta-object for the spy.
    QSignalSpy preparing(m_dialog, meta->property(meta->indexOfProperty("preparing")).notifySignal());
    call(m_dialog, "startExport", {destination(QStringLiteral("report.zip"))});
    QVERIFY(m_dialog->property("preparing").toBool());
    // Right after `startExport` the dialog is already preparing, with saving disabled and Cancel
    // shown, before the manager has written anything.
    QCOMPARE(named("exportReport")->property("text").toString(), QStringLiteral("Preparing report…"));
    QVERIFY(!named("exportReport")->isEnabled());
    QVERIFY(named("reportCancel")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->property("completed").toBool(), 20000);
    QCOMPARE(preparing.count(), 2); // on once and off once: creation and export were one state
    QCOMPARE(m_dialog->property("title").toString(), QStringLiteral("Report saved"));
    QCOMPARE(named("reportResultPath")->property("text").toString(), m_out->filePath(QStringLiteral("report.zip")));
    // The dialog keeps the id of the report the manager stored, which is what the next save
    // compares against.
    QCOMPARE(m_dialog->property("snapshotId").toString(), m_manager->current().value("id").toString());
    QTRY_VERIFY(named("reportDone")->hasActiveFocus());
    QVERIFY(!named("exportReport")->isVisible());
    const QStringList entries = zipEntries(m_out->filePath(QStringLiteral("report.zip")));
    QVERIFY2(entries.contains(QStringLiteral("report.json")) && entries.contains(QStringLiteral("description.md")),
             qPrintable(entries.join(',')));
    // One export gives one stored report under diagnostics/reports next to the zip in `m_out`.
    QCOMPARE(storedReports(), 1);

    // After a completed save the next opening starts blank.
    QMetaObject::invokeMethod(named("reportDone"), "clicked");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    // The form was completed, so reopening clears the description and category instead of
    // restoring them.
    call(m_dialog, "begin", {QStringLiteral("igspc.pm2008"), QString()});
    QVERIFY(!m_dialog->property("completed").toBool());
    QCOMPARE(typed(), QString());
    QCOMPARE(m_dialog->property("category").toString(), QString());
    QCOMPARE(m_dialog->property("gameId").toString(), QStringLiteral("igspc.pm2008"));
}

void tst_ReportDialog::failedExportThenSave_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("reports");
    QTest::newRow("unchanged form: exported again") << false << 1;
    QTest::newRow("edited description: stored anew") << true << 2;
}

void tst_ReportDialog::failedExportThenSave()
{
    QFETCH(bool, edit);
    QFETCH(int, reports);
    attempt(1, QStringLiteral("igspc.rf5-m104"));
    QVERIFY(load());
    call(m_dialog, "begin", {QString(), QString()});
    call(m_dialog, "chooseCategory", {QStringLiteral("other")});
    type(QStringLiteral("Crashes on start"));
    // Inside the diagnostics folder: stored, then refused.
    save(QUrl::fromLocalFile(m_root->filePath(QStringLiteral("diagnostics/inside.zip"))).toString());
    QCOMPARE(error(), QStringLiteral("Export outside diagnostic storage"));
    QVERIFY(!m_dialog->property("completed").toBool());
    QCOMPARE(typed(), QStringLiteral("Crashes on start"));
    QCOMPARE(storedReports(), 1);
    const QString stored = m_dialog->property("snapshotId").toString();
    // The refused save still stored a report, and its 32-character id is kept for the retry.
    QCOMPARE(stored.size(), 32);
    QVERIFY(named("exportReport")->isEnabled());
    if (edit)
        type(QStringLiteral("Crashes on start, every time"));
    save(destination(QStringLiteral("second.zip")));
    QTRY_VERIFY(m_dialog->property("completed").toBool());
    QCOMPARE(storedReports(), reports);
    // The unchanged form reuses the stored report, giving one report and the same id. An edited
    // description stores a second report with a new id.
    QCOMPARE(m_dialog->property("snapshotId").toString() == stored, !edit);
    QVERIFY(!zipEntries(m_out->filePath(QStringLiteral("second.zip"))).isEmpty());
}

// A file-size limit reached while the archive is written, as a full disk would: the error line
// shows the manager's text, the form and the stored report survive, and the next save of the
// unchanged form only exports.
void tst_ReportDialog::fileSizeLimitDuringExport()
{
    // Evidence that does not compress: the archive outgrows the limit, every stored file fits.
    QByteArray evidence(2 * 1024 * 1024, Qt::Uninitialized);
    // Fills 2 MiB / 4 = 524288 random 32-bit words. The fixed seed 7 makes the data, and so the
    // archive size, the same on every run.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(evidence.data()), evidence.size() / 4);
    attempt(1, QStringLiteral("igspc.rf5-m104"), evidence);
    QVERIFY(load());
    call(m_dialog, "begin", {QString(), "session/" + attemptId(1)});
    type(QStringLiteral("Freezes in the second song"));

    rlimit before{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    // The guard restores the limit and the signal handling even when a QVERIFY below returns
    // early.
    const auto restore = qScopeGuard([before] {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, SIG_DFL);
    });
    // A write past the limit then fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // 2097153 bytes: the stored 2 MiB evidence file fits, but an archive holding that nearly
    // incompressible copy plus headers does not.
    limited.rlim_cur = evidence.size() + 1; // the stored copy fits, an archive holding it does not
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
    // The limit is lifted straight after this save, so the retry below writes without it.
    save(destination(QStringLiteral("limited.zip")));
    ::setrlimit(RLIMIT_FSIZE, &before);

    const QString refusal = error();
    QVERIFY(!refusal.isEmpty());
    // The dialog shows the manager's own error text rather than a fixed one.
    QCOMPARE(refusal, m_manager->error());
    QVERIFY(!m_dialog->property("completed").toBool());
    QCOMPARE(typed(), QStringLiteral("Freezes in the second song"));
    QCOMPARE(m_dialog->property("sourceId").toString(), "session/" + attemptId(1));
    QCOMPARE(storedReports(), 1);
    const QString stored = m_dialog->property("snapshotId").toString();
    QCOMPARE(stored.size(), 32);

    save(destination(QStringLiteral("second.zip")));
    QTRY_VERIFY(m_dialog->property("completed").toBool());
    // Still one stored report: the unchanged form reuses the report kept from the failed attempt
    // and only exports it again.
    QCOMPARE(storedReports(), 1);
    QCOMPARE(m_dialog->property("snapshotId").toString(), stored);
    QVERIFY(!zipEntries(m_out->filePath(QStringLiteral("second.zip"))).isEmpty());
}

void tst_ReportDialog::cancelKeepsForm()
{
    // Enough evidence that the copy is still running when Cancel arrives.
    QByteArray evidence(24 * 1024 * 1024, 'e');
    // 24 MiB of evidence keeps the copy running long enough for Cancel to arrive while preparing.
    attempt(1, QStringLiteral("igspc.rf5-m104"), evidence);
    QVERIFY(load());
    call(m_dialog, "begin", {QString(), "session/" + attemptId(1)});
    type(QStringLiteral("Slow"));
    call(m_dialog, "startExport", {destination(QStringLiteral("cancelled.zip"))});
    QVERIFY(named("reportCancel")->isVisible());
    QMetaObject::invokeMethod(named("reportCancel"), "clicked");
    // Cancellation also ends the Preparing state, with the manager's "Operation cancelled" on the
    // error line.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->property("preparing").toBool(), 20000);
    QCOMPARE(error(), QStringLiteral("Operation cancelled"));
    QCOMPARE(typed(), QStringLiteral("Slow"));
    QCOMPARE(m_dialog->property("category").toString(), QStringLiteral("game"));
    QVERIFY(named("exportReport")->isEnabled());
    QVERIFY(named("reportCategoryOther")->isEnabled());
    QVERIFY(!named("reportOpenFolder")->isVisible());
    // Nothing is left at the target after a cancelled export.
    QVERIFY(!QFile::exists(m_out->filePath(QStringLiteral("cancelled.zip"))));
}

void tst_ReportDialog::vanishedSource()
{
    attempt(1, QStringLiteral("igspc.rf5-m104"));
    QVERIFY(load());
    call(m_dialog, "begin", {QString(), "session/" + attemptId(1)});
    // Removing the session directory and refreshing takes the source out of the manager's list
    // while the dialog still points at it.
    QVERIFY(QDir(m_root->filePath(QStringLiteral("diagnostics/sessions/") + attemptId(1))).removeRecursively());
    m_manager->refresh();
    QCOMPARE(m_dialog->property("sourceId").toString(), "session/" + attemptId(1));
    type(QStringLiteral("Gone"));
    save(destination(QStringLiteral("never.zip")));
    QCOMPARE(error(), QStringLiteral("Refresh and select a diagnostic session"));
    // The refusal comes before anything is stored.
    QCOMPARE(storedReports(), 0);
    QCOMPARE(typed(), QStringLiteral("Gone"));
    // Choosing the game again picks a listed source.
    call(m_dialog, "chooseGame", {QStringLiteral("igspc.rf5-m102cn")});
    // A game pick selects a source the manager still lists instead of keeping the vanished one.
    QVERIFY(m_dialog->property("sourceId").toString() != "session/" + attemptId(1));
}

void tst_ReportDialog::storageFullOffersFolder_data()
{
    // The manager's refusals are its own texts, shown in the interface's language.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("tooLong");
    QTest::newRow("English") << "en" << "Keep at most 20 reports; delete an old report first" << "Description is too long";
    QTest::newRow("Chinese") << "zh_CN" << QString::fromUtf8("最多保留 20 份报告；请先删除旧报告")
                             << QString::fromUtf8("描述过长");
}

void tst_ReportDialog::storageFullOffersFolder()
{
    QFETCH(QString, locale);
    QFETCH(QString, full);
    QFETCH(QString, tooLong);
    {
        // A separate manager on the same root fills the store first. Its block scope ends it
        // before `load` creates the dialog's manager.
        ReportManager filler(nullptr, m_root->filePath(QStringLiteral("diagnostics")));
        for (int i = 0; i < 20; ++i) {
            // Twenty stored reports reach the store's limit. Each create is waited on because the
            // manager works asynchronously and reports progress through `busy`.
            filler.create(QString(), false, QUrl(), QStringLiteral("old"), QUrl(), {{"category", "other"}});
            QTRY_VERIFY_WITH_TIMEOUT(!filler.busy(), 20000);
            QCOMPARE(filler.error(), QString());
        }
    }
    QVERIFY(load(locale));
    call(m_dialog, "begin", {QString(), QString()});
    call(m_dialog, "chooseCategory", {QStringLiteral("other")});
    save(destination(QStringLiteral("full.zip")));
    // The error text comes from the manager in the locale set by `load`, which is why the data
    // rows give both languages.
    QCOMPARE(error(), full);
    QQuickItem *open = named("reportOpenFolder");
    QVERIFY(open->isVisible());
    QMetaObject::invokeMethod(open, "clicked");
    // `plain` converts the QML array into a variant list, which is then compared with the
    // manager's report folder.
    QCOMPARE(plain(m_links->property("opened")).toStringList(), QStringList{m_manager->reportDirectory().toString()});
    // Another refusal shows only the line, and the form keeps what was typed.
    const QString description(65537, QLatin1Char('x'));
    type(description);
    save(destination(QStringLiteral("full.zip")));
    QCOMPARE(error(), tooLong);
    // The folder button shows only for the full-storage refusal and is hidden again for other
    // errors.
    QVERIFY(!named("reportOpenFolder")->isVisible());
    QCOMPARE(typed(), description);
}

void tst_ReportDialog::screenshotSizeLimit_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("refusal");
    // 20 * 1024 * 1024 + 1 = 20971521 bytes is refused. Exactly 20971520 bytes is accepted, with
    // an empty refusal.
    QTest::newRow("one byte over 20 MiB") << qint64(20 * 1024 * 1024 + 1) << "Choose a PNG, JPEG or WebP image up to 20 MiB";
    QTest::newRow("exactly 20 MiB") << qint64(20 * 1024 * 1024) << "";
}

// A screenshot past 20 MiB: the manager's refusal on the error line, nothing stored, and the
// form, picture included, kept for another try; at the limit it goes into the report.
void tst_ReportDialog::screenshotSizeLimit()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, refusal);
    const QString picture = m_out->filePath(QStringLiteral("shot.png"));
    // The picture file is built at the row's exact byte count, so the limit is tested on file
    // size.
    QVERIFY(hugepicture::writePadded(picture, bytes, QColor(0x46, 0x70, 0xa0)));
    QVERIFY(load());
    call(m_dialog, "begin", {QString(), QString()});
    call(m_dialog, "chooseCategory", {QStringLiteral("other")});
    type(QStringLiteral("The picture shows it"));
    m_dialog->setProperty("screenshot", QUrl::fromLocalFile(picture));
    // With a picture set, the screenshot button's text changes to offer a replacement.
    QCOMPARE(named("reportScreenshot")->property("text").toString(), QStringLiteral("Change screenshot…"));
    save(destination(QStringLiteral("with-picture.zip")));
    QCOMPARE(error(), refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(storedReports(), 0);
        QVERIFY(!m_dialog->property("completed").toBool());
        QCOMPARE(typed(), QStringLiteral("The picture shows it"));
        QCOMPARE(m_dialog->property("screenshot").toUrl(), QUrl::fromLocalFile(picture));
        QVERIFY(named("exportReport")->isEnabled());
        QVERIFY(named("reportScreenshot")->isEnabled());
        QVERIFY(!QFile::exists(m_out->filePath(QStringLiteral("with-picture.zip"))));
        // Without the picture the same form saves.
        m_dialog->setProperty("screenshot", QUrl());
        save(destination(QStringLiteral("with-picture.zip")));
    }
    QTRY_VERIFY(m_dialog->property("completed").toBool());
    QCOMPARE(storedReports(), 1);
    // The archive holds attachments/screenshot.png only when the picture was accepted.
    QCOMPARE(zipEntries(m_out->filePath(QStringLiteral("with-picture.zip"))).contains(QStringLiteral("attachments/screenshot.png")),
             refusal.isEmpty());
}

void tst_ReportDialog::sizeAndFocus()
{
    QVERIFY(load());
    m_kit->setKeyboardNavigation(true);
    call(m_dialog, "begin", {QString(), QString()});
    QTRY_VERIFY(m_dialog->property("opened").toBool());
    // With no category chosen, the dialog is 560 px tall and 640 px wide.
    QCOMPARE(m_dialog->property("height").toReal(), 560.0);
    QCOMPARE(m_dialog->property("width").toReal(), 640.0);
    QCOMPARE(m_dialog->property("category").toString(), QString());
    // With no game given, `begin` preselects the library's last played game.
    QCOMPARE(m_dialog->property("gameId").toString(), QStringLiteral("igspc.rf5-m102cn"));
    QVERIFY(!named("exportReport")->isEnabled());
    // With keyboard navigation on, focus opens on the first category button.
    QTRY_VERIFY(named("reportCategoryGame")->hasActiveFocus());

    call(m_dialog, "chooseCategory", {QStringLiteral("game")});
    QCOMPARE(m_dialog->property("height").toReal(), 648.0); // 650, within the 680 px window less 32
    QCOMPARE(named("reportSummary")->property("text").toString(),
             QStringLiteral("No game logs are available. You can still report this game; application information will be included."));
    QVERIFY(named("exportReport")->isEnabled());
    QQuickItem *description = named("reportDescription");
    description->forceActiveFocus(Qt::TabFocusReason);
    // Tab from the description moves to the screenshot button and does not insert a tab character.
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    QVERIFY(named("reportScreenshot")->hasActiveFocus());
    description->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_kit->window(), Qt::Key_Backtab, Qt::ShiftModifier);
    // With the "game" category, the game picker sits just before the description in tab order.
    QVERIFY(named("reportGame")->hasActiveFocus());
    QCOMPARE(typed(), QString()); // the keys typed nothing

    // An empty game selection disables saving again and replaces the summary with a prompt.
    call(m_dialog, "chooseGame", {QString()});
    QCOMPARE(named("reportSummary")->property("text").toString(), QStringLiteral("Choose the game you want to report."));
    QVERIFY(!named("exportReport")->isEnabled());
    call(m_dialog, "chooseCategory", {QStringLiteral("other")});
    // The "other" category drops the game section and returns to the 560 px height.
    QCOMPARE(m_dialog->property("height").toReal(), 560.0);
    description->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_kit->window(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Without the game picker, Backtab from the description lands on the category buttons.
    QVERIFY(named("reportCategoryGame")->hasActiveFocus());
}

void tst_ReportDialog::beginKeepsUnfinishedForm()
{
    QVERIFY(load());
    call(m_dialog, "begin", {QString(), QString()});
    call(m_dialog, "chooseCategory", {QStringLiteral("other")});
    type(QStringLiteral("half written"));
    // Closing without saving keeps the form, so the next `begin` restores it.
    call(m_dialog, "close");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    // The restored form keeps its own game. The game passed to this `begin` does not replace it.
    call(m_dialog, "begin", {QStringLiteral("igspc.pm2008"), QString()});
    QVERIFY(m_dialog->property("restored").toBool());
    QVERIFY(named("reportRestored")->isVisible());
    QCOMPARE(typed(), QStringLiteral("half written"));
    QCOMPARE(m_dialog->property("category").toString(), QStringLiteral("other"));
    QCOMPARE(m_dialog->property("gameId").toString(), QStringLiteral("igspc.rf5-m102cn"));
}

void tst_ReportDialog::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("state");
    // Data tags also become screenshot file names.
    QTest::newRow("editing, light") << "Silver fox" << "en" << "editing";
    QTest::newRow("editing, dark, Chinese") << "Graphite" << "zh_CN" << "editing";
    QTest::newRow("preparing, dark") << "Graphite" << "en" << "preparing";
    QTest::newRow("completed, light, Chinese") << "Silver fox" << "zh_CN" << "completed";
}

void tst_ReportDialog::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QString, state);
    // 30 MiB of evidence only for the preparing row, so the copy is still running when the window
    // is grabbed. The other rows use 64 bytes.
    attempt(1, QStringLiteral("igspc.rf5-m104"), QByteArray(state == QLatin1String("preparing") ? 30 * 1024 * 1024 : 64, 'e'));
    attempt(2, QStringLiteral("igspc.rf5-m102cn"), QByteArray(state == QLatin1String("preparing") ? 30 * 1024 * 1024 : 64, 'e'));
    QVERIFY(load(language));
    m_kit->settings().setTheme(scheme);
    m_kit->setKeyboardNavigation(true);
    // Starts from the second attempt, so the summary describes that session rather than the first.
    call(m_dialog, "begin", {QString(), "session/" + attemptId(2)});
    QTRY_VERIFY(m_dialog->property("opened").toBool());
    type(QStringLiteral("The <i>stage</i> select froze after the second song."));
    if (state != QLatin1String("editing"))
        call(m_dialog, "startExport", {destination(QStringLiteral("shot.zip"))});
    if (state == QLatin1String("completed"))
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog->property("completed").toBool(), 20000);
    else if (state == QLatin1String("editing"))
        QTest::qWait(200);
    // Taken at once while preparing: the copy of the large evidence is still running.
    const QImage image = m_kit->window()->grabWindow();
    if (state == QLatin1String("preparing"))
        QVERIFY(m_dialog->property("preparing").toBool() && m_manager->busy());
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    // Commas and blanks in the tag become dashes: "editing, dark, Chinese" is saved as
    // report-editing-dark-Chinese.png.
    QVERIFY(image.save(folder + QStringLiteral("/report-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("-")).replace(QLatin1Char(' '), QLatin1Char('-')))));
    // The pixel checks below use the grabbed image, so the dialog can close first.
    call(m_dialog, "close");

    QObject *theme = m_kit->singleton("Theme");
    const QRect box(int(m_dialog->property("x").toReal()), int(m_dialog->property("y").toReal()),
                    int(m_dialog->property("width").toReal()), int(m_dialog->property("height").toReal()));
    // Each channel may differ by up to 2, which allows for rounding between theme colors and
    // rendered pixels.
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
    };
    // A point 6 px inside the dialog's left edge, at mid height, shows the panel color.
    QVERIFY(near(image.pixelColor(box.left() + 6, box.center().y()), themeColor(theme, "panel")));
    // The primary button of the state: the save button, or "Done" when saved.
    QQuickItem *primary = named(state == QLatin1String("completed") ? "reportDone" : "exportReport");
    // 5 px into the button at half its height, mapped to scene coordinates to match the window
    // grab.
    const QPoint inside = primary->mapToScene(QPointF(5, primary->height() / 2)).toPoint();
    // While preparing, the disabled save button is drawn in the raised panel color. In the other
    // states the primary button uses the accent color.
    const QColor expected = themeColor(theme, state == QLatin1String("preparing") ? "panelRaised" : "accent");
    QVERIFY2(near(image.pixelColor(inside), expected), qPrintable(image.pixelColor(inside).name() + " " + expected.name()));
}

QTEST_MAIN(tst_ReportDialog)
#include "tst_reportdialog.moc"
