// The rule every application update source passes, and how a GitHub repository is recognised.
#include "updatesourcerules.h"

#include "packagetestkit.h"

#include <QTest>

using namespace orvanel;

class tst_UpdateSourceRules : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("kind"); // -1: refused
        QTest::addColumn<QString>("error");
        const QString notARepository = "GitHub update source must be an owner/repository URL";
        const QString invalid = "Invalid application update source";
        const QString https = "Application updates require HTTPS";
        QTest::newRow("absolute path") << "/opt/orvanel/releases" << 0 << QString();
        QTest::newRow("bare relative folder") << "releases" << 0 << QString();
        QTest::newRow("file address") << "file:///opt/orvanel/releases" << 0 << QString();
        QTest::newRow("file address in capitals") << "FILE:///opt/releases" << 0 << QString();
        QTest::newRow("drive path is no local path here") << "C:/Orvanel/releases" << -1 << https;
        QTest::newRow("https elsewhere") << "https://updates.example.org/app" << 1 << QString();
        QTest::newRow("https host only") << "https://updates.example.org" << 1 << QString();
        QTest::newRow("GitHub repository") << "https://github.com/orvanel/orvanel" << 2 << QString();
        QTest::newRow("GitHub with trailing slash") << "https://github.com/orvanel/orvanel/" << 2 << QString();
        QTest::newRow("GitHub host in capitals") << "https://GitHub.COM/orvanel/orvanel" << 2 << QString();
        QTest::newRow("GitHub names with dots and dashes") << "https://github.com/a_b.c/d-e.f" << 2 << QString();
        QTest::newRow("GitHub third segment") << "https://github.com/orvanel/orvanel/releases" << -1 << notARepository;
        QTest::newRow("GitHub one segment") << "https://github.com/orvanel" << -1 << notARepository;
        QTest::newRow("GitHub no path") << "https://github.com" << -1 << notARepository;
        QTest::newRow("GitHub odd character") << "https://github.com/orvanel/orv%24nel" << -1 << notARepository;
        QTest::newRow("GitHub encoded line break") << "https://github.com/orvanel/orvanel%0A" << -1 << notARepository;
        QTest::newRow("query") << "https://updates.example.org/app?channel=beta" << -1 << invalid;
        QTest::newRow("fragment") << "https://updates.example.org/app#top" << -1 << invalid;
        QTest::newRow("user information") << "https://me:secret@updates.example.org/app" << -1 << invalid;
        QTest::newRow("user information on GitHub") << "https://me@github.com/orvanel/orvanel" << -1 << invalid;
        QTest::newRow("plain http") << "http://updates.example.org/app" << -1 << https;
        QTest::newRow("plain http to loopback") << "http://127.0.0.1:8080/app" << -1 << https;
        QTest::newRow("ftp") << "ftp://updates.example.org/app" << -1 << https;
        QTest::newRow("no host") << "https:///app" << -1 << "Invalid application update host";
    }

    void kinds()
    {
        QFETCH(QString, source);
        QFETCH(int, kind);
        QFETCH(QString, error);
        int found = -1;
        QCOMPARE(testkit::failureOf([&] { found = checkUpdateSourceUrl(source); }), error);
        QCOMPARE(found, kind);
    }

    // Only the host decides what counts as GitHub; the rest is the source rule's business.
    void gitHubHost_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("gitHub");
        QTest::newRow("repository") << "https://github.com/o/r" << true;
        QTest::newRow("capitals") << "https://GITHUB.com/o/r" << true;
        QTest::newRow("three segments") << "https://github.com/o/r/x" << true;
        QTest::newRow("plain http") << "http://github.com/o/r" << true;
        QTest::newRow("API host") << "https://api.github.com/o/r" << false;
        QTest::newRow("look-alike") << "https://github.com.example.org/o/r" << false;
        QTest::newRow("local folder") << "/srv/github.com/o/r" << false;
    }

    void gitHubHost()
    {
        QFETCH(QString, source);
        QFETCH(bool, gitHub);
        QCOMPARE(isGitHubRepositoryUrl(source), gitHub);
    }

    // Tests can point the hosts at a loopback server and nowhere else.
    void loopbackHostsForTests()
    {
        QVERIFY(!setGitHubHostsForTesting("evil.example.org", QUrl()));
        QVERIFY(!setGitHubHostsForTesting("127.0.0.1", QUrl("http://127.0.0.1:1")));
        QVERIFY(!setGitHubHostsForTesting("127.0.0.1", QUrl("https://api.example.org")));
        QCOMPARE(gitHubWebHost(), "github.com");

        QVERIFY(setGitHubHostsForTesting("127.0.0.1", QUrl("https://127.0.0.1:4443")));
        QCOMPARE(checkUpdateSourceUrl("https://127.0.0.1:4443/owner/repository"), 2);
        QCOMPARE(checkUpdateSourceUrl("https://github.com/owner/repository"), 1);
        QCOMPARE(gitHubApiRoot(), QUrl("https://127.0.0.1:4443"));

        QVERIFY(setGitHubHostsForTesting(QString(), QUrl()));
        QCOMPARE(gitHubWebHost(), "github.com");
        QCOMPARE(gitHubApiRoot(), QUrl("https://api.github.com"));
    }
};

QTEST_GUILESS_MAIN(tst_UpdateSourceRules)
#include "tst_updatesourcerules.moc"
