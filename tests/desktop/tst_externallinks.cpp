/*
 * Tests ExternalLinks, which hands web links and local folders to an opener program and reports
 * each attempt through exactly one dispatched or failed signal. Most tests replace the desktop
 * opener with a recording script, whose log path reaches it through ORVANEL_TEST_OPENER_LOG.
 * openerCalls reads that log back as argument lists. init gives every test row a fresh temporary
 * folder and log. After a refused input, one accepted link is opened, and its being the only
 * recorded call proves that the refused input started nothing.
 */
#include "externallinks.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using orvanel::ExternalLinks;

namespace {

// The recording script from the test data folder, used in place of the desktop opener.
const QString kOpener = QStringLiteral(ORVANEL_TEST_DATA_DIR "/recording-opener.sh");

} // namespace

class tst_ExternalLinks : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Path of the log the script writes. init sets it anew for every row.
    QString m_log;

    // The argument lists the opener was started with, in the order they arrived.
    QList<QStringList> openerCalls() const
    {
        // A missing log means the opener has not run yet, so the result is no calls rather than an
        // error.
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QStringList> calls;
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        while (!lines.isEmpty() && !lines.constFirst().isEmpty()) {
            const int count = lines.takeFirst().toInt();
            calls.append(lines.mid(0, count));
            lines = lines.mid(count);
        }
        return calls;
    }

    // Runs one call and names its outcome: "dispatched" or "failed" when exactly that signal came,
    // carrying the URL as given; any other text describes how the contract was broken.
    static QString outcomeOf(ExternalLinks &links, void (ExternalLinks::*call)(const QUrl &), const QUrl &url)
    {
        QSignalSpy dispatched(&links, &ExternalLinks::dispatched);
        QSignalSpy failed(&links, &ExternalLinks::failed);
        (links.*call)(url);
        // The signal is checked straight after the call returns, so it must be emitted
        // synchronously. Zero or two emissions report the counts, for example "dispatched 0,
        // failed 0".
        if (dispatched.count() + failed.count() != 1)
            return QStringLiteral("dispatched %1, failed %2").arg(dispatched.count()).arg(failed.count());
        const QSignalSpy &fired = dispatched.isEmpty() ? failed : dispatched;
        // The first argument of the emission must be the URL exactly as passed in, not a
        // normalised copy.
        if (fired.constFirst().constFirst().toUrl() != url)
            return QStringLiteral("another URL: ") + fired.constFirst().constFirst().toUrl().toString();
        return dispatched.isEmpty() ? QStringLiteral("failed") : QStringLiteral("dispatched");
    }

    // Proves that nothing was started by the calls before: a later accepted call is the only one
    // the opener records.
    void verifyOpenerOnlySees(ExternalLinks &links, const QUrl &accepted)
    {
        links.open(accepted);
        // The opener starts asynchronously, so this waits until one call is logged. The extra 50
        // ms gives any stray earlier process time to append before the exact comparison.
        QTRY_COMPARE(openerCalls().size(), 1);
        QTest::qWait(50);
        QCOMPARE(openerCalls(), QList<QStringList>{{accepted.toString(QUrl::FullyEncoded)}});
    }

private slots:
    void init()
    {
        // Replacing the pointer deletes the previous folder, taking the old log with it, so calls
        // never leak between rows.
        m_folder = std::make_unique<QTemporaryDir>();
        m_log = m_folder->filePath(QStringLiteral("opener.log"));
        // Set in this process's environment so that an opener started from it can find the log.
        qputenv("ORVANEL_TEST_OPENER_LOG", m_log.toUtf8());
    }

    void defaultOpenerIsXdgOpen()
    {
        // Without an argument, the opener is the fixed path /usr/bin/xdg-open.
        QCOMPARE(ExternalLinks().opener(), QStringLiteral("/usr/bin/xdg-open"));
    }

    void refusedLinks_data()
    {
        QTest::addColumn<QUrl>("url");
        // The rows cover non-web schemes, a relative URL, a missing host, an unparsable host and
        // an empty URL. Each must fail without starting anything.
        QTest::newRow("mail") << QUrl(QStringLiteral("mailto:someone@example.com"));
        QTest::newRow("local file") << QUrl::fromLocalFile(QStringLiteral("/etc/hostname"));
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.com/file"));
        QTest::newRow("relative") << QUrl(QStringLiteral("docs/index.html"));
        QTest::newRow("empty host") << QUrl(QStringLiteral("https:///path"));
        QTest::newRow("script") << QUrl(QStringLiteral("javascript:alert(1)"));
        QTest::newRow("custom scheme") << QUrl(QStringLiteral("steam://run/1"));
        QTest::newRow("invalid") << QUrl(QStringLiteral("http://exa mple.com"));
        QTest::newRow("empty") << QUrl();
    }

    void refusedLinks()
    {
        QFETCH(QUrl, url);
        ExternalLinks links(kOpener);
        QCOMPARE(outcomeOf(links, &ExternalLinks::open, url), QStringLiteral("failed"));
        verifyOpenerOnlySees(links, QUrl(QStringLiteral("https://example.com/")));
    }

    void webLinksReachTheOpenerAsOneArgument_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("argument");
        QTest::newRow("https") << QUrl(QStringLiteral("https://example.com/news"))
                               << QStringLiteral("https://example.com/news");
        // The expected argument has the scheme and host in lower case.
        QTest::newRow("upper-case scheme") << QUrl(QStringLiteral("HTTP://Example.com/"))
                                           << QStringLiteral("http://example.com/");
        // The space becomes %20, while the query and fragment pass through unchanged.
        QTest::newRow("spaces and query") << QUrl(QStringLiteral("https://example.com/a b?x=1&y=2#top"))
                                          << QStringLiteral("https://example.com/a%20b?x=1&y=2#top");
        // Shell syntax means nothing to an argument list: no command runs, no file appears.
        QTest::newRow("shell syntax") << QUrl(QStringLiteral("https://example.com/;touch pwned;$(touch pwned2)`touch pwned3`"))
                                      << QStringLiteral("https://example.com/;touch%20pwned;$(touch%20pwned2)%60touch%20pwned3%60");
        // The path arrives inside the whole URL, so the opener never sees a bare "--help" it could
        // take as an option.
        QTest::newRow("option-like path") << QUrl(QStringLiteral("https://example.com/--help"))
                                          << QStringLiteral("https://example.com/--help");
    }

    void webLinksReachTheOpenerAsOneArgument()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, argument);
        ExternalLinks links(kOpener);
        QCOMPARE(outcomeOf(links, &ExternalLinks::open, url), QStringLiteral("dispatched"));
        // Exactly one call carrying exactly one argument: the URL is never split into words.
        QTRY_COMPARE(openerCalls(), QList<QStringList>{{argument}});
        // Any file named pwned* in the working folder would mean a shell ran the URL.
        const QStringList strays = QDir::current().entryList({QStringLiteral("pwned*")});
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join(u' ')));
    }

    void openerThatCannotStartFails()
    {
        // The opener path does not exist, so both open and openDirectory must signal failure, even
        // for a folder that really exists.
        ExternalLinks links(m_folder->filePath(QStringLiteral("no-such-opener")));
        QCOMPARE(outcomeOf(links, &ExternalLinks::open, QUrl(QStringLiteral("https://example.com/"))), QStringLiteral("failed"));
        QVERIFY(QDir().mkpath(m_folder->filePath(QStringLiteral("folder"))));
        QCOMPARE(outcomeOf(links, &ExternalLinks::openDirectory, QUrl::fromLocalFile(m_folder->filePath(QStringLiteral("folder")))),
                 QStringLiteral("failed"));
    }

    void openDirectory_data()
    {
        QTest::addColumn<QString>("target"); // URL text; "@" stands for the test folder
        QTest::addColumn<bool>("opens");
        // Only an existing folder opens, with or without a trailing slash, and with no query or
        // fragment. Files, missing folders, web links and relative file URLs fail.
        QTest::newRow("existing folder") << QStringLiteral("file://@/my folder") << true;
        QTest::newRow("trailing slash") << QStringLiteral("file://@/my folder/") << true;
        QTest::newRow("a file") << QStringLiteral("file://@/my folder/file.txt") << false;
        QTest::newRow("missing folder") << QStringLiteral("file://@/gone") << false;
        QTest::newRow("with query") << QStringLiteral("file://@/my folder?x=1") << false;
        QTest::newRow("with fragment") << QStringLiteral("file://@/my folder#top") << false;
        QTest::newRow("web link") << QStringLiteral("https://example.com/") << false;
        QTest::newRow("relative path") << QStringLiteral("file:my folder") << false;
    }

    void openDirectory()
    {
        QFETCH(QString, target);
        QFETCH(bool, opens);
        // A fresh temporary folder comes with each row, so the folder and its empty file are
        // created every time.
        QVERIFY(QDir().mkpath(m_folder->filePath(QStringLiteral("my folder"))));
        QFile file(m_folder->filePath(QStringLiteral("my folder/file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Relative targets are judged against this working folder, where the folder exists too.
        QVERIFY(QDir::setCurrent(m_folder->path()));

        const QUrl url(target.replace(QLatin1Char('@'), m_folder->path()));
        ExternalLinks links(kOpener);
        QCOMPARE(outcomeOf(links, &ExternalLinks::openDirectory, url),
                 opens ? QStringLiteral("dispatched") : QStringLiteral("failed"));
        if (opens) {
            // The file URL itself goes to the desktop, percent-encoded.
            QTRY_COMPARE(openerCalls(), QList<QStringList>{{url.toString(QUrl::FullyEncoded)}});
            // Confirms that the space reached the opener as %20.
            QVERIFY(openerCalls().constFirst().constFirst().contains(QLatin1String("my%20folder")));
        } else {
            // Rejected targets get the same proof that no opener was started.
            verifyOpenerOnlySees(links, QUrl(QStringLiteral("https://example.com/")));
        }
    }

    void displayTargetAndClipboard_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("text");
        // Local folders are shown as plain paths with spaces kept. Web links are percent-encoded,
        // and non-ASCII hosts appear in their ASCII-compatible "xn--" form. The mail link is shown
        // unchanged even though open refuses it.
        QTest::newRow("local folder") << QUrl::fromLocalFile(QStringLiteral("/srv/my games/"))
                                      << QStringLiteral("/srv/my games/");
        QTest::newRow("web link") << QUrl(QStringLiteral("https://example.com/release notes?v=1"))
                                  << QStringLiteral("https://example.com/release%20notes?v=1");
        QTest::newRow("non-ASCII host") << QUrl(QStringLiteral("https://bücher.example/"))
                                        << QStringLiteral("https://xn--bcher-kva.example/");
        QTest::newRow("mail") << QUrl(QStringLiteral("mailto:a@example.com")) << QStringLiteral("mailto:a@example.com");
    }

    void displayTargetAndClipboard()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, text);
        ExternalLinks links(kOpener);
        QSignalSpy dispatched(&links, &ExternalLinks::dispatched);
        QSignalSpy failed(&links, &ExternalLinks::failed);
        QCOMPARE(links.displayTarget(url), text);
        links.copyLink(url);
        // copyLink puts the same text that displayTarget returns onto the system clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), text);
        // Showing and copying start no opener, so neither signal may fire.
        QVERIFY(dispatched.isEmpty() && failed.isEmpty());
    }
};

// The clipboard needs a QGuiApplication, which this provides because QtGui is included.
QTEST_MAIN(tst_ExternalLinks)
#include "tst_externallinks.moc"
