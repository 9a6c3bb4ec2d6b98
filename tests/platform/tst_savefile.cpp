#include "platform/savefile.h"

#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class tst_SaveFile : public QObject
{
    Q_OBJECT

private slots:
    void commitsOnlyWholeFiles_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("committed");
        QTest::newRow("fits") << 3000 << true;
        // Smaller than Qt's write buffer: every byte waits for the final flush inside commit.
        QTest::newRow("last buffer does not fit") << 10000 << false;
        QTest::newRow("larger than the buffer") << 70000 << false;
    }

    void commitsOnlyWholeFiles()
    {
        QFETCH(int, size);
        QFETCH(bool, committed);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("document.json"));
        {
            QFile previous(path);
            QVERIFY(previous.open(QIODevice::WriteOnly));
            previous.write("previous");
        }

        bool result = false;
        {
            const FileSizeLimit limit(4096);
            QSaveFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // As every caller does: a short write is never committed; the last buffered bytes
            // are the helper's to check.
            result = file.write(QByteArray(size, 'x')) == size && orvanel::platform::commitSaveFile(file);
        }
        QCOMPARE(result, committed);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), committed ? QByteArray(size, 'x') : QByteArray("previous"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("document.json")});
    }

    // Qt's QSaveFile resolves a link at its target when it opens and then replaces the file the
    // link points to. A save never writes there: a link at open is refused, one that appears
    // before the commit (or that a caller opened without the helper) fails the commit.
    void neverWritesThroughALink_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no link") << "never" << true;
        QTest::newRow("link at open") << "before open" << false;
        QTest::newRow("link swapped in before the commit") << "before commit" << true;
        QTest::newRow("link, opened without the helper") << "plain open" << true;
    }

    void neverWritesThroughALink()
    {
        QFETCH(QString, when);
        QFETCH(bool, opened);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("export.zip"));
        const QString protectedFile = folder.filePath(QStringLiteral("elsewhere/report.json"));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("elsewhere"))));
        writeFile(protectedFile, "evidence");
        if (when != u"never" && when != u"before commit")
            QVERIFY(QFile::link(protectedFile, path));

        QSaveFile file(path);
        QCOMPARE(when == u"plain open" ? file.open(QIODevice::WriteOnly) : orvanel::platform::openSaveFile(file), opened);
        if (opened) {
            if (when == u"before commit")
                QVERIFY(QFile::link(protectedFile, path));
            QCOMPARE(file.write("replacement"), 11);
            QCOMPARE(orvanel::platform::commitSaveFile(file), when == u"never");
        }

        QCOMPARE(readFile(protectedFile), QByteArray("evidence"));
        if (when == u"never") {
            QCOMPARE(readFile(path), QByteArray("replacement"));
        } else {
            QCOMPARE(QFileInfo(path).symLinkTarget(), protectedFile);
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::System), QStringList{QStringLiteral("export.zip")});
        QCOMPARE(QDir(folder.filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("report.json")});
    }
};

QTEST_GUILESS_MAIN(tst_SaveFile)
#include "tst_savefile.moc"
