/*
 * Tests harlix::host_path. resolve normalises absolute and relative paths and refuses a NUL byte,
 * malformed UTF-8 and overlong input, whether it arrives through from_utf8 or as a
 * std::filesystem::path. UTF-8 text must survive the round trip unchanged. throw_on_error has a
 * fixed message format. directory_range walks a temporary tree holding a symlink. Data-driven
 * slots pair a *_data table with the slot that runs each row.
 */
#include "harlix/host_path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
        // The rows show the rules: "." and empty segments drop, ".." removes one segment but never
        // climbs above the root, and a trailing separator survives.
        QTest::newRow("empty stays empty") << QString() << QString();
        QTest::newRow("dot-dot removed") << "/games/../x" << "/x";
        QTest::newRow("dot removed") << "/a/./b" << "/a/b";
        QTest::newRow("doubled slashes collapse") << "/a//b" << "/a/b";
        QTest::newRow("above root stays at root") << "/../../x" << "/x";
        QTest::newRow("relative joins working folder") << "data/x" << "@cwd@/data/x";
        QTest::newRow("trailing dot names the folder") << "/a/b/." << "/a/b";
        QTest::newRow("trailing dot-dot names the parent") << "/a/b/.." << "/a";
        QTest::newRow("trailing separator kept") << "/a/b/" << "/a/b/";
        QTest::newRow("root dot stays root") << "/." << "/";
    }

    void resolve()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The working folder differs between runs, so @cwd@ is replaced at run time with its
        // native string.
        expected.replace(QLatin1String("@cwd@"), QString::fromStdString(std::filesystem::current_path().native()));
        const auto result = hp::resolve(hp::from_utf8(input.toStdString()));
        QCOMPARE(QString::fromStdString(result.native()), expected);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // The explicit length 4 keeps the embedded NUL, which the plain C-string constructor would
        // stop at.
        QTest::newRow("NUL byte") << QByteArray("/a\0b", 4) << "Path contains a NUL character";
        QTest::newRow("stray continuation byte") << QByteArray("/a\x80") << "Path is not valid UTF-8";
        QTest::newRow("overlong slash") << QByteArray("/a\xC0\xAF") << "Path is not valid UTF-8";
        QTest::newRow("encoded surrogate") << QByteArray("/\xED\xA0\x80") << "Path is not valid UTF-8";
        QTest::newRow("truncated sequence") << QByteArray("/\xE4\xB8") << "Path is not valid UTF-8";
        // PATH_MAX copies of 'a' plus a leading slash gives PATH_MAX + 1 bytes.
        QTest::newRow("longer than PATH_MAX") << QByteArray(PATH_MAX, 'a').prepend('/')
                                              << "Path exceeds the Windows extended-path limit";
    }

    void refusals()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        try {
            // The size is passed explicitly so an embedded NUL reaches from_utf8 instead of ending
            // the string.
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
        // Multi-byte UTF-8 segments in an already normal absolute path, so resolve must hand back
        // the very same bytes.
        const std::string text = "/spiele/\xE6\xB8\xB8\xE6\x88\x8F/\xC3\xA9t\xC3\xA9";
        QCOMPARE(hp::to_utf8(hp::resolve(hp::from_utf8(text))), text);
    }

    void throwOnError()
    {
        // An empty error_code must not throw; the test would fail on an exception here.
        hp::throw_on_error("cannot inspect file", "/x", std::error_code());
        try {
            // The message is built as "what (error N): path" from the code's numeric value.
            hp::throw_on_error("cannot inspect file", "/games/pkg", std::error_code(13, std::generic_category()));
            QFAIL("no exception");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("cannot inspect file (error 13): /games/pkg"));
        }
    }

    void directoryWalk_data()
    {
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QString>("skipped");
        QTest::addColumn<QStringList>("expected");
        // The tree built below: folder a holding b.txt and folder sub, file sub/c, a top-level
        // file, and link pointing at a.
        const QStringList top{"a", "file", "link"};
        QTest::newRow("flat walk stays at the top") << false << QString() << top;
        // link is listed but nothing under it, so the deep walk does not follow the symlinked
        // folder.
        QTest::newRow("deep walk enters folders, never links")
            << true << QString()
            << QStringList{"a", "a/b.txt", "a/sub", "a/sub/c", "file", "link"};
        QTest::newRow("skipping a folder keeps its siblings")
            << true << "a/sub" << QStringList{"a", "a/b.txt", "a/sub", "file", "link"};
    }

    void directoryWalk()
    {
        QFETCH(bool, recursive);
        QFETCH(QString, skipped);
        QFETCH(QStringList, expected);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("a/sub"));
        for (const char *name : {"a/b.txt", "a/sub/c", "file"}) {
            QFile file(root.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(root.filePath("a"), root.filePath("link")));

        // Generic lambda taking the range by value, so both directory_range instantiations share
        // one loop; decltype re-creates the range from the root path and error.
        const auto walk = [&](auto range) {
            QStringList seen;
            std::error_code error;
            for (range = decltype(range)(root.path().toStdString(), error);; range.increment(error)) {
                // Any error ends the walk, and its message is then added to seen, which makes the
                // comparison fail and show why.
                if (error || range.at_end())
                    break;
                const QString path = QString::fromStdString(range.entry().path.native());
                const QString relative = QDir(root.path()).relativeFilePath(path);
                seen << relative;
                // link must be reported as a symlink; otherwise a marker string is added so the
                // comparison fails.
                if (relative == QLatin1String("link") && !range.entry().is_symlink())
                    seen << QStringLiteral("(link not reported as a link)");
                if (relative == skipped)
                    range.disable_recursion_pending();
            }
            if (error)
                seen << QString::fromStdString(error.message());
            // Sorted because the walk's order is not fixed.
            seen.sort();
            return seen;
        };
        const QStringList seen = recursive ? walk(hp::directory_range<true>()) : walk(hp::directory_range<false>());
        QCOMPARE(seen, expected);
    }

    void directoryWalkOfMissingRootFails()
    {
        QTemporaryDir root;
        std::error_code error;
        hp::directory_range<true> walk(root.filePath("missing").toStdString(), error);
        // A missing root sets ENOENT in the constructor and leaves the range already at its end.
        QCOMPARE(error.value(), ENOENT);
        QVERIFY(walk.at_end());
        try {
            hp::throw_on_error("cannot enumerate directory", root.filePath("missing").toStdString(), error);
            QFAIL("no exception");
        } catch (const std::runtime_error &e) {
            // Only the prefix is compared because the temporary folder's path differs each run.
            QVERIFY(QByteArray(e.what()).startsWith("cannot enumerate directory (error 2): /"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_HostPath)
#include "tst_host_path.moc"
