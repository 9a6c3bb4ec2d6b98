// The overlay shared-memory file: its bytes as a second implementation reads them, the refusals of
// open, the event ring at its edges and the slot hand-over.
#include "overlay_surface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace harlix;
namespace header = overlay_header;

namespace {

// Runs the Python side; returns its standard output, failing the test when it does not exit 0.
QByteArray runCheck(const QStringList &arguments)
{
    // The script path is fixed when the test is compiled, from the ORVANEL_TEST_DATA_DIR macro,
    // and the first of the given arguments names the script's mode ("create", "check-created",
    // "push", "read").
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral(ORVANEL_TEST_DATA_DIR "/overlay_surface_check.py")}
                                                + arguments);
    // A run that is still going after 60 seconds returns this message instead of output, so the
    // caller's comparison fails and shows it.
    if (!python.waitForFinished(60000))
        return "python3 did not finish";
    const QByteArray output = python.readAllStandardOutput();
    // A crash or a nonzero exit returns "FAILED: " followed by standard output and then standard
    // error; ringAcrossProcesses expects exactly this shape, with an empty standard error.
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return "FAILED: " + output + python.readAllStandardError();
    return output;
}

// QString::toStdString encodes as UTF-8, which is the byte form the tests hand to
// overlay_surface::open.
std::string utf8(const QString &path)
{
    return path.toStdString();
}

} // namespace

// Each private slot is one Qt Test case; m_folder is a single temporary directory that lives as
// long as the object, so a file one case or data row creates is still there for the next, which is
// why some cases remove a file first or check whether it exists.
class tst_overlay_surface : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    QString path(const char *name) const { return m_folder.filePath(QLatin1String(name)); }

private slots:
    void createdFileMatchesTheLayout()
    {
        overlay_surface surface;
        // The second argument asks open to create the file; view() is non-null only while a
        // mapping is held.
        QVERIFY(surface.open(utf8(path("created.surface")), true));
        QVERIFY(surface.view());
        QCOMPARE(runCheck({QStringLiteral("check-created"), path("created.surface")}), QByteArray("ok\n"));
        // Masking with ReadGroup and ReadOther and comparing with empty permissions checks that
        // neither bit is set on the created file.
        QCOMPARE(QFile::permissions(path("created.surface")) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void fileFromTheOtherSideOpens()
    {
        // The script creates the file and open with false maps that existing file; scale_milli
        // 1000 and input_focus 1 are the values this test expects the script to have written.
        QCOMPARE(runCheck({QStringLiteral("create"), path("python.surface")}), QByteArray("ok\n"));
        overlay_surface surface;
        QVERIFY(surface.open(utf8(path("python.surface")), false));
        QCOMPARE(surface.load(header::scale_milli), 1000u);
        QCOMPARE(surface.load(header::input_focus), 1u);
    }

    void createRefusesAnExistingPath()
    {
        QFile existing(path("existing.surface"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        overlay_surface surface;
        // Creation must refuse a path that already exists and leave no mapping behind.
        QVERIFY(!surface.open(utf8(existing.fileName()), true));
        QVERIFY(!surface.view());
        QCOMPARE(QFileInfo(existing.fileName()).size(), 0); // left as it was
    }

    // An existing file opens only with the exact size, the magic and version 2; every refusal
    // leaves the handle closed, even one that had a good file open before.
    void openRefusesAForeignFile_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("offset"); // a word to overwrite after creation; -1 for none
        QTest::addColumn<quint32>("value");
        // The two size rows sit one byte below and one byte above overlay_layout::file_size; the
        // word columns are unused there because offset is -1.
        QTest::newRow("one byte short") << qint64(overlay_layout::file_size - 1) << -1 << 0u;
        QTest::newRow("one byte more") << qint64(overlay_layout::file_size + 1) << -1 << 0u;
        // Offsets 0, 4 and 8 are the words that hold the magic, the version and the size; each row
        // overwrites one of them with a value open must reject.
        QTest::newRow("other magic") << qint64(overlay_layout::file_size) << 0 << 0x4F564632u;
        QTest::newRow("version 1") << qint64(overlay_layout::file_size) << 4 << 1u;
        QTest::newRow("size word") << qint64(overlay_layout::file_size) << 8 << 124'269'631u;
    }

    void openRefusesAForeignFile()
    {
        QFETCH(qint64, size);
        QFETCH(int, offset);
        QFETCH(quint32, value);

        const QString file = path("foreign.surface");
        // The shared folder still holds the previous row's file, and creation refuses an existing
        // path, so the file is removed before it is made again.
        QFile::remove(file);
        {
            // The inner block ends writer before QFile::resize changes the file's length.
            overlay_surface writer;
            QVERIFY(writer.open(utf8(file), true));
            if (offset >= 0)
                writer.store(std::size_t(offset), value);
        }
        // Only the first two rows change the length; the others resize to the length the file
        // already has.
        QVERIFY(QFile::resize(file, size));

        overlay_surface surface;
        // good.surface is created on the first row and opened as existing on later rows, so
        // surface holds a valid mapping before the foreign open; the checks below show that a
        // failed open also drops that earlier mapping.
        QVERIFY(surface.open(utf8(path("good.surface")), !QFile::exists(path("good.surface"))));
        QVERIFY(!surface.open(utf8(file), false));
        QVERIFY(!surface.view());
        // push on a handle with no mapping returns false.
        QVERIFY(!surface.push(overlay_event{}));
    }

    void openRefusesPathsItCannotResolve_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("NUL inside") << QByteArray("over\0lay", 8);
        QTest::newRow("invalid UTF-8") << QByteArray("over\xff" "lay");
        // 5000 bytes plus the folder path are longer than PATH_MAX, which is 4096 on Linux.
        QTest::newRow("past PATH_MAX") << QByteArray(5000, 'a');
        QTest::newRow("missing file") << QByteArray("missing.surface");
    }

    void openRefusesPathsItCannotResolve()
    {
        QFETCH(QByteArray, name);
        // An empty name stays empty instead of becoming the folder path with a trailing slash.
        const QByteArray full = name.isEmpty() ? name : QFile::encodeName(m_folder.path()) + '/' + name;
        overlay_surface surface;
        // The string_view carries the explicit size, so the "NUL inside" row passes all 8 bytes
        // rather than stopping at the NUL.
        QVERIFY(!surface.open(std::string_view(full.constData(), size_t(full.size())), false));
        // Creation must fail for every row except "missing.surface", where either result passes.
        QVERIFY(!surface.open(std::string_view(full.constData(), size_t(full.size())), true) || name == "missing.surface");
    }

    void aFifoInThePlaceOfTheFileIsRefusedAtOnce()
    {
        const QByteArray fifo = QFile::encodeName(path("fifo.surface"));
        // With no writer on the other end, a blocking POSIX open of a FIFO waits; the test would
        // hang instead of failing if open tried to map it.
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        overlay_surface surface;
        QVERIFY(!surface.open(fifo.toStdString(), false));
    }

    // A file-size limit below the file's size fails the creation instead of ending the program.
    void fileSizeLimitFailsTheCreation()
    {
        rlimit before {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // SIGXFSZ is ignored because its default action ends the process when a write goes past
        // RLIMIT_FSIZE; ignored, the write fails instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        // Only the soft limit is lowered, to 100 × 1024 × 1024 = 104,857,600 bytes, so it can be
        // raised back without privilege.
        limited.rlim_cur = 100 * 1024 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        overlay_surface surface;
        const bool opened = surface.open(utf8(path("limited.surface")), true);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(!opened);
        QVERIFY(!surface.view());
    }

    // Ring cases: (write, read) counters before the call, what the call returns and where the
    // counters stand after it.
    void ringEdges_data()
    {
        QTest::addColumn<bool>("pushing");
        QTest::addColumn<quint32>("written");
        QTest::addColumn<quint32>("read");
        QTest::addColumn<bool>("result");
        QTest::addColumn<quint32>("writtenAfter");
        QTest::addColumn<quint32>("readAfter");
        QTest::addColumn<quint32>("overflow");
        QTest::addColumn<quint32>("requested");
        // The ring holds 512 events: 511 unread leaves room for one more, while 512 unread makes
        // it full, so push is refused and event_overflow counts it.
        QTest::newRow("push with 511 unread") << true << 511u << 0u << true << 512u << 0u << 0u << 1u;
        QTest::newRow("push with 512 unread") << true << 512u << 0u << false << 512u << 0u << 1u << 1u;
        // Counters are unsigned 32-bit and the unread count is write minus read modulo 2^32: 5 −
        // 0xFFFFFFF0 = 21 unread, so the push is accepted.
        QTest::newRow("push across the wrap") << true << 5u << 0xFFFFFFF0u << true << 6u << 0xFFFFFFF0u << 0u << 1u;
        QTest::newRow("pop from an empty ring") << false << 7u << 7u << false << 7u << 7u << 0u << 1u;
        QTest::newRow("pop with 512 unread") << false << 512u << 0u << true << 512u << 1u << 0u << 1u;
        // A difference above 512, here 513 or 0 − 1 = 0xFFFFFFFF when read is ahead, is refused by
        // pop without moving either counter, and the rows expect overlay_requested to fall to 0.
        QTest::newRow("pop 513 apart") << false << 513u << 0u << false << 513u << 0u << 0u << 0u;
        QTest::newRow("pop with the read counter ahead") << false << 0u << 1u << false << 0u << 1u << 0u << 0u;
    }

    void ringEdges()
    {
        QFETCH(bool, pushing);
        QFETCH(quint32, written);
        QFETCH(quint32, read);
        QFETCH(bool, result);
        QFETCH(quint32, writtenAfter);
        QFETCH(quint32, readAfter);
        QFETCH(quint32, overflow);
        QFETCH(quint32, requested);

        overlay_surface surface;
        // Each row maps a fresh file named after its data tag, so no row inherits another's
        // counters.
        QVERIFY(surface.open(utf8(m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()))), true));
        surface.store(header::event_write, written);
        surface.store(header::event_read, read);
        // overlay_requested starts at 1 so the row can show whether the call clears it.
        surface.store(header::overlay_requested, 1);
        overlay_event event{4, 7, 1, 2, 1, 0};
        // The same event serves as push's input and as pop's output.
        QCOMPARE(pushing ? surface.push(event) : surface.pop(event), result);
        QCOMPARE(surface.load(header::event_write), writtenAfter);
        QCOMPARE(surface.load(header::event_read), readAfter);
        QCOMPARE(surface.load(header::event_overflow), overflow);
        QCOMPARE(surface.load(header::overlay_requested), requested);
    }

    // Counters across the wrap: write 2, read 0xFFFFFFFF are three events, at indexes 511, 0, 1.
    void popAcrossTheWrap()
    {
        overlay_surface surface;
        QVERIFY(surface.open(utf8(path("wrap.surface")), true));
        // Equal counters mean an empty ring; 0xFFFFFFFF modulo 512 is 511, since 2^32 is a
        // multiple of 512, so the three pushes land at indexes 511, 0 and 1.
        surface.store(header::event_write, 0xFFFFFFFFu);
        surface.store(header::event_read, 0xFFFFFFFFu);
        for (int i = 0; i < 3; ++i) {
            // push stamps each event with the current overlay_generation, so each push gets a
            // generation of its own.
            surface.store(header::overlay_generation, 40 + i);
            QVERIFY(surface.push(overlay_event{1, 0, i, -i, 0, 99}));
        }
        QCOMPARE(surface.load(header::event_write), 2u);
        // recordAt copies raw bytes at ring_offset + index × event_size, bypassing pop, to check
        // where each record physically lands.
        const auto recordAt = [&](std::size_t index) {
            overlay_event stored;
            std::memcpy(&stored, surface.view() + overlay_layout::ring_offset + index * overlay_layout::event_size,
                        sizeof stored);
            return stored;
        };
        QCOMPARE(recordAt(511).x, 0);
        QCOMPARE(recordAt(0).x, 1);
        QCOMPARE(recordAt(1).x, 2);
        for (int i = 0; i < 3; ++i) {
            overlay_event event;
            QVERIFY(surface.pop(event));
            QCOMPARE(event, (overlay_event{1, 0, i, -i, 0, quint32(40 + i)})); // stamped, not the caller's 99
        }
        overlay_event none;
        // After three pops both counters stand at 2, so the ring reads as empty.
        QVERIFY(!surface.pop(none));
        QCOMPARE(surface.load(header::event_read), 2u);
    }

    // The core's end and the front end's end in two processes: events the script pushes come out of
    // pop in order, and what push writes the script reads back.
    void ringAcrossProcesses()
    {
        overlay_surface surface;
        QVERIFY(surface.open(utf8(path("shared.surface")), true));
        // The script stops when the ring is full and exits nonzero with that message, which
        // runCheck prefixes with "FAILED: ".
        QCOMPARE(runCheck({QStringLiteral("push"), path("shared.surface"), QStringLiteral("9"), QStringLiteral("600")}),
                 QByteArray("ring full after 512\n").prepend("FAILED: "));
        QCOMPARE(surface.load(header::event_overflow), 1u);
        // The 512 accepted events come out in the script's order, event i carrying i, −i and i ×
        // 7.
        for (int i = 0; i < 512; ++i) {
            overlay_event event;
            QVERIFY(surface.pop(event));
            QCOMPARE(event, (overlay_event{4, quint32(i), -i, i * 7, 1, 9}));
        }

        surface.store(header::overlay_generation, 3);
        for (int i = 0; i < 2; ++i)
            QVERIFY(surface.push(overlay_event{2, 1, 10 + i, 20, 0x201, 0}));
        // The script prints one JSON object per line, so two lines ending in a newline split into
        // three pieces, the last one empty.
        const QList<QByteArray> lines = runCheck({QStringLiteral("read"), path("shared.surface")}).split('\n');
        QCOMPARE(lines.size(), 3);
        const QJsonObject first = QJsonDocument::fromJson(lines.at(0)).object();
        QCOMPARE(first.value(QLatin1String("kind")).toInt(), 2);
        QCOMPARE(first.value(QLatin1String("x")).toInt(), 10);
        QCOMPARE(first.value(QLatin1String("flags")).toInt(), 0x201);
        QCOMPARE(first.value(QLatin1String("generation")).toInt(), 3);
        QCOMPARE(QJsonDocument::fromJson(lines.at(1)).object().value(QLatin1String("x")).toInt(), 11);
    }

    // A slot word cycles free → writing (claim_slot) → ready (publish_slot) → reading (take_slot)
    // → free (release_slot); claim_slot succeeds only on free and take_slot only on ready.
    void slotHandOver()
    {
        overlay_surface surface;
        QVERIFY(surface.open(utf8(path("slots.surface")), true));
        const std::size_t slot = overlay_layout::statistics_slot(1);
        QVERIFY(surface.claim_slot(slot));
        QCOMPARE(surface.load(slot), overlay_slot_word::writing);
        QVERIFY(!surface.claim_slot(slot)); // taken
        surface.publish_slot(slot);
        QCOMPARE(surface.load(slot), overlay_slot_word::ready);
        QVERIFY(!surface.claim_slot(slot)); // waits for the reader
        QVERIFY(surface.take_slot(slot));
        QCOMPARE(surface.load(slot), overlay_slot_word::reading);
        QVERIFY(!surface.take_slot(slot)); // taken once
        QVERIFY(!surface.claim_slot(slot));
        surface.release_slot(slot); // the reader gives it back
        QCOMPARE(surface.load(slot), overlay_slot_word::free);
        QVERIFY(!surface.take_slot(slot)); // nothing ready
        QVERIFY(surface.claim_slot(slot));
        QVERIFY(!surface.take_slot(slot)); // still being written
        // Slots are independent: overlay slot 0 is claimed while statistics slot 1 is still in
        // writing.
        QVERIFY(surface.claim_slot(overlay_layout::overlay_slot(0)));
    }

    void reserveStaysInsideTheFile()
    {
        overlay_surface surface;
        // With no mapping, reserve fails for any range.
        QVERIFY(!surface.reserve(0, 4096));
        QVERIFY(surface.open(utf8(path("reserve.surface")), true));
        // 1920 × 1080 × 4 = 8,294,400 bytes must fit starting at overlay slot 0.
        QVERIFY(surface.reserve(overlay_layout::overlay_slot(0), 1920 * 1080 * 4));
        // A range must end at or before file_size: an empty range at the very end is accepted, and
        // one that ends one byte past it is not.
        QVERIFY(surface.reserve(overlay_layout::file_size, 0));
        QVERIFY(!surface.reserve(overlay_layout::file_size - 10, 11));
        // In size_t arithmetic this offset plus 2 wraps around to 1; the expected false shows the
        // range is still refused.
        QVERIFY(!surface.reserve(std::size_t(-1), 2));
    }

    void closeKeepsTheFile()
    {
        overlay_surface surface;
        QVERIFY(surface.open(utf8(path("kept.surface")), true));
        // A second close on a closed handle is allowed, and closing leaves the file at full size
        // so it can be opened again without creating it.
        surface.close();
        surface.close();
        QVERIFY(!surface.view());
        QCOMPARE(QFileInfo(path("kept.surface")).size(), qint64(overlay_layout::file_size));
        QVERIFY(surface.open(utf8(path("kept.surface")), false));
    }

    void corePathFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value"); // "-" leaves the variable unset
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("unset") << QByteArray("-") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("a path") << QByteArray("/run/og-1/overlay.surface") << QByteArray("/run/og-1/overlay.surface");
        QTest::newRow("invalid UTF-8") << QByteArray("/run/\xff") << QByteArray();
        QTest::newRow("32,767 characters") << QByteArray(32767, 'p') << QByteArray(32767, 'p');
        // The rows agree with a limit counted in UTF-16 code units: a four-byte character is two
        // units, so 16,383 of them make 32,766 and pass, while 16,384 make 32,768 and fail, like
        // 32,768 one-byte characters.
        QTest::newRow("32,768 characters") << QByteArray(32768, 'p') << QByteArray();
        QTest::newRow("16,384 four-byte characters") << QByteArray("\xf0\x9f\x98\x80").repeated(16384) << QByteArray();
        QTest::newRow("16,383 four-byte characters") << QByteArray("\xf0\x9f\x98\x80").repeated(16383)
                                                     << QByteArray("\xf0\x9f\x98\x80").repeated(16383);
    }

    void corePathFromTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, expected);
        if (value == "-")
            qunsetenv("ORVANEL_OVERLAY_FILE");
        else
            qputenv("ORVANEL_OVERLAY_FILE", value);
        const std::string path = overlay_surface_path();
        // The variable is unset before the comparison, so a failing row does not leave it set for
        // later rows or tests.
        qunsetenv("ORVANEL_OVERLAY_FILE");
        QCOMPARE(QByteArray::fromStdString(path), expected);
    }
};

QTEST_GUILESS_MAIN(tst_overlay_surface)
#include "tst_overlay_surface.moc"
