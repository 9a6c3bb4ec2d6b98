/*
 * Checks that readMinidumpSummary returns an empty map for any file it rejects, and the expected
 * fields for any dump it accepts. Most rows start from a dump built by
 * MinidumpBuilder::tagged("frontend", kSession). Each row then applies a Damage callback: it
 * either edits the builder and rebuilds, or patches bytes at offsets the builder's layout reports.
 * The result goes into one temporary directory and is compared with the row's expected map.
 * Separate slots cover the 64 MiB file size limit, symbolic links, missing paths and directories.
 */
#include "minidumpbuilder.h"
#include "minidumpsummary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace orvanel;

namespace {

// Both are 32 lower-case hex characters; the upper-case form of kSession is passed over, and a
// second, different session makes the dump unreadable.
const QByteArray kSession = "0123456789abcdef0123456789abcdef";
const QByteArray kOtherSession = "fedcba9876543210fedcba9876543210";

// Builds one key/value pair for appending to a builder's simple dictionary.
QPair<QByteArray, QByteArray> entry(const QByteArray &key, const QByteArray &value)
{
    return {key, value};
}

using Damage = std::function<void(MinidumpBuilder &builder, QByteArray &dump)>;

// Expected map for a dump that the reader accepts; rows that lose only the session annotation pass
// an empty session, and the key is still present in the map.
QVariantMap record(const QByteArray &role, const QByteArray &session)
{
    return QVariantMap{{QStringLiteral("timestamp"), 1700000000u},
                       {QStringLiteral("product"), QStringLiteral("Orvanel")},
                       {QStringLiteral("version"), QStringLiteral("0.1.4")},
                       {QStringLiteral("role"), QString::fromLatin1(role)},
                       {QStringLiteral("session"), QString::fromLatin1(session)}};
}

} // namespace

// Registers the callback type so that addColumn<Damage> and QFETCH can carry it through the test
// data.
Q_DECLARE_METATYPE(Damage)

class tst_MinidumpSummary : public QObject
{
    Q_OBJECT

private:
    // One directory for the whole object; rows reuse the name dump.dmp, so write truncates the
    // previous row's file.
    QTemporaryDir m_dir;

    // Aborts the run on a failed or short write, so a disk problem cannot show up as a wrong
    // summary.
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("dump.dmp"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write the dump");
        return path;
    }

private slots:
    void summaries_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QVariantMap>("expected");
        const QVariantMap full = record("frontend", kSession);
        const QVariantMap empty;
        // Leaves the dump exactly as built, so the first row checks the untouched tagged dump.
        const auto keep = [](MinidumpBuilder &, QByteArray &) {};

        QTest::newRow("tagged dump") << Damage(keep) << full;
        QTest::newRow("no session annotation") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // The session lives only in module annotations, so clearing the modules drops it while
            // the dictionary fields stay.
            b.streams[0].modules.clear();
            d = b.build();
        }) << record("frontend", "");
        QTest::newRow("only the product") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // Version and role vanish with their dictionary entries, but timestamp is still
            // reported, so it does not come from the dictionary.
            b.streams[0].simple = {{"product", "Orvanel"}};
            b.streams[0].modules.clear();
            d = b.build();
        }) << QVariantMap{{"timestamp", 1700000000u}, {"product", "Orvanel"}, {"session", ""}};
        QTest::newRow("later simple key replaces an earlier one") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // A second role entry after the first one wins.
            b.streams[0].simple.append(entry("role", "viper-host"));
            d = b.build();
        }) << record("viper-host", kSession);
        QTest::newRow("UTF-8 version") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // Entry 1 is the version; the bytes C3 A9 are UTF-8 for é, and the reader must decode
            // them as UTF-8, not Latin-1.
            b.streams[0].simple[1].second = "0.1.4-\xC3\xA9";
            d = b.build();
        }) << [&] { QVariantMap r = full; r["version"] = QStringLiteral("0.1.4-\u00E9"); return r; }();

        QTest::newRow("not a minidump") << Damage([](MinidumpBuilder &, QByteArray &d) { d[0] = 'X'; }) << empty;
        QTest::newRow("three bytes") << Damage([](MinidumpBuilder &, QByteArray &d) { d = "MDM"; }) << empty;
        QTest::newRow("empty file") << Damage([](MinidumpBuilder &, QByteArray &d) { d.clear(); }) << empty;
        QTest::newRow("header only") << Damage([](MinidumpBuilder &, QByteArray &d) { d.truncate(32); }) << empty;
        // Cuts the file 20 bytes into the information stream, leaving its header without its body.
        QTest::newRow("cut inside the information stream")
            << Damage([](MinidumpBuilder &b, QByteArray &d) { d.truncate(b.layout.infos[0] + 20); }) << empty;
        QTest::newRow("256 streams are read") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // 255 extra streams plus the information stream gives 256, which is accepted; 256
            // extra gives 257 and is rejected.
            b.otherStreams = 255;
            d = b.build();
        }) << full;
        QTest::newRow("257 streams") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            b.otherStreams = 256;
            d = b.build();
        }) << empty;
        QTest::newRow("no information stream") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            b.streams.clear();
            b.otherStreams = 2;
            d = b.build();
        }) << empty;
        QTest::newRow("directory past the end") << Damage([](MinidumpBuilder &, QByteArray &d) {
            // Offset 12 of the header holds the directory offset; pointing it 4 bytes before the
            // end leaves no room for a directory entry.
            MinidumpBuilder::put32(d, 12, quint32(d.size()) - 4);
        }) << empty;
        QTest::newRow("stream declares 51 bytes") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // A directory entry is type, size, offset; +4 is the size field.
            MinidumpBuilder::put32(d, b.layout.infoEntries[0] + 4, 51);
        }) << empty;
        QTest::newRow("stream points past the end") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            MinidumpBuilder::put32(d, b.layout.infoEntries[0] + 8, quint32(d.size()) - 51);
        }) << empty;
        QTest::newRow("stream at a huge offset") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // An offset near 4 GiB whose sum with the size would wrap a 32-bit addition; the
            // reader must still reject it.
            MinidumpBuilder::put32(d, b.layout.infoEntries[0] + 8, 0xFFFFFFF0u);
        }) << empty;
        QTest::newRow("information version 0") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            b.streams[0].infoVersion = 0;
            d = b.build();
        }) << empty;
        QTest::newRow("257 dictionary entries") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // Counts above 256 are refused outright, and 200 entries cannot fit in the stream, so
            // both rows expect rejection.
            MinidumpBuilder::put32(d, b.layout.dictionaries[0], 257);
        }) << empty;
        QTest::newRow("dictionary count past the end") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            MinidumpBuilder::put32(d, b.layout.dictionaries[0], 200);
        }) << empty;
        QTest::newRow("key declares 65537 bytes") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // Length prefix one byte over 64 KiB; the row further down shows exactly 65536 is
            // still read.
            MinidumpBuilder::put32(d, b.layout.keys[1], 65537);
        }) << empty;
        QTest::newRow("key past the end") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // After the 4-byte count, each entry is key offset then value offset; +4+8 is the
            // second entry's key offset, moved 8 bytes past the end.
            MinidumpBuilder::put32(d, b.layout.dictionaries[0] + 4 + 8, quint32(d.size()) + 8);
        }) << empty;
        QTest::newRow("kept value declares 65537 bytes") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // Entry 2 is the role, a key the reader keeps, so its oversized value rejects the
            // whole dump.
            MinidumpBuilder::put32(d, b.layout.values[2], 65537);
        }) << empty;
        QTest::newRow("other key's value is never read") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            b.streams[0].simple.append(entry("ptype", "x"));
            d = b.build();
            // +8+8*3 is the value offset of entry 3, the appended ptype; an unknown key's value is
            // skipped, so even a huge offset leaves the summary full.
            MinidumpBuilder::put32(d, b.layout.dictionaries[0] + 8 + 8 * 3, 0xFFFFFFF0u);
        }) << full;
        QTest::newRow("key of exactly 64 KiB is read") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            b.streams[0].simple.append(entry(QByteArray(65536, 'k'), "x"));
            d = b.build();
        }) << full;
        QTest::newRow("another product") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // The product must match exactly; any other product empties the result, as does a dump
            // without one.
            b.streams[0].simple[0].second = "Orvanel2";
            d = b.build();
        }) << empty;
        QTest::newRow("no product annotation") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            b.streams[0].simple.removeFirst();
            d = b.build();
        }) << empty;
        QTest::newRow("4097 module links") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // More than 4096 module links are refused.
            MinidumpBuilder::put32(d, b.layout.moduleLists[0], 4097);
        }) << empty;
        QTest::newRow("module information shorter than 28 bytes") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // The module information record must be at least 28 bytes long.
            MinidumpBuilder::put32(d, b.layout.moduleLists[0] + 8, 27);
        }) << empty;
        QTest::newRow("257 annotations") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            MinidumpBuilder::put32(d, b.layout.annotationLists[0], 257);
        }) << empty;
        QTest::newRow("same session twice") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // A repeated identical session is tolerated; a different one, in the same stream or
            // another, rejects the dump.
            b.streams[0].modules.append(MinidumpBuilder::Module{1, {{"orvanel_session", kSession}}});
            d = b.build();
        }) << full;
        QTest::newRow("two sessions") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            b.streams[0].modules.append(MinidumpBuilder::Module{1, {{"orvanel_session", kOtherSession}}});
            d = b.build();
        }) << empty;
        QTest::newRow("two sessions in two streams") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            MinidumpBuilder::Stream second;
            second.modules = {MinidumpBuilder::Module{1, {{"orvanel_session", kOtherSession}}}};
            b.streams.append(second);
            d = b.build();
        }) << empty;
        QTest::newRow("upper-case session passed over") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // Only the exact lower-case session text counts, so an upper-case copy is ignored and
            // the dump still reads with an empty session.
            b.streams[0].modules[0].annotations[0].value = kSession.toUpper();
            d = b.build();
        }) << record("frontend", "");
        QTest::newRow("session of another type passed over") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // Annotations of type 2 are skipped, so neither session counts and no conflict arises.
            b.streams[0].modules[0].annotations[0].type = 2;
            b.streams[0].modules.append(MinidumpBuilder::Module{1, {{"orvanel_session", kOtherSession, 2}}});
            d = b.build();
        }) << record("frontend", "");
        QTest::newRow("module of version 0 passed over") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // Modules of version 0 are skipped, so their conflicting session is never seen.
            b.streams[0].modules.append(MinidumpBuilder::Module{0, {{"orvanel_session", kOtherSession}}});
            d = b.build();
        }) << full;
        QTest::newRow("module without annotation objects passed over") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // Placed first to show that a module flagged as having no annotation objects is
            // skipped before the real one is read.
            b.streams[0].modules.prepend(MinidumpBuilder::Module{1, {{"orvanel_session", kOtherSession}}, false});
            d = b.build();
        }) << full;
        QTest::newRow("name that only starts like the session's") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            // The annotation name is compared whole, not as a prefix.
            b.streams[0].modules[0].annotations[0].name = "orvanel_session2";
            d = b.build();
        }) << record("frontend", "");
        // 256 keys all pointing at one 64 KiB string: a small file that asks for 16 MiB of reading.
        QTest::newRow("more than 4 MiB of reading") << Damage([](MinidumpBuilder &b, QByteArray &d) {
            b.streams[0].simple.append(entry(QByteArray(65536, 'k'), "x"));
            d = b.build();
            // Offset of the appended 65536-byte key, which every forged entry points at for both
            // key and value.
            const quint32 big = b.layout.keys.last();
            MinidumpBuilder::put32(d, b.layout.dictionaries[0], 256);
            QByteArray entries;
            for (int i = 0; i < 256; ++i)
                entries += MinidumpBuilder::u32(big) + MinidumpBuilder::u32(big);
            // The new dictionary goes at the end of the file: a count of 256, then 256 eight-byte
            // entries, 2052 bytes in all.
            const quint32 at = quint32(d.size());
            d += MinidumpBuilder::u32(256) + entries;
            // Rewrites the information stream's dictionary size and offset so the reader follows
            // the forged dictionary instead of the original.
            MinidumpBuilder::put32(d, b.layout.infos[0] + 36, quint32(entries.size() + 4));
            MinidumpBuilder::put32(d, b.layout.infos[0] + 40, at);
        }) << empty;
    }

    // The builder is built before damage runs, so a patching callback finds valid layout offsets
    // and a rebuilding callback replaces the bytes.
    void summaries()
    {
        QFETCH(Damage, damage);
        QFETCH(QVariantMap, expected);
        MinidumpBuilder builder = MinidumpBuilder::tagged("frontend", kSession);
        QByteArray dump = builder.build();
        damage(builder, dump);
        QCOMPARE(readMinidumpSummary(write(dump)), expected);
    }

    void fileSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        // The limit is inclusive: 67108864 bytes is read, 67108865 is refused without looking at
        // content.
        QTest::newRow("exactly 64 MiB") << qint64(64 * 1024 * 1024) << true;
        QTest::newRow("one byte more") << qint64(64 * 1024 * 1024 + 1) << false;
    }

    void fileSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        const QString path = write(MinidumpBuilder::tagged("frontend", kSession).build(), QStringLiteral("large.dmp"));
        // The head is still a valid tagged dump, so only the size decides the outcome.
        QVERIFY(QFile::resize(path, size)); // sparse: the tail is never read
        QCOMPARE(readMinidumpSummary(path).isEmpty(), !read);
    }

    void filesThatAreNoDump()
    {
        const QString dump = write(MinidumpBuilder::tagged("frontend", kSession).build());
        const QString link = m_dir.filePath(QStringLiteral("link.dmp"));
        // Even a link to a valid dump must yield an empty map, as must a missing path and a
        // directory.
        QVERIFY(QFile::link(dump, link));
        QCOMPARE(readMinidumpSummary(link), QVariantMap());
        QCOMPARE(readMinidumpSummary(m_dir.filePath(QStringLiteral("missing.dmp"))), QVariantMap());
        QCOMPARE(readMinidumpSummary(m_dir.path()), QVariantMap());
    }
};

// Runs the test without a GUI application object.
QTEST_GUILESS_MAIN(tst_MinidumpSummary)
#include "tst_minidumpsummary.moc"
