/*
 * Tests setNativeProgram and filesystemPath. A relative program path containing spaces, "." and
 * ".." is resolved against the working folder at the time of the call into an absolute, clean
 * path. Arguments then reach the program one by one, without a shell. A NUL character or an
 * overlong path throws, and the QProcess keeps its earlier program.
 */
#include "platform/nativeprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace orvanel::platform;

class tst_NativeProcess : public QObject
{
    Q_OBJECT

private slots:
    void startsTheResolvedProgram()
    {
        QTemporaryDir tmp;
        QVERIFY(QDir().mkpath(tmp.filePath("bin")));
        QVERIFY(QDir().mkpath(tmp.filePath("work")));
        const QString script = tmp.filePath("bin/core with space");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script prints each argument followed by "|", so the output shows where each argument
        // begins and ends.
        file.write("#!/bin/sh\nprintf '%s|' \"$@\"\n");
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));

        // The working folder is changed only around setNativeProgram; the path is resolved there,
        // so restoring the folder at once leaves the program path fixed.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tmp.filePath("work")));
        QProcess process;
        // Seen from tmp/work, this path leads to tmp/bin/core with space.
        setNativeProgram(process, QStringLiteral("../bin/./core with space"));
        QDir::setCurrent(previous);

        QCOMPARE(process.program(), script);
        // Arguments reach the program as they are: no shell splits or expands them.
        process.setArguments({QStringLiteral("a b"), QStringLiteral("$HOME"), QStringLiteral("*")});
        process.start();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.readAllStandardOutput(), QByteArray("a b|$HOME|*|"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("NUL") << QStringLiteral("/bin/a") + QChar(0) + QStringLiteral("b")
                             << "Path contains a NUL character";
        // A slash followed by 5000 characters is expected to be refused with this message on this
        // platform too.
        QTest::newRow("too long") << "/" + QString(5000, 'a') << "Path exceeds the Windows extended-path limit";
    }

    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QProcess process;
        process.setProgram(QStringLiteral("/bin/true"));
        try {
            setNativeProgram(process, path);
            QFAIL("no exception");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        // A refused path must leave the program that was set before in place.
        QCOMPARE(process.program(), QStringLiteral("/bin/true"));
        QVERIFY_THROWS_EXCEPTION(std::exception, filesystemPath(path));
    }

    void filesystemPathIsAbsoluteAndClean()
    {
        // Doubled slashes, ".." and a trailing "." collapse: /a//b/../c/. becomes /a/c.
        QCOMPARE(filesystemPath(QStringLiteral("/a//b/../c/.")), QStringLiteral("/a/c"));
        QCOMPARE(filesystemPath(QStringLiteral("x")), QDir::currentPath() + QStringLiteral("/x"));
    }
};

QTEST_GUILESS_MAIN(tst_NativeProcess)
#include "tst_nativeprocess.moc"
