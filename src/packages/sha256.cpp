/*
 * Holds one OpenSSL SHA-256 context per object, fed by add() and finalized by hexResult(); the
 * static helpers hash a whole buffer or stream a device through one object.
 */
#include "sha256.h"

#include <QIODevice>

#include <openssl/evp.h>

#include <new>

namespace orvanel::packages {

void Sha256::Deleter::operator()(evp_md_ctx_st *context) const
{
    EVP_MD_CTX_free(context);
}

Sha256::Sha256()
    : m_context(EVP_MD_CTX_new())
{
    // A missing context or failed init is reported as an allocation failure, so no object exists
    // with an unusable context.
    if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::add(const char *data, qsizetype size)
{
    // Zero or negative sizes are ignored, so an empty buffer adds nothing.
    if (size > 0)
        EVP_DigestUpdate(m_context.get(), data, size_t(size));
}

QByteArray Sha256::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context.get(), digest, &length);
    // SHA-256 yields 32 bytes, which toHex turns into 64 lower-case characters.
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

QByteArray Sha256::hex(const QByteArray &data)
{
    Sha256 hash;
    hash.add(data);
    return hash.hexResult();
}

QByteArray Sha256::hexOfDevice(QIODevice &device, const std::function<void()> &beforeRead,
                               const std::function<void(qint64)> &afterRead)
{
    constexpr qint64 kBlock = 1048576;
    Sha256 hash;
    QByteArray buffer(kBlock, Qt::Uninitialized);
    qint64 hashed = 0;
    while (!device.atEnd()) {
        if (beforeRead)
            beforeRead();
        const qint64 read = device.read(buffer.data(), buffer.size());
        // Any read yielding nothing before atEnd gives an empty digest, which never equals a
        // 64-character one.
        if (read <= 0)
            return {};
        hash.add(buffer.constData(), read);
        hashed += read;
        if (afterRead)
            afterRead(hashed);
    }
    return hash.hexResult();
}

} // namespace orvanel::packages
