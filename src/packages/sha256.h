#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

class QIODevice;

struct evp_md_ctx_st;

namespace orvanel::packages {

// Incremental SHA-256 on OpenSSL (hardware-accelerated where the CPU offers it). Package digests
// travel as 64 lower-case hexadecimal characters, which hexResult() gives.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, qsizetype size);
    void add(const QByteArray &data) { add(data.constData(), data.size()); }
    QByteArray hexResult();

    static QByteArray hex(const QByteArray &data);

    // Hashes a device from its position to its end in 1 MiB reads. beforeRead runs before every
    // read (a cancellation check throws from there); afterRead gets the count hashed so far. Returns
    // an empty digest when a read yields nothing before the end.
    static QByteArray hexOfDevice(QIODevice &device, const std::function<void()> &beforeRead,
                                  const std::function<void(qint64)> &afterRead = {});

private:
    struct Deleter { void operator()(evp_md_ctx_st *context) const; };
    std::unique_ptr<evp_md_ctx_st, Deleter> m_context;
};

} // namespace orvanel::packages
