/*
 * Tests feed::verifyPublisherSignature, which takes payload bytes, a JSON signature document
 * naming a keyId, an algorithm and a base64 signature, and a key set mapping key ids to n, e and
 * feedId entries, and returns the signing key's feedId or throws packages::Error. The 3072-bit and
 * 4096-bit test signers are generated once in initTestCase, while an 8192-bit key is generated by
 * openssl in the background and awaited only by the last case. refusals starts from a valid
 * document and key set and changes one thing per row. Other cases cover the compiled pinned keys,
 * the 16384-byte size limit and signaturePathFor.
 */
#include "packages/publishersignature.h"
#include "packages/packageerror.h"

#include "packagetestkit.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace orvanel;

namespace {

// Compact form keeps the byte count small and predictable, which the size-limit case pads from.
QByteArray document(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class tst_PublisherSignature : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    // optional because generate can fail; initTestCase checks both, and every later case
    // dereferences them.
    std::optional<testkit::TestSigner> m_publisher;
    std::optional<testkit::TestSigner> m_large;
    QProcess m_slowKey; // the 8192-bit key takes long to generate; it runs beside the other cases
    // The exact bytes signed, trailing newline included; the "payload" row changes only one space,
    // so verification is over these raw bytes, not over parsed JSON.
    const QByteArray m_payload = QByteArrayLiteral("{\"feedId\":\"orvanel\",\"releases\":[]}\n");

    QJsonObject keys() const
    {
        // All three entries share one key and differ only in feedId, so a document signed as
        // "test-feed" still verifies when its keyId names another entry, as the bad-feed-id row
        // relies on.
        return QJsonObject{{"test-feed", m_publisher->keyEntry("orvanel")},
                           {"test-app", m_publisher->keyEntry("orvanel.app")},
                           {"test-bad-feed", m_publisher->keyEntry("Not An Id")}};
    }

    QJsonObject validDocument(const QString &keyId = QStringLiteral("test-feed")) const
    {
        // Parsed to an object so refusals can edit single members before serializing again.
        return QJsonDocument::fromJson(m_publisher->signatureDocument(keyId, m_payload)).object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_keys.isValid());
        // Started before the other keys are generated so it runs beside them; its exit code is
        // checked in acceptsLargestKeySize.
        m_slowKey.start("openssl", {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:8192", "-out",
                                    m_keys.filePath("slow.test-only.pem")});
        m_publisher = testkit::TestSigner::generate(m_keys.path(), 3072, "publisher");
        m_large = testkit::TestSigner::generate(m_keys.path(), 4096, "large");
        QVERIFY(m_publisher && m_large);
    }

    void compiledKeysArePinnedPublicKeys()
    {
        const QJsonObject pinned = feed::trustedPublisherKeys();
        // QJsonObject keys come back sorted, so this also proves the set holds exactly these two
        // ids.
        QCOMPARE(pinned.keys(), QStringList({"orvanel-app-2026-01", "orvanel-feed-2026-01"}));
        QCOMPARE(pinned.value("orvanel-feed-2026-01")["feedId"].toString(), "orvanel");
        QCOMPARE(pinned.value("orvanel-app-2026-01")["feedId"].toString(), "orvanel.app");
        for (const QJsonValue entry : pinned) {
            QCOMPARE(entry["e"].toString(), "010001");
            // 1024 hex digits are 512 bytes, that is 4096 bits.
            QCOMPARE(entry["n"].toString().size(), 1024); // 4096-bit keys
            QCOMPARE(entry.toObject().keys(), QStringList({"e", "feedId", "n"}));
        }
        // Nothing signs for them in a test: a foreign signature is refused by the pinned set.
        const QByteArray foreign = m_large->signatureDocument("orvanel-feed-2026-01", m_payload);
        // The document names a pinned key id but is signed with another modulus, so the refusal
        // comes from verification and not from an unknown key.
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { feed::verifyPublisherSignature(m_payload, foreign, pinned); }),
                 "Publisher signature verification failed");
    }

    void returnsFeedIdOfSigningKey_data()
    {
        QTest::addColumn<QString>("keyId");
        QTest::addColumn<QString>("feedId");
        QTest::newRow("feed key") << "test-feed" << "orvanel";
        // The application key's feedId is returned as is; telling feed keys from application keys
        // is left to the caller.
        QTest::newRow("application key: the caller decides") << "test-app" << "orvanel.app";
    }

    void returnsFeedIdOfSigningKey()
    {
        QFETCH(QString, keyId);
        QFETCH(QString, feedId);
        QCOMPARE(feed::verifyPublisherSignature(m_payload, document(validDocument(keyId)), keys()), feedId);
    }

    void acceptsKeysOfEverySupportedSize()
    {
        const QJsonObject set{{"k4096", m_large->keyEntry("orvanel")}};
        QCOMPARE(feed::verifyPublisherSignature(m_payload, m_large->signatureDocument("k4096", m_payload), set), "orvanel");
    }

    void documentOfExactlyTheSizeLimitIsParsed()
    {
        QByteArray padded = document(validDocument());
        // Pads with spaces to exactly the limit, for example 15784 spaces after a 600-byte
        // document; the padded document is still accepted, and one more byte is refused.
        padded.append(QByteArray(16384 - padded.size(), ' '));
        QCOMPARE(padded.size(), 16384);
        QCOMPARE(feed::verifyPublisherSignature(m_payload, padded, keys()), "orvanel");
        padded.append(' ');
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { feed::verifyPublisherSignature(m_payload, padded, keys()); }),
                 "Publisher signature exceeds size limit");
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << "not-json" << "Invalid publisher signature";
        QTest::newRow("JSON array") << "array" << "Invalid publisher signature";
        QTest::newRow("fourth member feedId") << "extra-member" << "Invalid publisher signature";
        QTest::newRow("two members") << "missing-member" << "Invalid publisher signature";
        QTest::newRow("other algorithm") << "algorithm" << "Invalid publisher signature";
        QTest::newRow("numeric key id") << "numeric-key" << "Unknown publisher signing key";
        QTest::newRow("unknown key id") << "unknown-key" << "Unknown publisher signing key";
        // fromJson of invalid text yields an empty object, and the entry is not written back for
        // this row, so the set stays empty.
        QTest::newRow("empty key set") << "empty-set" << "Unknown publisher signing key";
        QTest::newRow("modulus in upper case") << "upper-modulus" << "Invalid pinned RSA public key";
        // A 3072-bit modulus has 768 hex digits; with 2048 digits accepted for 8192 bits, 767 and
        // 2050 fall outside the accepted range.
        QTest::newRow("modulus of 767 digits") << "short-modulus" << "Invalid pinned RSA public key";
        QTest::newRow("modulus of 2050 digits") << "long-modulus" << "Invalid pinned RSA public key";
        QTest::newRow("odd digit count") << "odd-modulus" << "Invalid pinned RSA public key";
        // A leading "7" is 0111 in binary, so the modulus loses its top bit and is shorter than
        // its digit count claims.
        QTest::newRow("top bit clear") << "low-modulus" << "Invalid pinned RSA public key";
        QTest::newRow("exponent as number") << "numeric-exponent" << "Invalid pinned RSA public key";
        // Only "010001" is accepted in any case shown here.
        QTest::newRow("exponent 3") << "exponent-3" << "Invalid pinned RSA public key";
        QTest::newRow("padding dropped") << "unpadded" << "Invalid RSA signature encoding";
        QTest::newRow("line break") << "line-break" << "Invalid RSA signature encoding";
        // Dropping the first byte leaves 383 of 384 bytes: the signature must be exactly the
        // modulus length.
        QTest::newRow("leading zero byte dropped") << "short-signature" << "Invalid RSA signature encoding";
        QTest::newRow("non-alphabet character") << "bad-alphabet" << "Invalid RSA signature encoding";
        QTest::newRow("payload with other white space") << "payload" << "Publisher signature verification failed";
        QTest::newRow("one flipped signature bit") << "flipped" << "Publisher signature verification failed";
        QTest::newRow("salt of 20 bytes") << "salt-20" << "Publisher signature verification failed";
        QTest::newRow("salt of 64 bytes") << "salt-64" << "Publisher signature verification failed";
        QTest::newRow("no salt") << "salt-0" << "Publisher signature verification failed";
        QTest::newRow("feed id breaks identifier rule") << "bad-feed-id" << "Invalid package identifier: Not An Id";
    }

    void refusals()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QJsonObject set = keys();
        QJsonObject signature = validDocument();
        QByteArray payload = m_payload;
        QByteArray bytes;
        const QByteArray raw = QByteArray::fromBase64(signature["signature"].toString().toLatin1());
        QJsonObject entry = set["test-feed"].toObject();
        const QString modulus = entry["n"].toString();

        if (fault == "not-json") bytes = "signature";
        else if (fault == "array") bytes = "[1,2,3]";
        else if (fault == "extra-member") signature.insert("feedId", "orvanel");
        else if (fault == "missing-member") signature.remove("algorithm");
        else if (fault == "algorithm") signature["algorithm"] = "RSA-PKCS1-SHA256";
        else if (fault == "numeric-key") signature["keyId"] = 7;
        else if (fault == "unknown-key") signature["keyId"] = "nobody";
        else if (fault == "empty-set") set = QJsonDocument::fromJson("not json").object();
        else if (fault == "upper-modulus") entry["n"] = modulus.toUpper();
        else if (fault == "short-modulus") entry["n"] = modulus.left(767);
        else if (fault == "long-modulus") entry["n"] = modulus.repeated(3).left(2050);
        else if (fault == "odd-modulus") entry["n"] = modulus + "0";
        else if (fault == "low-modulus") entry["n"] = "7" + modulus.mid(1);
        else if (fault == "numeric-exponent") entry["e"] = 65537;
        else if (fault == "exponent-3") entry["e"] = "03";
        else if (fault == "unpadded") { // 3072-bit signatures need no padding; 4096-bit ones do
            // A 512-byte signature is not a multiple of three bytes, so its base64 needs "=";
            // using the large key keeps the dropped padding as the only fault.
            entry = m_large->keyEntry("orvanel");
            const QByteArray large = QByteArray::fromBase64(
                QJsonDocument::fromJson(m_large->signatureDocument("test-feed", m_payload)).object()["signature"].toString().toLatin1());
            signature["signature"] = QString::fromLatin1(large.toBase64(QByteArray::OmitTrailingEquals));
        }
        else if (fault == "line-break") signature["signature"] = QString::fromLatin1(raw.toBase64()).insert(64, '\n');
        else if (fault == "short-signature") signature["signature"] = QString::fromLatin1(raw.mid(1).toBase64());
        else if (fault == "bad-alphabet") signature["signature"] = QString::fromLatin1(raw.toBase64()).replace(0, 1, "*");
        else if (fault == "payload") payload = QByteArrayLiteral("{\"feedId\": \"orvanel\",\"releases\":[]}\n");
        else if (fault == "flipped") {
            QByteArray flipped = raw;
            // Flips the lowest bit of byte 100, leaving length and encoding valid.
            flipped[100] = char(flipped[100] ^ 0x01);
            signature["signature"] = QString::fromLatin1(flipped.toBase64());
        } else if (fault.startsWith("salt-")) {
            // Sound signatures of the same payload and key, with a salt of another length.
            const QByteArray salted = m_publisher->sign(m_payload, fault.mid(5).toInt());
            // A PSS signature is as long as the modulus whatever the salt, so only the salt
            // differs from the valid one.
            QCOMPARE(salted.size(), raw.size());
            signature["signature"] = QString::fromLatin1(salted.toBase64());
        } else if (fault == "bad-feed-id") signature["keyId"] = "test-bad-feed";
        // entry is a copy taken from the set, so edits take effect only once written back here.
        if (fault != "empty-set")
            set["test-feed"] = entry;
        // Only the not-JSON and array rows set raw bytes; all others serialize the edited
        // document.
        if (bytes.isEmpty())
            bytes = document(signature);
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { feed::verifyPublisherSignature(payload, bytes, set); }), message);
    }

    void signaturePathIsDigestOfSignedBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("path");
        // The expected path is "signatures/", then 64 lower-case hex digits of the digest, then
        // ".json".
        QTest::newRow("empty") << QByteArray()
                               << "signatures/e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855.json";
        QTest::newRow("abc") << QByteArray("abc")
                             << "signatures/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.json";
    }

    void signaturePathIsDigestOfSignedBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, path);
        QCOMPARE(feed::signaturePathFor(bytes), path);
    }

    // Last, so the 8192-bit key had the other cases' time to finish generating.
    void acceptsLargestKeySize()
    {
        // Waits up to ten minutes for the background key generation.
        QVERIFY(m_slowKey.waitForFinished(600000));
        QCOMPARE(m_slowKey.exitCode(), 0);
        QByteArray modulus;
        QVERIFY(testkit::run("openssl", {"rsa", "-in", m_keys.filePath("slow.test-only.pem"), "-noout", "-modulus"}, {},
                             &modulus));
        // openssl prints "Modulus=" (eight characters) before upper-case hex; the prefix is cut
        // and the digits lowered, since an upper-case modulus is refused. 2048 digits are 8192
        // bits.
        const QString hex = QString::fromLatin1(modulus.trimmed().mid(8)).toLower();
        QCOMPARE(hex.size(), 2048);
        QByteArray raw;
        // openssl signs a file, so the payload is written to a temporary file beside the keys.
        QTemporaryFile payload(m_keys.filePath("p-XXXXXX"));
        QVERIFY(payload.open() && payload.write(m_payload) == m_payload.size() && payload.flush());
        // Signs independently of TestSigner: PSS padding, SHA-256 digest and MGF1, 32-byte salt.
        QVERIFY(testkit::run("openssl", {"dgst", "-sha256", "-sign", m_keys.filePath("slow.test-only.pem"), "-sigopt",
                                         "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:32", "-sigopt",
                                         "rsa_mgf1_md:sha256", payload.fileName()},
                             {}, &raw));
        // The key entry is built by hand from the printed modulus and the usual exponent.
        const QJsonObject set{{"k8192", QJsonObject{{"n", hex}, {"e", "010001"}, {"feedId", "orvanel"}}}};
        const QByteArray signature = document(QJsonObject{
            {"keyId", "k8192"}, {"algorithm", "RSA-PSS-SHA256"}, {"signature", QString::fromLatin1(raw.toBase64())}});
        QCOMPARE(feed::verifyPublisherSignature(m_payload, signature, set), "orvanel");
    }
};

QTEST_GUILESS_MAIN(tst_PublisherSignature)
#include "tst_publishersignature.moc"
