#pragma once

#include <QByteArray>

#include <memory>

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

private:
    struct Deleter { void operator()(evp_md_ctx_st *context) const; };
    std::unique_ptr<evp_md_ctx_st, Deleter> m_context;
};

} // namespace orvanel::packages
