#include "harlix/host_path.h"

#include <QTest>

#include <climits>
#include <stdexcept>

namespace hp = harlix::host_path;

class tst_HostPath : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty stays empty") << QString() << QString();
        QTest::newRow("dot-dot removed") << "/games/../x" << "/x";
        QTest::newRow("dot removed") << "/a/./b" << "/a/b";
        QTest::newRow("doubled slashes collapse") << "/a//b" << "/a/b";
        QTest::newRow("above root stays at root") << "/../../x" << "/x";
        QTest::newRow("relative joins working folder") << "data/x" << "@cwd@/data/x";
    }

    void resolve()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        expected.replace(QLatin1String("@cwd@"), QString::fromStdString(std::filesystem::current_path().native()));
        const auto result = hp::resolve(hp::from_utf8(input.toStdString()));
        QCOMPARE(QString::fromStdString(result.native()), expected);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("NUL byte") << QByteArray("/a\0b", 4) << "Path contains a NUL character";
        QTest::newRow("stray continuation byte") << QByteArray("/a\x80") << "Path is not valid UTF-8";
        QTest::newRow("overlong slash") << QByteArray("/a\xC0\xAF") << "Path is not valid UTF-8";
        QTest::newRow("encoded surrogate") << QByteArray("/\xED\xA0\x80") << "Path is not valid UTF-8";
        QTest::newRow("truncated sequence") << QByteArray("/\xE4\xB8") << "Path is not valid UTF-8";
        QTest::newRow("longer than PATH_MAX") << QByteArray(PATH_MAX, 'a').prepend('/')
                                              << "Path exceeds the Windows extended-path limit";
    }

    void refusals()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        try {
            hp::resolve(hp::from_utf8({text.constData(), size_t(text.size())}));
            QFAIL("no exception");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        // resolve refuses the same bytes when they arrive as a path, not as text.
        try {
            hp::resolve(std::filesystem::path(text.toStdString()));
            QFAIL("no exception from resolve");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    void unicodeSurvivesRoundTrip()
    {
        const std::string text = "/spiele/\xE6\xB8\xB8\xE6\x88\x8F/\xC3\xA9t\xC3\xA9";
        QCOMPARE(hp::to_utf8(hp::resolve(hp::from_utf8(text))), text);
    }

    void throwOnError()
    {
        hp::throw_on_error("cannot inspect file", "/x", std::error_code());
        try {
            hp::throw_on_error("cannot inspect file", "/games/pkg", std::error_code(13, std::generic_category()));
            QFAIL("no exception");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("cannot inspect file (error 13): /games/pkg"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_HostPath)
#include "tst_host_path.moc"
