/*
 * Tests openFileForReading and openFileForAppending against entries that are not plain files. Each
 * row builds one entry at the path, opens it and checks the result, the error code and the time
 * taken, since a fifo opened the usual way can block forever. Reading may follow a final link or
 * refuse it. Appending refuses links and every special entry, creates a missing file with mode
 * 0600, and never writes into a link's target or a fifo. testkit::makeNotAFile builds the fifo,
 * socket, folder or dangling link that a row names.
 */
#include "platform/safeopen.h"

#include "../support/specialfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using orvanel::platform::FinalLink;

namespace {

// A blocked open never returns at all; the bound only has to tell "at once" from "never".
constexpr qint64 kGenerousBoundMs = 5000;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A readable sentinel takes the place of the content, so a failed read shows up clearly in
    // comparisons.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class tst_SafeOpen : public QObject
{
    Q_OBJECT

private slots:
    void readsOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<FinalLink>("finalLink");
        QTest::addColumn<int>("expectedError"); // 0: opened

        // Refuse is used here to show that a plain file opens even when final links are refused.
        QTest::newRow("regular file") << "regular" << FinalLink::Refuse << 0;
        QTest::newRow("missing") << "missing" << FinalLink::Follow << ENOENT;
        QTest::newRow("fifo") << "fifo" << FinalLink::Follow << EINVAL;
        QTest::newRow("socket") << "socket" << FinalLink::Follow << ENXIO;
        QTest::newRow("folder") << "folder" << FinalLink::Follow << EISDIR;
        QTest::newRow("dangling link") << "dangling link" << FinalLink::Follow << ENOENT;
        QTest::newRow("link to a file, followed") << "link to file" << FinalLink::Follow << 0;
        // Refusing a final link reports ELOOP, even though the link's target is a plain file.
        QTest::newRow("link to a file, refused") << "link to file" << FinalLink::Refuse << ELOOP;
        QTest::newRow("link to a fifo, followed") << "link to fifo" << FinalLink::Follow << EINVAL;
    }

    void readsOnlyRegularFiles()
    {
        QFETCH(QString, entry);
        QFETCH(FinalLink, finalLink);
        QFETCH(int, expectedError);
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("record.json"));
        QVERIFY(writeFile(work.filePath(QStringLiteral("real.json")), "content"));
        // The fifo "pipe" is made for every row, so the link-to-fifo row has a target.
        QVERIFY(::mkfifo(QFile::encodeName(work.filePath(QStringLiteral("pipe"))).constData(), 0644) == 0);
        if (entry == u"regular")
            QVERIFY(writeFile(path, "content"));
        else if (entry == u"link to file")
            QVERIFY(QFile::link(work.filePath(QStringLiteral("real.json")), path));
        else if (entry == u"link to fifo")
            QVERIFY(QFile::link(work.filePath(QStringLiteral("pipe")), path));
        else if (entry != u"missing")
            QVERIFY(testkit::makeNotAFile(entry, path));

        QFile file;
        // The error starts as a non-zero code, so a success must actively clear it to 0.
        std::error_code error = std::make_error_code(std::errc::io_error);
        QElapsedTimer timer;
        timer.start();
        const bool opened = orvanel::platform::openFileForReading(file, path, finalLink, QIODevice::ReadOnly, &error);
        QVERIFY(timer.elapsed() < kGenerousBoundMs);
        QCOMPARE(opened, expectedError == 0);
        QCOMPARE(error.value(), expectedError);
        QCOMPARE(file.isOpen(), opened);
        if (!opened)
            return;
        // The descriptor behaves as a plain, blocking file: size, seek and read all work.
        QVERIFY(!(::fcntl(file.handle(), F_GETFL) & O_NONBLOCK));
        // "content" is seven bytes; after seeking to offset 3, "tent" remains.
        QCOMPARE(file.size(), 7);
        QVERIFY(file.seek(3));
        QCOMPARE(file.readAll(), QByteArray("tent"));
    }

    void refusesWriteModes()
    {
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("record.json"));
        QVERIFY(writeFile(path, "content"));
        QFile file;
        // Any mode that can write is refused, and the file's content stays as it was.
        QVERIFY(!orvanel::platform::openFileForReading(file, path, FinalLink::Follow, QIODevice::ReadWrite));
        QCOMPARE(readFile(path), QByteArray("content"));
    }

    void appendsOnlyToRegularFiles_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("opened");

        QTest::newRow("missing: created") << "missing" << true;
        QTest::newRow("regular file") << "regular" << true;
        QTest::newRow("link to a file") << "link to file" << false;
        QTest::newRow("dangling link") << "dangling link" << false;
        QTest::newRow("fifo with a reader") << "fifo with reader" << false;
        QTest::newRow("fifo") << "fifo" << false;
        QTest::newRow("socket") << "socket" << false;
        QTest::newRow("folder") << "folder" << false;
    }

    void appendsOnlyToRegularFiles()
    {
        QFETCH(QString, entry);
        QFETCH(bool, opened);
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("session.log"));
        const QString elsewhere = work.filePath(QStringLiteral("elsewhere.log"));
        QVERIFY(writeFile(elsewhere, "kept"));
        // -1 means no fifo reader is held open.
        int reader = -1;
        if (entry == u"regular") {
            QVERIFY(writeFile(path, "first "));
        } else if (entry == u"link to file") {
            QVERIFY(QFile::link(elsewhere, path));
        } else if (entry == u"fifo with reader") {
            QVERIFY(testkit::makeNotAFile(QStringLiteral("fifo"), path));
            // The reader opens without blocking. With a reader present, a write-only open of the
            // fifo would not block, so a refusal here comes from the type check alone.
            reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
        } else if (entry != u"missing") {
            QVERIFY(testkit::makeNotAFile(entry, path));
        }

        QFile file;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(orvanel::platform::openFileForAppending(file, path), opened);
        QVERIFY(timer.elapsed() < kGenerousBoundMs);
        if (opened) {
            QCOMPARE(file.write("second"), 6);
            file.close();
            // An existing file is appended to; a missing one holds only the new text.
            QCOMPARE(readFile(path), entry == u"regular" ? QByteArray("first second") : QByteArray("second"));
            if (entry == u"missing") {
                struct stat info {};
                QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
                // A newly created file is readable and writable only by its owner.
                QCOMPARE(info.st_mode & 0777, mode_t(0600));
            }
        }
        if (reader >= 0) {
            char byte = 0;
            // With no writer left, a read returns 0 bytes, which shows that nothing was written
            // into the pipe.
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0)); // nothing was written into the pipe
            ::close(reader);
        }
        // The file a link points to is never written through that link.
        QCOMPARE(readFile(elsewhere), QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(tst_SafeOpen)
#include "tst_safeopen.moc"
