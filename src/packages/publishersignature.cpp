/*
 * Verifies RSA-PSS publisher signatures against a pinned key table with OpenSSL and returns the
 * signing key's feed id for a valid signature. trustedPublisherKeys loads the table from a
 * compiled-in Qt resource. verifyPublisherSignature checks the document's size and shape, finds
 * the key by id, checks the pinned modulus and exponent, requires canonical base64, builds an EVP
 * key and verifies a SHA-256 digest of the payload. Deleters tied to unique_ptr release the
 * OpenSSL objects when require throws. signaturePathFor names a signature file after the hash of
 * the signed bytes.
 */
#include "publishersignature.h"

#include "packageerror.h"
#include "sha256.h"
#include "validation.h"

#include <QFile>
#include <QJsonDocument>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>

// The key resource lives in a static library; naming its initialiser keeps the linker from
// dropping it and registers it before the first read.
static void registerUpdateResources()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, which is why this wrapper sits at file
    // scope.
    Q_INIT_RESOURCE(orvanel_updates);
}

namespace orvanel::feed {

using packages::Error;
using packages::require;

namespace {

// The 16 KiB cap is checked before any parsing.
constexpr qsizetype kMaxSignatureDocument = 16384;

struct PkeyContextFree { void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); } };
struct PkeyFree { void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); } };
struct BignumFree { void operator()(BIGNUM *n) const { BN_free(n); } };
struct ParamBuildFree { void operator()(OSSL_PARAM_BLD *b) const { OSSL_PARAM_BLD_free(b); } };
struct ParamFree { void operator()(OSSL_PARAM *p) const { OSSL_PARAM_free(p); } };
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;

// "n" is lower-case hex, top bit set, whole bytes, 3072 to 8192 bits; "e" is exactly "010001".
bool isPinnedModulus(const QString &modulus)
{
    // Hex takes two digits per byte, so 768 to 2048 digits means 384 to 1024 bytes, or 3072 to
    // 8192 bits; an odd count would leave half a byte.
    if (modulus.size() < 768 || modulus.size() > 2048 || modulus.size() % 2 != 0)
        return false;
    const QChar first = modulus.front();
    // A first digit from 8 to f sets the top bit, so the key is exactly as long as its digit count
    // says.
    if (!((first >= u'8' && first <= u'9') || (first >= u'a' && first <= u'f')))
        return false;
    // Uppercase digits are rejected, so each pinned key has a single spelling.
    return packages::isLowerHex(modulus, modulus.size());
}

Pkey importPublicKey(const QByteArray &modulus, const QByteArray &exponent)
{
    // BN_bin2bn reads big-endian bytes. A null result is caught by the check below.
    Bignum n(BN_bin2bn(reinterpret_cast<const unsigned char *>(modulus.constData()), int(modulus.size()), nullptr));
    Bignum e(BN_bin2bn(reinterpret_cast<const unsigned char *>(exponent.constData()), int(exponent.size()), nullptr));
    std::unique_ptr<OSSL_PARAM_BLD, ParamBuildFree> builder(OSSL_PARAM_BLD_new());
    require(n && e && builder, QStringLiteral("Cannot initialize RSA verification"));
    require(OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) == 1
                && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) == 1,
            QStringLiteral("Cannot import RSA publisher key"));
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(builder.get()));
    // The key is built from parameters as a public key only, in the default library context.
    PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    require(params && context && EVP_PKEY_fromdata_init(context.get()) == 1,
            QStringLiteral("Cannot initialize RSA verification"));
    EVP_PKEY *key = nullptr;
    require(EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) == 1 && key,
            QStringLiteral("Cannot import RSA publisher key"));
    // Ownership of key passes to the returned Pkey.
    return Pkey(key);
}

} // namespace

QJsonObject trustedPublisherKeys()
{
    registerUpdateResources();
    QFile resource(QStringLiteral(":/updates/trusted-keys.json"));
    // A missing or unreadable resource throws. Content that is not a JSON object gives an empty
    // table, which then knows no key.
    require(resource.open(QIODevice::ReadOnly), QStringLiteral("Cannot read publisher keys"));
    return QJsonDocument::fromJson(resource.readAll()).object();
}

QString verifyPublisherSignature(const QByteArray &payload, const QByteArray &signatureDocument,
                                 const QJsonObject &keys)
{
    require(signatureDocument.size() <= kMaxSignatureDocument, QStringLiteral("Publisher signature exceeds size limit"));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(signatureDocument, &parseError);
    const QJsonObject signature = document.object();
    // Exactly three members are allowed, so an extra field fails here; a missing keyId or
    // signature fails at the later checks.
    require(parseError.error == QJsonParseError::NoError && document.isObject() && signature.size() == 3
                && signature.value(QLatin1String("algorithm")) == QJsonValue(QStringLiteral("RSA-PSS-SHA256")),
            QStringLiteral("Invalid publisher signature"));

    const QJsonObject entry = keys.value(signature.value(QLatin1String("keyId")).toString()).toObject();
    // A key id absent from the table, or mapped to anything but a non-empty object, is reported as
    // unknown.
    require(!entry.isEmpty(), QStringLiteral("Unknown publisher signing key"));

    const QString modulusHex = entry.value(QLatin1String("n")).toString();
    require(isPinnedModulus(modulusHex) && entry.value(QLatin1String("e")) == QJsonValue(QStringLiteral("010001")),
            QStringLiteral("Invalid pinned RSA public key"));
    const QByteArray modulus = QByteArray::fromHex(modulusHex.toLatin1());
    // These are the three bytes for the only "e" hex text accepted above.
    const QByteArray exponent("\x01\x00\x01", 3);

    // Only the canonical encoding is accepted: strict alphabet, padding kept, exactly one modulus long.
    const QByteArray encoded = signature.value(QLatin1String("signature")).toString().toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding and comparing rejects non-canonical forms such as missing padding. The decoded
    // length must equal the modulus length, e.g. 384 bytes for a 3072-bit key.
    require(decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && decoded.decoded.size() == modulus.size()
                && decoded.decoded.toBase64() == encoded,
            QStringLiteral("Invalid RSA signature encoding"));

    const Pkey key = importPublicKey(modulus, exponent);
    // The payload is hashed here and its digest is verified directly, so the signer must have
    // signed a SHA-256 digest of the same bytes.
    const QByteArray digest = QByteArray::fromHex(packages::Sha256::hex(payload));

    PkeyContext verify(EVP_PKEY_CTX_new(key.get(), nullptr));
    require(verify && EVP_PKEY_verify_init(verify.get()) == 1
                && EVP_PKEY_CTX_set_rsa_padding(verify.get(), RSA_PKCS1_PSS_PADDING) == 1
                && EVP_PKEY_CTX_set_signature_md(verify.get(), EVP_sha256()) == 1
                && EVP_PKEY_CTX_set_rsa_mgf1_md(verify.get(), EVP_sha256()) == 1
                && EVP_PKEY_CTX_set_rsa_pss_saltlen(verify.get(), 32) == 1,
            QStringLiteral("Cannot initialize RSA verification"));
    const int verified = EVP_PKEY_verify(verify.get(), reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
                                         size_t(decoded.decoded.size()),
                                         reinterpret_cast<const unsigned char *>(digest.constData()), size_t(digest.size()));
    // Only 1 means verified; 0 and negative error codes both fail.
    require(verified == 1, QStringLiteral("Publisher signature verification failed"));

    // The feed id is returned only after verification and must itself pass the package-id rules,
    // so a malformed table entry throws instead of naming a feed.
    return packages::requirePackageId(entry.value(QLatin1String("feedId")).toString());
}

QString signaturePathFor(const QByteArray &signedBytes)
{
    // The file is named by content hash, e.g. "signatures/" plus 64 hex digits plus ".json", so
    // equal bytes share one path.
    return QStringLiteral("signatures/") + QString::fromLatin1(packages::Sha256::hex(signedBytes)) + QStringLiteral(".json");
}

} // namespace orvanel::feed
