// Request/reply round trips between two processes over a real local socket:
//   BM_RawPingPong     the floor: blocking writes and reads of the same sizes, no codec
//   BM_FramedPingPong  the frame codec on both ends over the same blocking socket
//   BM_ServiceCall     the real stack: ServiceClient and the mock core's service context
//   BM_FramedMonitorPingPong  the frame codec with the envelopes of one live input MONITOR round
//                      trip (32 coordinate samples, 256 values)
//   BM_InputMonitor    the same round trip through the real stack: LiveInput and CoreInputClient on
//                      the GUI event loop, and the mock core's input mode
// The peer of the ping-pongs is this program, started again with "--peer".

#include "coreinputclient.h"
#include "frame.h"
#include "liveinput.h"
#include "serviceclient.h"
#include "serviceenvironment.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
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

const std::string kMonitorContext = "0123456789abcdef0123456789abcdef";
constexpr int kMonitorSamples = 32;
constexpr int kMonitorValues = 256;

// The envelopes of one MONITOR round trip of live input, as the input client and service send them.
protocol::Envelope monitorRequest()
{
    protocol::Envelope envelope;
    envelope.set_request_id(3);
    envelope.set_service_context_id(kMonitorContext);
    protocol::InputRequest *request = envelope.mutable_input_request();
    request->set_operation(protocol::InputRequest::MONITOR);
    request->set_session_id(77);
    request->set_revision(1);
    request->set_handle(5);
    return envelope;
}

protocol::Envelope monitorReply()
{
    protocol::Envelope envelope;
    envelope.set_service_context_id(kMonitorContext);
    protocol::InputReply *reply = envelope.mutable_input_reply();
    reply->set_operation(protocol::InputRequest::MONITOR);
    reply->set_session_id(77);
    reply->set_revision(1);
    protocol::InputMonitor *monitor = reply->mutable_monitor();
    monitor->set_device_id(5);
    monitor->set_connected(true);
    for (int index = 0; index < kMonitorValues; ++index) {
        protocol::InputValue *value = monitor->add_values();
        value->mutable_element()->set_kind(index % 2 == 0 ? 1 : 2);
        value->mutable_element()->set_index(quint32(index));
        value->set_value(0.5f);
    }
    for (int index = 0; index < kMonitorSamples; ++index) {
        protocol::InputCoordinateSample *sample = monitor->add_samples();
        sample->mutable_element()->set_kind(3);
        sample->mutable_element()->set_index(quint32(index));
        sample->set_value(0.25f);
        sample->set_sequence(quint64(index));
        sample->set_total(12.5);
        sample->set_valid(true);
    }
    return envelope;
}

// Peer: raw mode answers every requestBytes with replyBytes; framed modes decode each frame and
// answer it with their reply envelope under the same id.
int runPeer(const QByteArray &path, const QByteArray &mode, size_t requestBytes, size_t replyBytes)
{
    const bool framed = mode != "raw";
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un where = address(path);
    if (::bind(server, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0 || ::listen(server, 1) != 0)
        return 2;
    const int client = ::accept(server, nullptr, nullptr);
    const QByteArray answer(qsizetype(replyBytes), 'r');
    const protocol::Envelope answerEnvelope = mode == "monitor" ? monitorReply() : reply();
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
    Peer(const QString &mode, size_t requestBytes, size_t replyBytes)
    {
        path = folder.filePath(QStringLiteral("peer"));
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--peer"), path, mode, QString::number(requestBytes), QString::number(replyBytes)});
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
    Peer peer(QStringLiteral("raw"), kRequestBytes, kReplyBytes);
    const QByteArray out(qsizetype(kRequestBytes), 'q');
    QByteArray in(qsizetype(kReplyBytes), '\0');
    for (auto _ : state) {
        writeAll(peer.fd, out.constData(), kRequestBytes);
        readExactly(peer.fd, in.data(), kReplyBytes);
    }
    state.counters["request_bytes"] = double(kRequestBytes);
    state.counters["reply_bytes"] = double(kReplyBytes);
}

// Framed request/reply round trips over the blocking socket with the peer in this mode.
void framedPingPong(benchmark::State &state, const QString &mode, protocol::Envelope envelope)
{
    Peer peer(mode, 0, 0);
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

void BM_FramedPingPong(benchmark::State &state)
{
    framedPingPong(state, QStringLiteral("framed"), request());
}

void BM_FramedMonitorPingPong(benchmark::State &state)
{
    framedPingPong(state, QStringLiteral("monitor"), monitorRequest());
    state.counters["request_bytes"] = double(ipc::encodeFrame(monitorRequest(), 3).size());
    state.counters["reply_bytes"] = double(ipc::encodeFrame(monitorReply(), 3).size());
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

// The inventory the mock core's input mode reports: device 5 with the values and samples of the
// framed MONITOR reply above.
QJsonObject monitorInventory()
{
    QJsonArray values;
    for (int index = 0; index < kMonitorValues; ++index)
        values.append(QJsonObject{{"element", QJsonObject{{"kind", index % 2 == 0 ? 1 : 2}, {"index", index}}}, {"value", 0.5}});
    QJsonArray samples;
    for (int index = 0; index < kMonitorSamples; ++index)
        samples.append(QJsonObject{{"element", QJsonObject{{"kind", 3}, {"index", index}}}, {"value", 0.25},
                                   {"sequence", index}, {"total", 12.5}, {"valid", true}});
    const QJsonObject device{{"id", 5},       {"backend", "xinput"}, {"key", "pad-0"}, {"name", "Pad"},
                             {"kind", 2},     {"elements", QJsonArray{QJsonObject{{"kind", 2}, {"index", 0}}}},
                             {"values", values}, {"samples", samples}};
    return QJsonObject{{"devices", QJsonArray{device}}};
}

// Runs the event loop until the condition holds; false when it does not within the time.
bool spinUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Blocks until something happens; live input's own poll timer wakes it at the latest.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void BM_InputMonitor(benchmark::State &state)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("package"));
    QDir(folder.path()).mkpath(QStringLiteral("state"));
    QFile inventory(folder.filePath(QStringLiteral("inventory.json")));
    inventory.open(QIODevice::WriteOnly);
    inventory.write(QJsonDocument(monitorInventory()).toJson(QJsonDocument::Compact));
    inventory.close();
    qputenv("ORVANEL_MOCK_SERVICE", "input");
    qputenv("ORVANEL_MOCK_INPUT_INVENTORY", QFile::encodeName(inventory.fileName()));

    CoreInputClient client;
    LiveInput live(&client, [&client] { return client.sessionId() != 0; });
    if (!client.start(QStringLiteral(ORVANEL_MOCK_CORE), folder.filePath(QStringLiteral("package")),
                      folder.filePath(QStringLiteral("state")), QStringLiteral("gun-game"), false,
                      QStringLiteral("orvanel.mock"), QString(), false, QJsonObject())
        || !spinUntil([&] { return live.inventory().devices_size() == 1; })) {
        state.SkipWithError("the mock core's input service did not open");
        return;
    }
    live.setCatalogIntervalMs(3600 * 1000);
    live.setFocused(true);
    live.selectDevice(5);
    if (!spinUntil([&] { return live.device(5) && client.pendingRequestId() == 0; })) {
        state.SkipWithError("no device details");
        return;
    }
    // Each iteration is one tick with its MONITOR and observation. The poll timer's own ticks (one
    // in 50 ms) may send one meanwhile; the next observation is then theirs, and as long to come.
    bool observed = false;
    QObject::connect(&live, &LiveInput::observationChanged, &live, [&] { observed = true; });
    for (auto _ : state) {
        observed = false;
        live.poll();
        if (!spinUntil([&] { return observed; })) {
            state.SkipWithError("no observation");
            return;
        }
    }
    const protocol::InputMonitor *monitor = live.observation(5);
    state.counters["samples"] = monitor ? double(monitor->samples_size()) : 0.0;
    state.counters["values"] = monitor ? double(monitor->values_size()) : 0.0;
}

} // namespace

BENCHMARK(BM_RawPingPong)->UseRealTime();
BENCHMARK(BM_FramedPingPong)->UseRealTime();
BENCHMARK(BM_ServiceCall)->UseRealTime();
BENCHMARK(BM_FramedMonitorPingPong)->UseRealTime();
BENCHMARK(BM_InputMonitor)->UseRealTime();

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--peer") == 0)
        return runPeer(argv[2], argv[3], std::stoul(argv[4]), std::stoul(argv[5]));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
