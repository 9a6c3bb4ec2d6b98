/*
 * Checks the helpers that validate add-on relative paths, resolve them without following links,
 * read size-bounded files, pull the framed JSON descriptor out of a worker executable and match an
 * executable's headers to a target os and arch. Each data-driven slot pairs an input with the
 * exact error text expected from a testkit failure helper, where an empty string means no failure.
 * Executables come from the testkit's ELF and PE builders, and single header fields are then
 * overwritten to reach each rejection.
 */
#include "packages/aotfiles.h"
#include "packages/packageerror.h"

#include "packagetestkit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::packages;

namespace {

// Keeps the kit's ELF bytes up to its own descriptor start marker and replaces everything from
// there on with `framed`, so each row controls every marker in the file.
QByteArray withDescriptor(const QByteArray &framed)
{
    QByteArray elf = testkit::elfWorker({{"a", 1}});
    const qsizetype start = elf.indexOf("ORVANEL_AOT_DESCRIPTOR_V1");
    return elf.left(start) + framed;
}

// Writes the value little-endian, the byte order of the ELF x86-64 and PE fields patched below.
void put16(QByteArray &bytes, int offset, quint16 value)
{
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}

} // namespace

class tst_AotFiles : public QObject
{
    Q_OBJECT

private slots:
    void relativePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << "payload/linux/worker" << "";
        QTest::newRow("240 characters") << QString(240, u'a') << "";
        // 240 characters is the longest accepted path.
        QTest::newRow("241 characters") << QString(241, u'a') << "invalid_argument: Invalid AOT relative path";
        QTest::newRow("empty") << "" << "invalid_argument: Invalid AOT relative path";
        QTest::newRow("leading slash") << "/worker" << "invalid_argument: Invalid AOT relative path";
        QTest::newRow("backslash") << "a\\b" << "invalid_argument: Invalid AOT relative path";
        QTest::newRow("colon") << "a:b" << "invalid_argument: Invalid AOT relative path";
        QTest::newRow("space") << "a b" << "invalid_argument: Invalid AOT relative path";
        // These rows pass the character check but fail the per-component check, which rejects
        // empty, "." and ".." components.
        QTest::newRow("doubled slash") << "a//b" << "invalid_argument: Invalid AOT path component";
        QTest::newRow("dot component") << "a/./b" << "invalid_argument: Invalid AOT path component";
        QTest::newRow("parent component") << "a/../b" << "invalid_argument: Invalid AOT path component";
        QTest::newRow("trailing slash") << "a/" << "invalid_argument: Invalid AOT path component";
    }

    void relativePaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        // failureWithKind prefixes the exception kind; on success the returned path must equal the
        // input.
        QCOMPARE(testkit::failureWithKind([&] { QCOMPARE(requireAotRelativePath(path), path); }), message);
    }

    void resolutionRefusesLinks()
    {
        QTemporaryDir root;
        QVERIFY(testkit::writeFile(root.filePath("elsewhere/worker"), "x"));
        QVERIFY(QDir().mkpath(root.filePath("addon")));
        // A directory component that is a symlink is refused.
        QVERIFY(QFile::link(root.filePath("elsewhere"), root.filePath("addon/payload")));
        QCOMPARE(testkit::failureOf([&] { resolveAotAddonPath(root.filePath("addon"), "payload/worker"); }),
                 "AOT addon contains a redirected path");
        // A final component that links to a file is refused as well.
        QVERIFY(QFile::link(root.filePath("elsewhere/worker"), root.filePath("addon/direct")));
        QCOMPARE(testkit::failureOf([&] { resolveAotAddonPath(root.filePath("addon"), "direct"); }),
                 "AOT addon contains a redirected path");
        // A path that does not exist yet resolves without error to the joined path.
        QCOMPARE(resolveAotAddonPath(root.filePath("addon"), "missing/worker"), root.filePath("addon/missing/worker"));
        // Traversal fails with a package-path message rather than the link message.
        QCOMPARE(testkit::failureOf([&] { resolveAotAddonPath(root.path(), "a/../b"); }), "Invalid package path: a/../b");
    }

    void boundedReads_data()
    {
        QTest::addColumn<int>("size"); // -1: no file
        QTest::addColumn<QString>("message");
        // The 100-byte limit is inclusive; an empty or absent file fails with the same message.
        QTest::newRow("exactly the limit") << 100 << "";
        QTest::newRow("one byte over") << 101 << "AOT addon file is missing or exceeds its size limit";
        QTest::newRow("empty") << 0 << "AOT addon file is missing or exceeds its size limit";
        QTest::newRow("missing") << -1 << "AOT addon file is missing or exceeds its size limit";
    }

    void boundedReads()
    {
        QFETCH(int, size);
        QFETCH(QString, message);
        QTemporaryDir root;
        const QString path = root.filePath("file");
        if (size >= 0)
            QVERIFY(testkit::writeFile(path, QByteArray(size, 'r')));
        QCOMPARE(testkit::failureOf([&] { QCOMPARE(readAotAddonFile(path, 100).size(), size); }), message);
    }

    void compiledDescriptors_data()
    {
        QTest::addColumn<QByteArray>("executable");
        QTest::addColumn<QString>("message");
        // A 26-byte start marker and a 27-byte end marker frame the JSON text.
        const QByteArray start = "ORVANEL_AOT_DESCRIPTOR_V1\n";
        const QByteArray end = "\nORVANEL_AOT_DESCRIPTOR_END";
        QTest::newRow("framed object") << withDescriptor(start + R"({"a":1})" + end) << "";
        QTest::newRow("two start markers") << withDescriptor(start + "{}" + end + start + "{}" + end)
                                           << "AOT executable has no unique compiled descriptor";
        QTest::newRow("end before start") << withDescriptor(end + start + "{}") << "AOT executable has no unique compiled descriptor";
        QTest::newRow("no marker") << QByteArray(100, 'x') << "AOT executable has no unique compiled descriptor";
        // 26 + 2 + 16384 = 16412 bytes come before the end marker, past the limit.
        QTest::newRow("span over 16384") << withDescriptor(start + "{}" + QByteArray(16384, ' ') + end)
                                         << "AOT executable has no unique compiled descriptor";
        // 26 + 2 + 16356 = 16384 bytes come before the end marker, exactly at the limit.
        QTest::newRow("span of 16384") << withDescriptor(start + "{}" + QByteArray(16384 - 28, ' ') + end) << "ok-object";
        // The framed text must parse as a JSON object.
        QTest::newRow("array") << withDescriptor(start + "[]" + end) << "Invalid compiled AOT descriptor";
        QTest::newRow("malformed") << withDescriptor(start + "{" + end) << "Invalid compiled AOT descriptor";
    }

    void compiledDescriptors()
    {
        QFETCH(QByteArray, executable);
        QFETCH(QString, message);
        QJsonObject descriptor;
        const QString failure = testkit::failureOf([&] { descriptor = readCompiledAotDescriptor(executable); });
        // The ok-object sentinel expects success without comparing the descriptor, which here is
        // an empty object.
        if (message == "ok-object")
            QCOMPARE(failure, QString());
        else
            QCOMPARE(failure, message);
        if (message.isEmpty())
            QCOMPARE(descriptor, QJsonObject({{"a", 1}}));
    }

    void executablePlatforms_data()
    {
        QTest::addColumn<QByteArray>("executable");
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("arch");
        QTest::addColumn<QString>("message");
        const QJsonObject d{{"x", 1}};
        const QByteArray elf = testkit::elfWorker(d);
        const QByteArray pe = testkit::peWorker(d);
        QTest::newRow("ELF executable") << elf << "linux" << "x86_64" << "";
        // Position-independent ELF executables are accepted; relocatable objects are not.
        QTest::newRow("ELF position independent") << testkit::elfWorker(d, 3) << "linux" << "x86_64" << "";
        QTest::newRow("ELF relocatable") << testkit::elfWorker(d, 1) << "linux" << "x86_64"
                                         << "AOT payload is not a Linux x86-64 ELF executable";
        QByteArray elf32 = elf;
        // Byte 4 is EI_CLASS, and 1 marks a 32-bit ELF.
        elf32[4] = 1;
        QTest::newRow("ELF 32-bit") << elf32 << "linux" << "x86_64" << "AOT payload is not a Linux x86-64 ELF executable";
        QByteArray arm = elf;
        // Offset 18 is e_machine, and 183 is AArch64.
        put16(arm, 18, 183);
        QTest::newRow("ELF for ARM64") << arm << "linux" << "x86_64" << "AOT payload is not a Linux x86-64 ELF executable";
        QTest::newRow("PE for linux") << pe << "linux" << "x86_64" << "AOT payload is not a Linux x86-64 ELF executable";
        QTest::newRow("PE executable") << pe << "windows" << "x86_64" << "";
        // 63 bytes is one short of the 64-byte DOS header, whose bytes 60..63 hold the PE header
        // offset.
        QTest::newRow("63 bytes for windows") << pe.left(63) << "windows" << "x86_64" << "AOT payload is not a Windows PE executable";
        QTest::newRow("ELF for windows") << elf << "windows" << "x86_64" << "AOT payload is not a Windows PE executable";
        // Characteristics 0x2022 adds the DLL flag 0x2000 to the executable-image and
        // large-address bits.
        QTest::newRow("PE dynamic library") << testkit::peWorker(d, 0x2022) << "windows" << "x86_64"
                                            << "AOT payload is not a Windows x86-64 executable";
        // Optional-header magic 0x10B marks PE32 rather than PE32+.
        QTest::newRow("PE 32-bit") << testkit::peWorker(d, 0x0022, 0x10B) << "windows" << "x86_64"
                                   << "AOT payload is not a Windows x86-64 executable";
        QByteArray armPe = pe;
        // Offset 68 is patched as the COFF machine field; 0xAA64 is ARM64.
        put16(armPe, 68, 0xAA64);
        QTest::newRow("PE for ARM64") << armPe << "windows" << "x86_64" << "AOT payload is not a Windows x86-64 executable";
        QByteArray shortHeader = pe;
        // A PE header offset of 32 points inside the DOS header itself.
        shortHeader[60] = 32;
        QTest::newRow("PE header offset below 64") << shortHeader << "windows" << "x86_64"
                                                   << "AOT payload is not a Windows x86-64 executable";
        QByteArray beyond = pe;
        beyond[61] = char(0x7F); // header offset far past the end of the file
        QTest::newRow("PE header past the end") << beyond << "windows" << "x86_64"
                                                << "AOT payload is not a Windows x86-64 executable";
        // With an unsupported arch the bytes are not needed for the expected error, so an empty
        // array suffices.
        QTest::newRow("other architecture first") << QByteArray() << "plan9" << "arm64" << "Unsupported AOT executable architecture";
        // A supported arch with an unknown os fails on the platform.
        QTest::newRow("other platform") << elf << "macos" << "x86_64" << "Unsupported AOT executable platform";
    }

    void executablePlatforms()
    {
        QFETCH(QByteArray, executable);
        QFETCH(QString, os);
        QFETCH(QString, arch);
        QFETCH(QString, message);
        QCOMPARE(testkit::failureOf([&] { checkAotExecutablePlatform(executable, os, arch); }), message);
    }
};

QTEST_GUILESS_MAIN(tst_AotFiles)
#include "tst_aotfiles.moc"
