/*
 * Tests the package code's signature checks on core and AOT add-on manifests, and the digest check
 * of a downloaded core file. One 3072-bit signer is generated in initTestCase and held in
 * m_signer. Every later test and keys() dereference it, so nothing may run before initTestCase.
 * Each verifier is first shown to accept a feed-key signature and to return that key's id. Each
 * fault in a shared table must then make it throw the kind's one fixed message.
 * testkit::failureOfType<Error> turns every outcome into a string, where an empty string means the
 * call did not throw.
 */
#include "packages/manifestsignature.h"
#include "packages/packageerror.h"

#include "packagetestkit.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::packages;

namespace {

// Every refusal of one kind must produce exactly this text, so a row only proves that the verifier
// refused, not which check refused it.
const QString kCoreMessage = QStringLiteral("Core package signature is invalid or uses an untrusted signing key");
const QString kAddonMessage = QStringLiteral("AOT addon signature is invalid or uses an untrusted signing key");

} // namespace

class tst_ManifestSignature : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // Empty until initTestCase runs; keys() and every test dereference it without a check.
    std::optional<testkit::TestSigner> m_signer;
    // These compact bytes are what gets signed. Any change to them after signing, even
    // re-indenting the same JSON, has to be refused.
    const QByteArray m_manifest = testkit::compact(testkit::coreManifest(testkit::coreFiles()));

    // Builds a fresh trusted-key table on each call. "test-app" is bound to the "orvanel.app"
    // entry, which both verifiers refuse. The 129-character id and "test-feed\n" are real entries
    // of the table. Their refusals therefore come from the key id being refused, not from a failed
    // lookup.
    QJsonObject keys() const
    {
        return QJsonObject{{"test-feed", m_signer->keyEntry("orvanel")}, {"test-app", m_signer->keyEntry("orvanel.app")},
                           {QString(129, u'k'), m_signer->keyEntry("orvanel")},
                           {QStringLiteral("test-feed\n"), m_signer->keyEntry("orvanel")}};
    }

private slots:
    void initTestCase()
    {
        // The key material is written under the temporary work folder. A null result stops the
        // test case here, before any test dereferences it.
        m_signer = testkit::TestSigner::generate(m_work.path(), 3072, "manifest");
        QVERIFY(m_signer);
    }

    void signedTextsNameThePackageKind()
    {
        // Each kind's signed text is its own header line, ending in a line break, followed by the
        // manifest bytes unchanged. A signature over one kind's text therefore cannot verify as
        // the other kind, which the other-kind row relies on.
        QCOMPARE(coreSignedText("{}"), QByteArray("orvanel-core-manifest-v1\n{}"));
        QCOMPARE(aotAddonSignedText("{}"), QByteArray("orvanel-aot-addon-manifest-v1\n{}"));
    }

    void validSignaturesReturnTheirKeyId()
    {
        // Both kinds accept the same "test-feed" key and return that id on success.
        QCOMPARE(verifyCoreSignature(m_manifest, m_signer->signatureDocument("test-feed", coreSignedText(m_manifest)), keys()),
                 "test-feed");
        QCOMPARE(verifyAotAddonSignature(m_manifest, m_signer->signatureDocument("test-feed", aotAddonSignedText(m_manifest)),
                                         keys()),
                 "test-feed");
    }

    // Each fault row is added twice, once per verifier, and its name is prefixed "core: " or
    // "add-on: ".
    void refusals_data()
    {
        QTest::addColumn<bool>("core");
        QTest::addColumn<QString>("fault");
        for (const bool core : {true, false}) {
            const char *kind = core ? "core: " : "add-on: ";
            QTest::addRow("%sapplication key", kind) << core << "app-key";
            QTest::addRow("%ssigned for the other kind", kind) << core << "other-kind";
            QTest::addRow("%sre-serialised manifest", kind) << core << "reserialised";
            QTest::addRow("%sone flipped manifest bit", kind) << core << "bit-flip";
            QTest::addRow("%sfourth member", kind) << core << "fourth-member";
            QTest::addRow("%sother algorithm", kind) << core << "algorithm";
            QTest::addRow("%skey id of 129 characters", kind) << core << "long-key-id";
            QTest::addRow("%skey id with a trailing line break", kind) << core << "line-break-key-id";
            QTest::addRow("%sBase64 with line breaks", kind) << core << "line-breaks";
            QTest::addRow("%snot JSON", kind) << core << "not-json";
            QTest::addRow("%sunknown key", kind) << core << "unknown-key";
        }
    }

    void refusals()
    {
        QFETCH(bool, core);
        QFETCH(QString, fault);
        // The signed text matches the verifier under test, so an unaltered row would pass. Each
        // fault then changes exactly one thing.
        const QByteArray signedText = core ? coreSignedText(m_manifest) : aotAddonSignedText(m_manifest);
        QByteArray manifest = m_manifest;
        QJsonObject document = QJsonDocument::fromJson(m_signer->signatureDocument("test-feed", signedText)).object();
        // Some faults re-sign with another key id, another key or the other kind's text. Others
        // change the manifest after signing, by re-indenting it or by XOR-ing byte 10 with 0x20,
        // which flips one bit (0x61 becomes 0x41). The rest edit the document: an extra "comment"
        // member, another algorithm, a line break inserted after 76 Base64 characters, or an id
        // missing from the table.
        if (fault == "app-key")
            document = QJsonDocument::fromJson(m_signer->signatureDocument("test-app", signedText)).object();
        else if (fault == "other-kind")
            document = QJsonDocument::fromJson(m_signer->signatureDocument(
                "test-feed", core ? aotAddonSignedText(m_manifest) : coreSignedText(m_manifest))).object();
        else if (fault == "reserialised")
            manifest = QJsonDocument::fromJson(m_manifest).toJson(QJsonDocument::Indented);
        else if (fault == "bit-flip")
            manifest[10] = char(manifest[10] ^ 0x20);
        else if (fault == "fourth-member")
            document.insert("comment", "x");
        else if (fault == "algorithm")
            document["algorithm"] = "RSA-PSS-SHA512";
        else if (fault == "long-key-id")
            document = QJsonDocument::fromJson(m_signer->signatureDocument(QString(129, u'k'), signedText)).object();
        else if (fault == "line-break-key-id")
            document = QJsonDocument::fromJson(m_signer->signatureDocument(QStringLiteral("test-feed\n"), signedText)).object();
        else if (fault == "line-breaks")
            document["signature"] = document["signature"].toString().insert(76, "\n");
        else if (fault == "unknown-key")
            document["keyId"] = "someone-else";
        // The not-json row throws away the document and hands the verifier bytes that are not
        // valid JSON.
        const QByteArray bytes = fault == "not-json" ? QByteArray("{not json") : testkit::compact(document);
        // The verifier's return value is ignored; only the message of a thrown Error is compared.
        QCOMPARE(testkit::failureOfType<Error>([&] {
                     if (core)
                         verifyCoreSignature(manifest, bytes, keys());
                     else
                         verifyAotAddonSignature(manifest, bytes, keys());
                 }),
                 core ? kCoreMessage : kAddonMessage);
    }

    void downloadedCoreMatchesItsRelease_data()
    {
        // The record's sha256 is either the real digest, its upper-case form, absent, or given
        // literally.
        QTest::addColumn<QString>("recordDigest"); // "@" stands for the file's real digest
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("message");
        QTest::newRow("authenticated digest") << "@" << false << "";
        // The upper-case form of the correct digest is refused, so the comparison is exact text
        // and not case-insensitive hex.
        QTest::newRow("digest in upper case") << "@upper" << false << "Downloaded core changed after authentication";
        QTest::newRow("no digest") << "" << false << "Downloaded core changed after authentication";
        // Sixty-four zeros have the length of a SHA-256 hex digest but do not match the content.
        QTest::newRow("other digest") << QString(64, u'0') << false << "Downloaded core changed after authentication";
        // The digest here is correct, so cancellation is shown to win even over a record that
        // would match.
        QTest::newRow("stop requested") << "@" << true << "Operation cancelled";
    }

    void downloadedCoreMatchesItsRelease()
    {
        QFETCH(QString, recordDigest);
        QFETCH(bool, stop);
        QFETCH(QString, message);
        // The content is 3 × 1048576 + 17 = 3,145,745 bytes, so it is not a whole number of
        // mebibytes.
        const QByteArray content = QByteArray(3 * 1048576 + 17, 'c');
        const QString path = m_work.filePath("download.ocore");
        QVERIFY(testkit::writeFile(path, content));
        const QString real = QString::fromLatin1(testkit::sha256Hex(content));
        QVariantMap record;
        if (recordDigest == "@")
            record.insert("sha256", real);
        else if (recordDigest == "@upper")
            record.insert("sha256", real.toUpper());
        else if (!recordDigest.isEmpty())
            record.insert("sha256", recordDigest);
        // For the stop row, a stop is requested before the call, so the token is already stopped
        // on entry.
        std::stop_source source;
        if (stop)
            source.request_stop();
        // An empty expected message means the file must be accepted.
        QCOMPARE(testkit::failureOfType<Error>([&] { verifyDownloadedCore(path, record, source.get_token()); }), message);
        // A path that does not exist fails with its own message on every row, whatever the record
        // holds and with an empty token.
        QCOMPARE(testkit::failureOfType<Error>([&] { verifyDownloadedCore(m_work.filePath("missing"), record, {}); }),
                 "Cannot inspect the downloaded core");
    }
};

// The .moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_ManifestSignature)
#include "tst_manifestsignature.moc"
