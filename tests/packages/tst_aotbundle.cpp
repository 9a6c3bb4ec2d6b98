/*
 * Exercises the AOT bundle code from start to finish. It parses a JSON index, checks the
 * compressed blob, streams each verified worker to a callback and extracts one worker into a
 * content-addressed cache. Each test builds a real archive through the testkit: tar, then zstd
 * into kBlob under a temporary add-on root, then an index computed from the written bytes. It then
 * corrupts exactly one layer and expects a specific std::invalid_argument message. That layer is
 * the index, the zstd frame or raw ustar header bytes. Tar faults are patched before compression,
 * so the blob carries them. Frame faults rewrite the blob afterwards and usually re-index, so only
 * the intended check trips.
 */
#include "packages/aotbundle.h"
#include "packages/packageerror.h"

#include "packagetestkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::packages;
using testkit::BundleMember;

namespace {

// Relative path of the compressed blob inside the add-on root; every test installs and indexes its
// bundle at this one location.
const QString kBlob = QStringLiteral("payload/linux/worker.tar.zst");

// Two members in tar order. m1 is 70000 bytes plus "end", 70003 in all, so it spans 137 data
// blocks and m2's header lands at a fixed offset. m2 is 12 bytes, which the size and hash faults
// rely on by swapping in text of the same length and one byte longer.
QList<BundleMember> twoWorkers()
{
    return {{"m1", "payload/linux/worker", QByteArray(70000, 'w') + "end", QJsonObject{{"k", 1}}},
            {"m2", "payload/linux/helper", "helper bytes", QJsonObject{{"k", 2}}}};
}

// The ustar header checksum is the unsigned sum of all 512 header bytes, with the 8-byte checksum
// field at 148..155 counted as spaces (32 each).
quint32 tarChecksum(const QByteArray &header)
{
    quint32 sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += (i >= 148 && i < 156) ? 32u : quint32(quint8(header[i]));
    return sum;
}

// Rewrites one field of the header block at `offset` and fixes the header's checksum.
void patchHeader(QByteArray &tar, int offset, int field, const QByteArray &value)
{
    // The value overwrites the field in place, so it must fit the field's width; bytes after it
    // keep their old contents.
    tar.replace(offset + field, value.size(), value);
    QByteArray header = tar.mid(offset, 512);
    // Six octal digits, then a NUL and a space; for example a sum of 4660 becomes "011064"
    // followed by "\0 ".
    const QByteArray checksum = QByteArray::number(tarChecksum(header), 8).rightJustified(6, '0') + QByteArray("\0 ", 2);
    tar.replace(offset + 148, 8, checksum);
}

// A frame header that declares a window of 2^28 bytes, in place of the compressor's own.
QByteArray withLargeWindow(const QByteArray &frame, quint32 contentSize)
{
    // Byte 4, after the 4-byte magic, is the zstd frame header descriptor. Bits 7-6 give the
    // content-size width, bit 5 marks a single-segment frame and bits 1-0 give the dictionary ID
    // width.
    const quint8 descriptor = quint8(frame[4]);
    const int fcsFlag = descriptor >> 6;
    const bool singleSegment = descriptor & 0x20;
    const int dictionaryBytes = QList<int>{0, 1, 2, 4}[descriptor & 3];
    // With flag 0, a single-segment frame still stores a 1-byte size; otherwise flags 1, 2 and 3
    // mean 2, 4 and 8 bytes.
    const int fcsBytes = fcsFlag == 0 ? (singleSegment ? 1 : 0) : QList<int>{0, 2, 4, 8}[fcsFlag];
    // Length of the original header (magic, descriptor, optional window byte, dictionary ID,
    // content size), so that the compressed blocks after it are kept unchanged.
    const int headerSize = 5 + (singleSegment ? 0 : 1) + dictionaryBytes + fcsBytes;
    QByteArray header = frame.left(4);
    header += char(0x80 | 0x04); // 4-byte content size, checksum, no single segment, no dictionary
    // With mantissa 0 the window is exactly a power of two; the rebuilt header is 4 + 1 + 1 + 4 =
    // 10 bytes.
    header += char(18 << 3);     // window 2^(10 + 18)
    for (int i = 0; i < 4; ++i)
        header += char((contentSize >> (8 * i)) & 0xFF);
    return header + frame.mid(headerSize);
}

} // namespace

// Each slot creates its own QTemporaryDir as the add-on root, so tests share no files.
class tst_AotBundle : public QObject
{
    Q_OBJECT

    // Writes the blob into the add-on folder and returns its index.
    static QJsonObject install(const QString &root, const QByteArray &tar, const QList<BundleMember> &indexed,
                               const QStringList &zstdArguments = {})
    {
        // An empty object signals that compression failed; callers check for it before parsing.
        if (!testkit::compressZstd(root, tar, QDir(root).filePath(kBlob), zstdArguments))
            return {};
        // The size and hash come from the bytes actually written. `indexed` may deliberately
        // differ from the archived members to plant an inventory fault.
        return testkit::bundleIndex(kBlob, testkit::readFile(QDir(root).filePath(kBlob)), tar.size(), indexed);
    }

private slots:
    void indexValidation_data()
    {
        // Each row sets one top-level member of the base index to `value`. An empty member leaves
        // the base untouched, and an empty message means parsing must succeed.
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << "" << QJsonValue() << "";
        // The base index has seven members, so any added key is refused.
        QTest::newRow("eighth member") << "extra" << QJsonValue(1) << "Invalid AOT bundle fields";
        QTest::newRow("window 26") << "windowLog" << QJsonValue(26) << "Unsupported AOT compression format/window";
        QTest::newRow("other format") << "format" << QJsonValue("orvanel-aot-zstd-tar/2") << "Unsupported AOT compression format/window";
        QTest::newRow("blob path") << "blob" << QJsonValue("payload//x") << "Invalid AOT path component";
        QTest::newRow("compressed 1.5") << "compressedSize" << QJsonValue(1.5) << "Invalid AOT bundle size";
        QTest::newRow("compressed -1") << "compressedSize" << QJsonValue(-1) << "Invalid AOT bundle size";
        // 3221225473 is 3 GiB plus one byte, just past the accepted compressed size.
        QTest::newRow("compressed past 3 GiB") << "compressedSize" << QJsonValue(3221225473.0) << "Invalid AOT bundle size";
        QTest::newRow("compressed 0") << "compressedSize" << QJsonValue(0) << "Invalid AOT bundle bounds";
        QTest::newRow("expanded 1000") << "expandedSize" << QJsonValue(1000) << "Invalid AOT bundle bounds";
        // Hashes must be lowercase hex; 64 uppercase digits are refused.
        QTest::newRow("hash in upper case") << "compressedSha256" << QJsonValue(QString(64, u'A')) << "Invalid AOT bundle hash";
        // An object in place of the array counts as missing inventory, which is a different error
        // from an empty array.
        QTest::newRow("entries missing") << "entries" << QJsonValue(QJsonObject()) << "Missing AOT bundle inventory";
        QTest::newRow("no entries") << "entries" << QJsonValue(QJsonArray()) << "Invalid AOT bundle inventory count";
        QJsonArray many;
        // Sixty-five well-formed entries, one more than the inventory may hold.
        for (int i = 0; i < 65; ++i)
            many.append(QJsonObject{{"id", QString("m%1").arg(i)}, {"path", QString("w%1").arg(i)}, {"size", 1},
                                    {"sha256", QString(64, u'0')}, {"descriptor", QJsonObject()}});
        QTest::newRow("65 entries") << "entries" << QJsonValue(many) << "Invalid AOT bundle inventory count";
        QTest::newRow("entry not object") << "entries" << QJsonValue(QJsonArray{1}) << "Invalid AOT bundle entry";
        // A valid five-member entry; each row below changes one field of a copy.
        const QJsonObject entry{{"id", "m1"}, {"path", "w"}, {"size", 1}, {"sha256", QString(64, u'0')}, {"descriptor", QJsonObject()}};
        QJsonObject sixth = entry;
        sixth.insert("mode", 493);
        QTest::newRow("entry with sixth member") << "entries" << QJsonValue(QJsonArray{sixth}) << "Invalid AOT bundle fields";
        QJsonObject dotted = entry;
        dotted["id"] = "m.1";
        QTest::newRow("entry id with dot") << "entries" << QJsonValue(QJsonArray{dotted}) << "Invalid AOT bundle identity/path";
        QJsonObject spaced = entry;
        spaced["path"] = "a b";
        QTest::newRow("entry path with space") << "entries" << QJsonValue(QJsonArray{spaced}) << "Invalid AOT relative path";
        QJsonObject other = entry;
        other["id"] = "m2";
        other["path"] = "W";
        // Paths w and W differ only in case and clash even though their ids differ.
        QTest::newRow("paths differing in case") << "entries" << QJsonValue(QJsonArray{entry, other}) << "Ambiguous AOT bundle inventory";
        QJsonObject sameId = entry;
        sameId["path"] = "v";
        QTest::newRow("repeated id") << "entries" << QJsonValue(QJsonArray{entry, sameId}) << "Ambiguous AOT bundle inventory";
        QJsonObject empty = entry;
        empty["size"] = 0;
        QTest::newRow("empty worker") << "entries" << QJsonValue(QJsonArray{empty}) << "Empty AOT worker";
        QJsonObject huge = entry;
        // 268435457 is 256 MiB plus one byte.
        huge["size"] = 268435457.0;
        QTest::newRow("worker over 256 MiB") << "entries" << QJsonValue(QJsonArray{huge}) << "Invalid AOT bundle size";
        QJsonObject noDescriptor = entry;
        noDescriptor["descriptor"] = "x";
        QTest::newRow("descriptor not object") << "entries" << QJsonValue(QJsonArray{noDescriptor}) << "Missing AOT compiled descriptor";
        // One entry of one byte needs 1024 + 512 + 512 = 2048 to 12288 expanded bytes.
        QTest::newRow("expanded 2048") << "expandedSize" << QJsonValue(2048) << "";
        QTest::newRow("expanded 12288") << "expandedSize" << QJsonValue(12288) << "";
        // 1536 is one block short of the 2048 minimum, and 12800 is one block past 12288.
        QTest::newRow("expanded 1536") << "expandedSize" << QJsonValue(1536) << "AOT expanded size disagrees with inventory";
        QTest::newRow("expanded 12800") << "expandedSize" << QJsonValue(12800) << "AOT expanded size disagrees with inventory";
    }

    void indexValidation()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        // The base index is accepted as is: windowLog 27, a lowercase placeholder hash, and
        // expandedSize 10240, which lies inside 2048..12288 for its single one-byte entry.
        QJsonObject index{{"format", "orvanel-aot-zstd-tar/1"}, {"windowLog", 27}, {"blob", kBlob},
                          {"compressedSize", 100}, {"compressedSha256", QString(64, u'a')}, {"expandedSize", 10240},
                          {"entries", QJsonArray{QJsonObject{{"id", "m1"}, {"path", "w"}, {"size", 1},
                                                             {"sha256", QString(64, u'0')}, {"descriptor", QJsonObject()}}}}};
        if (!member.isEmpty())
            index.insert(member, value);
        AotBundle bundle;
        // An empty expected message requires parse to return without throwing, so bundle holds the
        // parsed result checked below.
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { bundle = AotBundle::parse(index); }), message);
        if (message.isEmpty()) {
            QCOMPARE(bundle.blob, kBlob);
            QCOMPARE(bundle.entries.size(), 1);
            QCOMPARE(bundle.entries.front().id, "m1");
        }
    }

    void inspectStreamsEveryVerifiedFile()
    {
        QTemporaryDir root;
        const QList<BundleMember> members = twoWorkers();
        const QJsonObject index = install(root.path(), testkit::makeTar(root.path(), members), members);
        const AotBundle bundle = AotBundle::parse(index);
        // The freshly installed blob passes its size and hash checks before inspection.
        bundle.verifyBlob(root.path(), {});
        QStringList seen;
        // The callback receives each worker in archive order, and each body must hash to its
        // indexed sha256.
        bundle.inspect(root.path(), [&](const AotBundleEntry &entry, const QByteArray &bytes) {
            seen << entry.id;
            QCOMPARE(testkit::sha256Hex(bytes), entry.sha256);
        }, {});
        QCOMPARE(seen, QStringList({"m1", "m2"}));
        // A default-constructed callback is refused.
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { bundle.inspect(root.path(), {}, {}); }), "Missing AOT inspection callback");
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { bundle.entryFor("m3"); }), "AOT bundle does not contain this media");
    }

    void malformedBundles_data()
    {
        // Each row names a fault to inject and the message inspect must raise. The layer is tar
        // arguments, tar header bytes, index content, zstd arguments or the compressed blob.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // The blob grows but the index keeps the old compressed size, so the mismatch surfaces
        // when the payload is opened.
        QTest::newRow("blob one byte longer") << "longer" << "Cannot open compressed AOT payload";
        QTest::newRow("two concatenated frames") << "concatenated" << "Trailing/concatenated AOT zstd data";
        QTest::newRow("frame without checksum") << "no-check" << "Invalid AOT zstd frame/bounds";
        QTest::newRow("frame without content size") << "no-size" << "Invalid AOT zstd frame/bounds";
        QTest::newRow("window of 2^28") << "window" << "Invalid AOT zstd frame/bounds";
        QTest::newRow("declared size larger than content") << "bigger" << "Invalid AOT zstd frame/bounds";
        QTest::newRow("not zstd at all") << "plain-tar" << "Invalid AOT zstd frame/bounds";
        QTest::newRow("truncated stream") << "truncated" << "Truncated AOT zstd stream";
        QTest::newRow("corrupt compressed data") << "corrupt" << "AOT decompression/checksum failed";
        QTest::newRow("GNU tar format") << "gnu" << "Unsupported AOT TAR member type";
        QTest::newRow("directory member") << "directory" << "Unsupported AOT TAR member type";
        QTest::newRow("size with leading spaces") << "spaced-size" << "Invalid AOT TAR integer";
        QTest::newRow("checksum mismatch") << "checksum" << "AOT TAR checksum mismatch";
        QTest::newRow("link name set") << "link" << "AOT TAR links are forbidden";
        QTest::newRow("name padding not zero") << "name-padding" << "Invalid AOT TAR path padding";
        QTest::newRow("name with space") << "name-space" << "Invalid AOT TAR path encoding";
        QTest::newRow("data after end marker") << "after-end" << "AOT TAR contains data after end marker";
        QTest::newRow("padding not zero") << "dirty-padding" << "Invalid AOT TAR payload padding";
        QTest::newRow("indexed file missing") << "missing" << "Incomplete AOT TAR inventory";
        QTest::newRow("extra file") << "extra" << "Undeclared AOT TAR file";
        QTest::newRow("file twice") << "twice" << "Duplicate AOT TAR file";
        QTest::newRow("file hash differs") << "hash" << "Expanded AOT file hash mismatch";
        QTest::newRow("file size differs") << "size" << "AOT TAR file size mismatch";
        QTest::newRow("blob replaced after indexing") << "replaced" << "Compressed AOT changed during extraction";
        QTest::newRow("blob folder is a link") << "redirected" << "Redirected AOT bundle/cache path";
        QTest::newRow("stop requested") << "stop" << "Native AOT extraction cancelled";
    }

    void malformedBundles()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QTemporaryDir root;
        QList<BundleMember> members = twoWorkers();
        QList<BundleMember> indexed = members;
        QStringList tarArguments;
        QStringList zstdArguments;
        if (fault == "gnu")
            tarArguments << "--format=gnu";
        if (fault == "missing") { // larger records keep the archive as long as the full inventory needs
            members.removeLast();
            tarArguments << "--blocking-factor=40";
        }
        // The archive keeps both files but the index lists only m1, so helper is undeclared.
        if (fault == "extra")
            indexed.removeLast();
        if (fault == "twice") { // without --hard-dereference tar stores the repeat as a hard link
            members.append(members.back());
            tarArguments << "--hard-dereference";
        }
        // These zstd options drop the content checksum or the declared content size from the
        // frame.
        if (fault == "no-check")
            zstdArguments << "--no-check";
        if (fault == "no-size")
            zstdArguments << "--no-content-size";
        QByteArray tar = testkit::makeTar(root.path(), members, tarArguments);
        if (fault == "directory") { // archive the workers' folder itself, which leads with its own header
            QVERIFY(testkit::run("tar", {"--format=ustar", "-cf", root.filePath("folder.tar"), "-C", root.filePath("tar-source"),
                                         "payload/linux"}));
            tar = testkit::readFile(root.filePath("folder.tar"));
        }
        QVERIFY(!tar.isEmpty());
        // m2's header offset is one header block plus 70003 bytes rounded up to 137 blocks: 512 +
        // 70144 = 70656.
        const qsizetype secondHeader = 512 + (70003 + 511) / 512 * 512;
        if (fault == "spaced-size")
            patchHeader(tar, 0, 124, QByteArray("     210563") + '\0');
        if (fault == "checksum")
            tar[0 + 200] = 'x'; // inside the header, after the checksum was computed
        if (fault == "link")
            patchHeader(tar, 0, 157, "target");
        // Bytes 98 and 99 lie past the name's terminating NUL, inside the 100-byte name field.
        if (fault == "name-padding")
            patchHeader(tar, 0, 98, "zz");
        // The name keeps the real name's 20-character length, so only the space differs.
        if (fault == "name-space")
            patchHeader(tar, 0, 0, "payload/linux/wor er");
        if (fault == "dirty-padding")
            tar[512 + 70003] = 'p';
        if (fault == "after-end") {
            // m2 takes one header block and one padded data block, so the first end-of-archive
            // block starts 1024 bytes after its header.
            const qsizetype end = secondHeader + 1024;
            tar.replace(end + 512, 3, "abc"); // the block after the first end-of-archive block
        }
        // Same length but a different hash for helper in the index.
        if (fault == "hash")
            indexed[1].content = "helper bytez";
        // One byte longer, so the indexed size disagrees with the archive.
        if (fault == "size")
            indexed[1].content = "helper bytes!";
        // Every tar patch above is inside the blob once this compresses it; the faults below act
        // on the compressed file or the index.
        QJsonObject index = install(root.path(), tar, indexed, zstdArguments);
        QVERIFY(!index.isEmpty());
        const QString blobPath = root.filePath(kBlob);
        QByteArray blob = testkit::readFile(blobPath);
        // Re-indexing recomputes size and hash from the new bytes, so only the frame-level check
        // fails; without it the old index stays in force.
        auto rewriteBlob = [&](const QByteArray &bytes, bool reindex) {
            QVERIFY(testkit::writeFile(blobPath, bytes));
            if (reindex)
                index = testkit::bundleIndex(kBlob, bytes, tar.size(), indexed);
        };
        if (fault == "longer")
            rewriteBlob(blob + 'x', false);
        if (fault == "concatenated")
            rewriteBlob(blob + blob, true);
        // The frame now claims a 2^28 window while its compressed blocks stay unchanged.
        if (fault == "window")
            rewriteBlob(withLargeWindow(blob, quint32(tar.size())), true);
        if (fault == "bigger")
            index["expandedSize"] = double(tar.size() + 512);
        if (fault == "plain-tar")
            rewriteBlob(tar, true);
        // Dropping the last 10 bytes cuts into the frame's final block and checksum.
        if (fault == "truncated")
            rewriteBlob(blob.left(blob.size() - 10), true);
        if (fault == "corrupt") { // the content checksum at the frame's end no longer matches
            QByteArray corrupt = blob;
            corrupt[corrupt.size() - 1] = char(corrupt[corrupt.size() - 1] ^ 0x01);
            rewriteBlob(corrupt, true);
        }
        if (fault == "replaced") {
            QByteArray other = blob;
            other[other.size() - 1] = char(other[other.size() - 1] ^ 0x01); // only the frame checksum differs
            // The index now describes a blob that differs only in its last byte while the original
            // stays on disk, so sizes match but hashes do not.
            index = testkit::bundleIndex(kBlob, other, tar.size(), indexed);
        }
        if (fault == "redirected") {
            // payload/linux becomes a symlink to the renamed folder, so the blob is reached
            // through a link.
            QVERIFY(QDir(root.filePath("payload")).rename("linux", "real"));
            QVERIFY(QFile::link(root.filePath("payload/real"), root.filePath("payload/linux")));
        }
        // Parsing comes after every index edit, so the bundle carries the faulty index.
        const AotBundle bundle = AotBundle::parse(index);
        std::stop_source stop;
        if (fault == "stop")
            stop.request_stop();
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { bundle.inspect(root.path(), [](const AotBundleEntry &, const QByteArray &) {}, stop.get_token()); }),
                 message);
    }

    void longPathsSplitIntoPrefixAndName()
    {
        QTemporaryDir root;
        // 14 + 90 + 1 + 60 = 165 characters, too long for the 100-byte ustar name field, so tar
        // splits the path at a slash into prefix and name.
        const QString path = "payload/linux/" + QString(90, u'd') + "/" + QString(60, u'n');
        const QList<BundleMember> members{{"m1", path, "long path worker", {}}};
        const QByteArray tar = testkit::makeTar(root.path(), members);
        // Offset 345 starts the ustar prefix field.
        QVERIFY(tar.mid(345, 10).startsWith("payload")); // the ustar prefix field is in use
        const AotBundle bundle = AotBundle::parse(install(root.path(), tar, members));
        int files = 0;
        bundle.inspect(root.path(), [&](const AotBundleEntry &entry, const QByteArray &) {
            // inspect reports the joined prefix and name as the full path.
            QCOMPARE(entry.path, path);
            ++files;
        }, {});
        QCOMPARE(files, 1);
    }

    void blobVerification()
    {
        QTemporaryDir root;
        const QList<BundleMember> members = twoWorkers();
        QJsonObject index = install(root.path(), testkit::makeTar(root.path(), members), members);
        AotBundle bundle = AotBundle::parse(index);
        bundle.verifyBlob(root.path(), {});
        index["compressedSha256"] = QString(64, u'0');
        // A fresh parse with a zero hash fails the content check while the size still matches.
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { AotBundle::parse(index).verifyBlob(root.path(), {}); }), "Compressed AOT integrity check failed");
        QVERIFY(testkit::writeFile(root.filePath(kBlob), testkit::readFile(root.filePath(kBlob)) + "x"));
        // The earlier bundle keeps the original index, so one appended byte trips the size check.
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { bundle.verifyBlob(root.path(), {}); }), "AOT payload missing or wrong size");
    }

    void extractionIntoTheCache()
    {
        QTemporaryDir root;
        const QList<BundleMember> members = twoWorkers();
        const AotBundle bundle = AotBundle::parse(install(root.path(), testkit::makeTar(root.path(), members), members));
        const QString cache = root.filePath("cache");
        qint64 reports = 0;
        qint64 last = 0;
        // Each report carries the bytes done, and the bundle's expandedSize as the total.
        const auto progress = [&](qint64 done, qint64 total) {
            ++reports;
            last = done;
            QCOMPARE(total, qint64(bundle.expandedSize));
        };
        const QString path = bundle.extractToCache(root.path(), cache, "m1", {}, progress);
        // The cache path is the cache root, then the entry's sha256, then the file name of the
        // entry path.
        QCOMPARE(path, cache + "/" + bundle.entries.front().sha256 + "/worker");
        QCOMPARE(testkit::readFile(path), members.front().content);
        // Under Qt's permission flags, mask 0x7077 keeps the owner, group and other bits, and
        // 0x5055 means read and execute for each, with no write.
        QCOMPARE(int(QFileInfo(path).permissions()) & 0x7077, 0x5055);
        QVERIFY(reports > 0);
        QCOMPARE(last, qint64(bundle.expandedSize));

        // A valid cached worker is reused without decompressing.
        reports = 0;
        // An intact cached file is returned without any progress report.
        QCOMPARE(bundle.extractToCache(root.path(), cache, "m1", {}, progress), path);
        QCOMPARE(reports, 0);

        // An altered cached worker is replaced by a verified, read-only one.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        // Same size but different bytes, so only content verification can detect the change.
        QVERIFY(testkit::writeFile(path, QByteArray(members.front().content.size(), 'X')));
        QCOMPARE(bundle.extractToCache(root.path(), cache, "m1", {}, progress), path);
        QCOMPARE(testkit::readFile(path), members.front().content);
        QCOMPARE(int(QFileInfo(path).permissions()) & 0x7077, 0x5055);
        QVERIFY(reports > 0);

        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { bundle.extractToCache(root.path(), "relative/cache", "m1", {}, {}); }),
                 "AOT cache root must be absolute");
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { bundle.extractToCache(root.path(), cache, "m9", {}, {}); }),
                 "AOT bundle does not contain this media");
        // A symlinked cache root gets the same refusal as a relative one.
        QVERIFY(QFile::link(cache, root.filePath("cache-link")));
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { bundle.extractToCache(root.path(), root.filePath("cache-link"), "m1", {}, {}); }),
                 "AOT cache root must be absolute");
    }

    void failedExtractionKeepsThePreviousCacheFile()
    {
        QTemporaryDir root;
        const QList<BundleMember> members = twoWorkers();
        QJsonObject index = install(root.path(), testkit::makeTar(root.path(), members), members);
        const AotBundle good = AotBundle::parse(index);
        // The first extraction fills the cache; the file is then made writable, overwritten and
        // left owner-read-only.
        const QString path = good.extractToCache(root.path(), root.filePath("cache"), "m1", {}, {});
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(testkit::writeFile(path, "stale"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        // Changing m2's indexed hash makes extraction fail only after m1 has been streamed out.
        QJsonArray entries = index["entries"].toArray();
        QJsonObject second = entries.at(1).toObject();
        second["sha256"] = QString(64, u'0'); // the second file fails after the first was written
        entries.replace(1, second);
        index["entries"] = entries;
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { AotBundle::parse(index).extractToCache(root.path(), root.filePath("cache"), "m1", {}, {}); }),
                 "Expanded AOT file hash mismatch");
        QCOMPARE(testkit::readFile(path), QByteArray("stale"));
        // 0x4000 is owner read only, the permissions set before the failed run.
        QCOMPARE(int(QFileInfo(path).permissions()) & 0x7077, 0x4000);
        // Hidden files are listed too, so this shows that no leftover file remains beside the
        // worker.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList({"worker"}));
    }
};

QTEST_GUILESS_MAIN(tst_AotBundle)
#include "tst_aotbundle.moc"
