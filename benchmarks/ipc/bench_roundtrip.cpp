// Request/reply round trips between two processes over a real local socket:
//   BM_RawPingPong     the floor: blocking writes and reads of the same sizes, no codec
//   BM_FramedPingPong  the frame codec on both ends over the same blocking socket
//   BM_ServiceCall     the real stack: ServiceClient and the mock core's service context
// The peer of the first two is this program, started again with "--peer".

#include "frame.h"
#include "serviceclient.h"
#include "serviceenvironment.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orvanel;

namespace {

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw std::runtime_error("write failed");
        data += written;
        size -= size_t(written);
    }
}

void readExactly(int fd, char *data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw std::runtime_error("peer closed");
        data += got;
        size -= size_t(got);
    }
}

sockaddr_un address(const QByteArray &path)
{
    sockaddr_un where {};
    where.sun_family = AF_UNIX;
    std::memcpy(where.sun_path, path.constData(), size_t(path.size()));
    return where;
}

// The envelopes of one service call: DATA_LOCATIONS and its answer, as the real stack sends them.
protocol::Envelope request()
{
    protocol::Envelope envelope;
    envelope.set_request_id(3);
    envelope.set_service_context_id("0123456789abcdef0123456789abcdef");
    envelope.mutable_service_request()->set_operation(protocol::ServiceRequest::DATA_LOCATIONS);
    return envelope;
}

protocol::Envelope reply()
{
    protocol::Envelope envelope;
    envelope.set_service_context_id("0123456789abcdef0123456789abcdef");
    protocol::ServiceReply *answer = envelope.mutable_service_reply();
    answer->set_operation(protocol::ServiceRequest::DATA_LOCATIONS);
    answer->mutable_result()->set_stage("service");
    answer->mutable_result()->set_metadata_json(std::string(180, 'j'));
    return envelope;
}

// Peer: raw mode answers every requestBytes with replyBytes; framed mode decodes each frame and
// answers it with the reply envelope under the same id.
int runPeer(const QByteArray &path, bool framed, size_t requestBytes, size_t replyBytes)
{
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un where = address(path);
    if (::bind(server, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0 || ::listen(server, 1) != 0)
        return 2;
    const int client = ::accept(server, nullptr, nullptr);
    const QByteArray answer(qsizetype(replyBytes), 'r');
    const protocol::Envelope answerEnvelope = reply();
    QByteArray inbox;
    char chunk[65536];
    try {
        for (;;) {
            if (!framed) {
                QByteArray in(qsizetype(requestBytes), '\0');
                readExactly(client, in.data(), requestBytes);
                writeAll(client, answer.constData(), replyBytes);
                continue;
            }
            std::optional<ipc::Frame> frame;
            while (!(frame = ipc::decodeFrame(inbox, nullptr))) {
                const ssize_t got = ::read(client, chunk, sizeof chunk);
                if (got <= 0)
                    return 0;
                inbox.append(chunk, got);
            }
            const QByteArray out = ipc::encodeFrame(answerEnvelope, frame->id);
            writeAll(client, out.constData(), size_t(out.size()));
        }
    } catch (const std::exception &) {
        return 0; // the benchmark hung up
    }
}

// Starts this program as the peer and connects to it.
class Peer
{
public:
    Peer(bool framed, size_t requestBytes, size_t replyBytes)
    {
        path = folder.filePath(QStringLiteral("peer"));
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--peer"), path, framed ? QStringLiteral("framed") : QStringLiteral("raw"),
                       QString::number(requestBytes), QString::number(replyBytes)});
        process.waitForStarted();
        const sockaddr_un where = address(QFile::encodeName(path));
        for (int attempt = 0; attempt < 500; ++attempt) {
            fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&where), sizeof where) == 0)
                return;
            ::close(fd);
            fd = -1;
            ::usleep(10000);
        }
        throw std::runtime_error("peer did not come up");
    }
    ~Peer()
    {
        if (fd >= 0)
            ::close(fd);
        process.waitForFinished(5000);
    }

    int fd = -1;

private:
    QTemporaryDir folder;
    QString path;
    QProcess process;
};

const size_t kRequestBytes = size_t(ipc::encodeFrame(request(), 3).size());
const size_t kReplyBytes = size_t(ipc::encodeFrame(reply(), 3).size());

void BM_RawPingPong(benchmark::State &state)
{
    Peer peer(false, kRequestBytes, kReplyBytes);
    const QByteArray out(qsizetype(kRequestBytes), 'q');
    QByteArray in(qsizetype(kReplyBytes), '\0');
    for (auto _ : state) {
        writeAll(peer.fd, out.constData(), kRequestBytes);
        readExactly(peer.fd, in.data(), kReplyBytes);
    }
    state.counters["request_bytes"] = double(kRequestBytes);
    state.counters["reply_bytes"] = double(kReplyBytes);
}

void BM_FramedPingPong(benchmark::State &state)
{
    Peer peer(true, 0, 0);
    protocol::Envelope envelope = request();
    QByteArray inbox;
    char chunk[65536];
    std::uint64_t id = 0;
    for (auto _ : state) {
        envelope.set_request_id(++id);
        const QByteArray out = ipc::encodeFrame(envelope, id);
        writeAll(peer.fd, out.constData(), size_t(out.size()));
        std::optional<ipc::Frame> frame;
        while (!(frame = ipc::decodeFrame(inbox, nullptr))) {
            const ssize_t got = ::read(peer.fd, chunk, sizeof chunk);
            if (got <= 0) {
                state.SkipWithError("peer closed");
                return;
            }
            inbox.append(chunk, got);
        }
        benchmark::DoNotOptimize(frame);
    }
}

void BM_ServiceCall(benchmark::State &state)
{
    ipc::ServiceClient client(QStringLiteral(ORVANEL_MOCK_CORE), QStringLiteral("orvanel.mock"), false,
                              ipc::makeServiceInitialize(protocol::ServiceInitialize::MAINTENANCE, {}, {}, {}, {}, false),
                              {});
    protocol::ServiceRequest call;
    call.set_operation(protocol::ServiceRequest::DATA_LOCATIONS);
    for (auto _ : state) {
        protocol::ServiceReply answer = client.call(call, {}, 5000);
        benchmark::DoNotOptimize(answer);
    }
}

} // namespace

BENCHMARK(BM_RawPingPong)->UseRealTime();
BENCHMARK(BM_FramedPingPong)->UseRealTime();
BENCHMARK(BM_ServiceCall)->UseRealTime();

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--peer") == 0)
        return runPeer(argv[2], std::strcmp(argv[3], "framed") == 0, std::stoul(argv[4]), std::stoul(argv[5]));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
