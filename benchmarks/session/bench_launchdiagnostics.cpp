// What a launch record costs on the GUI thread, beside the floor under it:
//   BM_BeginOn256MiBCore      begin() of an attempt whose core executable is 256 MiB (hashing
//                             included, with the session folder it creates)
//   BM_Sha256sum256MiB        sha256sum over the same file, as a separate process
//   BM_PublishAsStderrArrives a failed attempt holding 16 MiB of evidence published again for each
//                             1 KiB block of standard error
//   BM_PublishAsEvidenceEnds  the publication that follows the last evidence piece, which decodes
//                             the 16 MiB (argument 1: evidence that is not UTF-8, Base64 as well)
//   BM_FromUtf8_16MiB         QString::fromUtf8 of the same 16 MiB
// The files live in a temporary folder; both sides of each comparison read them from the page
// cache after the first round.

#include "launchdiagnostics.h"
#include "toolprocess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

using namespace orvanel;

namespace {

constexpr qint64 kCoreBytes = 256 * 1024 * 1024;
constexpr qsizetype kEvidenceBytes = 16 * 1024 * 1024;
const QString kGame = QStringLiteral("igspc.rf5-m102cn");

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A 256 MiB executable of random bytes, written once.
QString coreExecutable()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("core"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < kCoreBytes; written += block.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            out.write(block);
        }
        return file;
    }();
    return path;
}

// 16 MiB of log lines; with binary set, a byte 0xFF in every line.
QByteArray evidence(bool binary)
{
    QByteArray bytes;
    bytes.reserve(kEvidenceBytes);
    for (int line = 0; bytes.size() < kEvidenceBytes; ++line)
        bytes += "[core] frame " + QByteArray::number(line) + (binary ? " \xff" : " ok") + " texture upload queued\n";
    bytes.truncate(kEvidenceBytes);
    return bytes;
}

protocol::GameDiagnostic piece(const QByteArray &evidence, qsizetype offset)
{
    protocol::GameDiagnostic diagnostic;
    diagnostic.set_native_session(1);
    diagnostic.set_phase("runtime");
    diagnostic.set_log_bytes(quint64(evidence.size()));
    diagnostic.set_log_offset(quint64(offset));
    diagnostic.set_log_chunk(evidence.mid(offset, LaunchDiagnostics::kMaxChunkBytes).toStdString());
    return diagnostic;
}

// A failed attempt that has received every evidence piece but the last.
void failedAttemptBeforeTheLastPiece(LaunchDiagnostics &diagnostics, const QByteArray &bytes)
{
    diagnostics.begin(kGame, QString());
    diagnostics.setFailed(QStringLiteral("game-run"), QStringLiteral("crashed"), {}, {}, {});
    for (qsizetype offset = 0; offset + LaunchDiagnostics::kMaxChunkBytes < bytes.size();
         offset += LaunchDiagnostics::kMaxChunkBytes)
        diagnostics.ingestDiagnostic(piece(bytes, offset));
}

void BM_BeginOn256MiBCore(benchmark::State &state)
{
    const QString core = coreExecutable();
    LaunchDiagnostics diagnostics(nullptr, folder().filePath(QStringLiteral("begin")));
    for (auto _ : state) {
        diagnostics.begin(kGame, core);
        state.PauseTiming();
        if (!diagnostics.currentRecord().contains(QStringLiteral("coreSha256")))
            state.SkipWithError("the executable was not hashed");
        diagnostics.finishAttempt(); // a complete session can be pruned again
        state.ResumeTiming();
    }
}

void BM_Sha256sum256MiB(benchmark::State &state)
{
    const QString core = coreExecutable();
    QByteArray output;
    for (auto _ : state) {
        if (!benchmarks::runTool(QStringLiteral("sha256sum"), {core}, {QString(), &output}))
            state.SkipWithError("sha256sum failed");
    }
}

void BM_PublishAsStderrArrives(benchmark::State &state)
{
    const QByteArray bytes = evidence(false);
    LaunchDiagnostics diagnostics(nullptr, folder().filePath(QStringLiteral("stderr")));
    failedAttemptBeforeTheLastPiece(diagnostics, bytes);
    diagnostics.ingestDiagnostic(piece(bytes, (bytes.size() - 1) / LaunchDiagnostics::kMaxChunkBytes
                                                  * LaunchDiagnostics::kMaxChunkBytes));
    const QByteArray block(1023, 's');
    for (auto _ : state)
        diagnostics.writeStderr(block + '\n');
    if (diagnostics.record(kGame).value(QStringLiteral("log")).toString().size() != bytes.size())
        state.SkipWithError("the evidence was not published whole");
}

void BM_PublishAsEvidenceEnds(benchmark::State &state)
{
    const QByteArray bytes = evidence(state.range(0) != 0);
    const qsizetype last = (bytes.size() - 1) / LaunchDiagnostics::kMaxChunkBytes * LaunchDiagnostics::kMaxChunkBytes;
    const protocol::GameDiagnostic lastPiece = piece(bytes, last);
    LaunchDiagnostics diagnostics(nullptr, folder().filePath(QStringLiteral("evidence")));
    for (auto _ : state) {
        state.PauseTiming();
        failedAttemptBeforeTheLastPiece(diagnostics, bytes);
        state.ResumeTiming();
        if (!diagnostics.ingestDiagnostic(lastPiece))
            state.SkipWithError("the evidence did not complete");
    }
}

void BM_FromUtf8_16MiB(benchmark::State &state)
{
    const QByteArray bytes = evidence(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::fromUtf8(bytes));
}

} // namespace

BENCHMARK(BM_BeginOn256MiBCore)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Sha256sum256MiB)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PublishAsStderrArrives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishAsEvidenceEnds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FromUtf8_16MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
