/*
 * Checks ReportArchiveWriter against an in-memory device. It covers the order and compression of
 * entries, files that are missing, too large or changed after being added, a device that stops
 * accepting bytes, and stop requests. Each test builds the archive inside failure(). Its result is
 * compared with an empty string on success and with the expected message otherwise. TestDevice
 * stands in for the output file, so a test can cap the bytes it accepts or react to the first
 * write. readArchive decodes the written bytes with libzip, so tests compare entry names, contents
 * and compression methods rather than raw bytes.
 */
#include "diagnosticstestsupport.h"
#include "reportarchivewriter.h"
#include "reportstore.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <zip.h>

#include <functional>

using namespace orvanel;
using namespace diagnosticstest;

namespace {

// A seekable in-memory device that can refuse writes (a full disk) or call back after some bytes.
class TestDevice : public QBuffer
{
public:
    // Byte offset past which writes are refused; -1 means no limit. The check uses the end of the
    // write, so a write that only partly fits is refused whole. For example, with 2000 and pos
    // 1900, a 200-byte write returns -1, which QIODevice treats as a write error.
    qint64 refuseAfter = -1;
    // Called once, after the first write that reaches the buffer.
    std::function<void()> afterFirstWrite;

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        if (refuseAfter >= 0 && pos() + length > refuseAfter)
            return -1;
        const qint64 written = QBuffer::writeData(data, length);
        if (afterFirstWrite)
            std::exchange(afterFirstWrite, nullptr)();
        return written;
    }
};

// One archive member as libzip reports it. The defaulted == lets QCOMPARE check a whole list of
// members, compression method included.
struct Entry {
    QString name;
    QByteArray bytes;
    quint16 method = 0;
    friend bool operator==(const Entry &, const Entry &) = default;
};

// The archive as libzip reads it back.
QList<Entry> readArchive(const QByteArray &archive)
{
    QList<Entry> entries;
    zip_error_t error;
    zip_error_init(&error);
    // The last argument 0 tells libzip not to free the buffer. archive therefore has to outlive
    // the zip handle, which holds here because both end in this function.
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open, so a malformed archive
    // gives an empty list rather than partial entries.
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!zip) {
        // A source that zip_open_from_source did not take is still owned here. Once the archive is
        // open, zip_close frees it instead.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return entries;
    }
    // Indices follow the archive's central directory, so the list keeps the order the writer added
    // entries.
    for (zip_int64_t index = 0; index < zip_get_num_entries(zip, 0); ++index) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(index), 0, &stat);
        // Sized from the stat, so an empty member gives an empty array that compares equal to
        // QByteArray().
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(index), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        entries.append(Entry{QString::fromUtf8(stat.name), bytes, stat.comp_method});
    }
    zip_close(zip);
    zip_error_fini(&error);
    return entries;
}

} // namespace

class tst_ReportArchiveWriter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Writes bytes to name inside m_dir and returns the path, ready to pass to addFile.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

private slots:
    // Four members, including non-ASCII text and an empty file, must come back in the order added,
    // each deflated.
    void entriesInOrder()
    {
        const QByteArray evidence = QByteArray("evidence line\n").repeated(5000);
        TestDevice device;
        QVERIFY(device.open(QIODevice::ReadWrite));
        QCOMPARE(failure([&] {
                     ReportArchiveWriter archive(device, std::stop_token());
                     archive.addEntry("report.json", "{}");
                     archive.addEntry("description.md", "Orvanel report \u00E9");
                     archive.addFile("diagnostics/session/core.jsonl", file("core.jsonl", evidence), reports::attachmentDigest(evidence));
                     archive.addFile("attachments/empty.png", file("empty", QByteArray()), reports::attachmentDigest(QByteArray()));
                     archive.finish();
                 }),
                 QString());
        QCOMPARE(readArchive(device.data()), (QList<Entry>{{"report.json", "{}", ZIP_CM_DEFLATE},
                                                           {"description.md", "Orvanel report \u00E9", ZIP_CM_DEFLATE},
                                                           {"diagnostics/session/core.jsonl", evidence, ZIP_CM_DEFLATE},
                                                           {"attachments/empty.png", QByteArray(), ZIP_CM_DEFLATE}}));
        // The 14-byte line repeated 5000 times is 70,000 bytes, and the archive must be under
        // 7,000. Storing the data without compression could not pass this.
        QVERIFY(device.data().size() < evidence.size() / 10);
    }

    // Each kind breaks data.bin in one way. error is the whole message the job must end with.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "missing" << "Cannot read gone.bin";
        // Named with the file, so made in the interface's language; the dialog shows it as it is.
        QTest::newRow("missing, in Chinese") << "missing in Chinese" << QString::fromUtf8("无法读取 gone.bin");
        // One byte past 64 MiB, written sparse so the test stays cheap.
        QTest::newRow("over 64 MiB") << "large" << "Report file exceeds size limit";
        QTest::newRow("changed before it was written") << "changed" << "Report changed during export";
        QTest::newRow("shrank before it was written") << "shrank" << "Report changed during export";
        // The digest describes 5000 bytes of 'x', so an empty file no longer matches it.
        QTest::newRow("empty file with another digest") << "empty" << "Report changed during export";
    }

    void refusedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        const QByteArray bytes(5000, 'x');
        QString path = file("data.bin", bytes);
        QString digest = reports::attachmentDigest(bytes);
        QTranslator chinese;
        // Loaded in every row, so a missing translation fails them all, but installed only for the
        // Chinese row.
        QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        if (kind == "missing in Chinese")
            QCoreApplication::installTranslator(&chinese);
        // The guard runs in every row; removing a translator that was never installed does
        // nothing, and no row leaves the translation active for the next.
        const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        if (kind.startsWith("missing"))
            path = m_dir.filePath("gone.bin");
        if (kind == "large")
            QVERIFY(sparseFile(path, 64 * 1024 * 1024 + 1));
        if (kind == "empty")
            QVERIFY(writeFile(path, QByteArray()));
        TestDevice device;
        QVERIFY(device.open(QIODevice::ReadWrite));
        QCOMPARE(failure([&] {
                     ReportArchiveWriter archive(device, std::stop_token());
                     archive.addEntry("report.json", "{}");
                     // The changes below happen after addFile has accepted the file and before
                     // finish. The writer must therefore catch content that differs from what it
                     // checked.
                     archive.addFile("data.bin", path, digest);
                     // What the verification read is not what lies there now.
                     if (kind == "changed")
                         writeFile(path, QByteArray(5000, 'y'));
                     if (kind == "shrank")
                         QFile::resize(path, 100);
                     archive.finish();
                 }),
                 error);
    }

    void fullDevice()
    {
        TestDevice device;
        // Only the first 2000 bytes of output fit on this device.
        device.refuseAfter = 2000;
        QVERIFY(device.open(QIODevice::ReadWrite));
        const QByteArray random = [] {
            QByteArray bytes(64 * 1024, '\0');
            quint32 state = 1;
            for (char &c : bytes)
                c = char((state = state * 1664525u + 1013904223u) >> 24);
            return bytes;
        }();
        QCOMPARE(failure([&] {
                     ReportArchiveWriter archive(device, std::stop_token());
                     archive.addEntry("report.json", "{}");
                     archive.addFile("noise.bin", file("noise.bin", random), reports::attachmentDigest(random));
                     archive.finish();
                 }),
                 QStringLiteral("Cannot write export (check free space)"));
    }

    // A stop during the writing refuses the next write, so the archive ends promptly.
    void stopWhileWriting()
    {
        std::stop_source stop;
        TestDevice device;
        // The stop is requested from inside the archive's first write, so every write after it
        // sees the stop.
        device.afterFirstWrite = [&stop] { stop.request_stop(); };
        QVERIFY(device.open(QIODevice::ReadWrite));
        const QByteArray bytes(1024 * 1024, 'z');
        QCOMPARE(failure([&] {
                     ReportArchiveWriter archive(device, stop.get_token());
                     archive.addEntry("report.json", "{}");
                     archive.addFile("big.bin", file("big.bin", bytes), reports::attachmentDigest(bytes));
                     archive.finish();
                 }),
                 QStringLiteral("Operation cancelled"));
    }

    void stopBeforeAnEntry()
    {
        std::stop_source stop;
        TestDevice device;
        QVERIFY(device.open(QIODevice::ReadWrite));
        QCOMPARE(failure([&] {
                     ReportArchiveWriter archive(device, stop.get_token());
                     archive.addEntry("report.json", "{}");
                     // The first addEntry has already run, so this tests a stop between two
                     // entries rather than before the start.
                     stop.request_stop();
                     archive.addEntry("description.md", "x");
                 }),
                 QStringLiteral("Operation cancelled"));
        QCOMPARE(device.size(), 0); // nothing is written before the archive is finished
    }
};

QTEST_GUILESS_MAIN(tst_ReportArchiveWriter)
#include "tst_reportarchivewriter.moc"
