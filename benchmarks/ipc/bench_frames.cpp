// Frame codec throughput: encoding an envelope into a frame and taking it off a receive buffer.

#include "frame.h"

#include <benchmark/benchmark.h>

using namespace orvanel;

namespace {

// A game reply carrying a diagnostic log chunk of the given size: the bulkiest traffic a core sends.
protocol::Envelope replyWithChunk(size_t bytes)
{
    protocol::Envelope envelope;
    envelope.set_request_id(42);
    envelope.set_service_context_id("0123456789abcdef0123456789abcdef");
    protocol::GameReply *reply = envelope.mutable_game_reply();
    reply->set_operation(protocol::GameRequest::DIAGNOSTICS);
    protocol::GameDiagnostic *diagnostic = reply->mutable_diagnostic();
    diagnostic->set_native_session(7);
    diagnostic->set_phase("crashed");
    diagnostic->set_log_chunk(std::string(bytes, 'l'));
    return envelope;
}

void BM_EncodeFrame(benchmark::State &state)
{
    const protocol::Envelope envelope = replyWithChunk(size_t(state.range(0)));
    qint64 frameBytes = 0;
    for (auto _ : state) {
        const QByteArray frame = ipc::encodeFrame(envelope, 42);
        frameBytes = frame.size();
        benchmark::DoNotOptimize(frame.constData());
    }
    state.SetBytesProcessed(state.iterations() * frameBytes);
}

void BM_DecodeFrame(benchmark::State &state)
{
    const QByteArray frame = ipc::encodeFrame(replyWithChunk(size_t(state.range(0))), 42);
    for (auto _ : state) {
        QByteArray buffer = frame;
        std::optional<ipc::Frame> decoded = ipc::decodeFrame(buffer, nullptr);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}

// Many small frames arriving in one read, as job events do.
void BM_DecodeBurst(benchmark::State &state)
{
    QByteArray burst;
    protocol::Envelope event;
    event.mutable_service_event()->set_phase(protocol::ServiceEvent::PROGRESS);
    event.mutable_service_event()->set_job_id("0123456789abcdef0123456789abcdef");
    for (int i = 0; i < state.range(0); ++i)
        burst += ipc::encodeFrame(event, 0);
    for (auto _ : state) {
        QByteArray buffer = burst;
        int frames = 0;
        while (ipc::decodeFrame(buffer, nullptr))
            ++frames;
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * burst.size());
}

} // namespace

BENCHMARK(BM_EncodeFrame)->Arg(0)->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_DecodeFrame)->Arg(0)->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_DecodeBurst)->Arg(64)->Arg(1024);

BENCHMARK_MAIN();
