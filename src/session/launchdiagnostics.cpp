#include "launchdiagnostics.h"

#include "frontendlog.h"
#include "randomid.h"

#include <QCoreApplication>
#include <QDateTime>

#include <stdexcept>

namespace orvanel {
namespace {

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

LaunchDiagnostics::LaunchDiagnostics(QObject *parent, const QString &root)
    : QObject(parent)
{
    Q_UNUSED(root) // the folder of the attempts' files; nothing is kept on disk yet
}

void LaunchDiagnostics::begin(const QString &game, const QString &coreExecutable)
{
    current = QVariantMap{
        {QStringLiteral("schema"), 1},
        {QStringLiteral("game"), game},
        {QStringLiteral("attempt"), ipc::randomHexId()},
        {QStringLiteral("time"), now()},
        {QStringLiteral("frontendPid"), QCoreApplication::applicationPid()},
        {QStringLiteral("coreExecutable"), coreExecutable},
        {QStringLiteral("failed"), false},
        {QStringLiteral("complete"), false},
    };
    if (const QString run = FrontendLog::currentRunId(); !run.isEmpty())
        current.insert(QStringLiteral("frontendRun"), run);
    journal.clear();
    evidence.clear();
    stderrKept.clear();
    stderrTotal = 0;
    chunkIdentityKnown = false;
    chunkSession = 0;
    chunkTotal = 0;
    ++revisionCount;
    emit changed();
}

void LaunchDiagnostics::annotate(const QVariantMap &fields)
{
    if (current.isEmpty())
        return;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        current.insert(it.key(), it.value());
}

void LaunchDiagnostics::appendEvent(const QString &stage, const QString &code, const QVariantMap &data)
{
    if (current.isEmpty())
        return;
    QJsonObject line{{QStringLiteral("schema"), 1},
                     {QStringLiteral("session"), current.value(QStringLiteral("attempt")).toString()},
                     {QStringLiteral("role"), QStringLiteral("frontend")},
                     {QStringLiteral("stage"), stage},
                     {QStringLiteral("time"), now()}};
    if (!code.isEmpty())
        line.insert(QStringLiteral("code"), code);
    if (!data.isEmpty())
        line.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(data));
    journal.append(line);
}

void LaunchDiagnostics::setFailed(const QString &phase, const QString &detail, const QString &code,
                                  const QVariant &exitCode, const QVariant &signal)
{
    if (current.isEmpty())
        return;
    current.insert(QStringLiteral("failed"), true);
    current.insert(QStringLiteral("phase"), phase);
    current.insert(QStringLiteral("detail"), detail);
    current.insert(QStringLiteral("code"), code.isEmpty() ? QStringLiteral("unclassified") : code);
    if (exitCode.isValid())
        current.insert(QStringLiteral("exitCode"), exitCode);
    if (signal.isValid())
        current.insert(QStringLiteral("signal"), signal);
    publish();
}

void LaunchDiagnostics::finishAttempt()
{
    if (current.isEmpty() || current.value(QStringLiteral("complete")).toBool())
        return;
    current.insert(QStringLiteral("complete"), true);
    if (current.value(QStringLiteral("failed")).toBool())
        publish();
}

void LaunchDiagnostics::writeStderr(const QByteArray &bytes)
{
    if (current.isEmpty() || bytes.isEmpty())
        return;
    stderrTotal += bytes.size();
    stderrKept += bytes;
    if (stderrKept.size() > kStderrTailBytes) {
        stderrKept = stderrKept.right(kStderrTailBytes);
        current.insert(QStringLiteral("stderrTruncated"), true);
    }
    publish();
}

void LaunchDiagnostics::setEvidenceError(const QString &text)
{
    if (current.isEmpty())
        return;
    current.insert(QStringLiteral("evidenceError"), text);
    finishAttempt();
}

bool LaunchDiagnostics::ingestDiagnostic(const protocol::GameDiagnostic &diagnostic)
{
    const quint64 session = diagnostic.native_session();
    const quint64 total = diagnostic.log_bytes();
    const quint64 offset = diagnostic.log_offset();
    const quint64 length = diagnostic.log_chunk().size();
    const quint64 received = quint64(evidence.size());
    bool fits = session != 0 && total <= quint64(kMaxEvidenceBytes) && length <= quint64(kMaxChunkBytes)
        && offset == received && offset <= total && total - offset >= length;
    if (chunkIdentityKnown)
        fits = fits && session == chunkSession && total == chunkTotal;
    if (offset != total && length == 0)
        fits = false;
    if (!fits)
        throw std::runtime_error("Invalid diagnostic chunk identity/range");

    if (!chunkIdentityKnown) {
        // The first piece names the stream and carries the core's account of the failure.
        chunkIdentityKnown = true;
        chunkSession = session;
        chunkTotal = total;
        const QString phase = QString::fromStdString(diagnostic.phase());
        const QString stage = QString::fromStdString(diagnostic.stage());
        const QString code = QString::fromStdString(diagnostic.code());
        current.insert(QStringLiteral("session"), QString::number(session));
        current.insert(QStringLiteral("outcome"), phase);
        current.insert(QStringLiteral("phase"), stage.isEmpty() ? phase : stage);
        current.insert(QStringLiteral("code"), code.isEmpty() ? QStringLiteral("unclassified") : code);
        current.insert(QStringLiteral("rawSummary"), QString::fromStdString(diagnostic.summary()));
        if (!diagnostic.detail().empty())
            current.insert(QStringLiteral("detail"), QString::fromStdString(diagnostic.detail()));
        current.insert(QStringLiteral("exitCode"), qint64(diagnostic.exit_code()));
        current.insert(QStringLiteral("signal"), int(diagnostic.signal()));
        current.insert(QStringLiteral("program"), QString::fromStdString(diagnostic.program()));
        current.insert(QStringLiteral("backend"), QString::fromStdString(diagnostic.backend()));
        current.insert(QStringLiteral("logPath"), QString::fromStdString(diagnostic.log_path()));
        current.insert(QStringLiteral("logError"), QString::fromStdString(diagnostic.log_error()));
        current.insert(QStringLiteral("logCreated"), diagnostic.log_created());
        current.insert(QStringLiteral("logTruncated"), diagnostic.log_truncated());
        current.insert(QStringLiteral("logBytes"), total);
    }
    evidence.append(diagnostic.log_chunk().data(), qsizetype(length));
    if (quint64(evidence.size()) == chunkTotal) {
        finishAttempt();
        return true;
    }
    return false;
}

void LaunchDiagnostics::publish()
{
    if (!current.value(QStringLiteral("failed")).toBool())
        return;
    ++revisionCount;
    emit changed();
}

} // namespace orvanel
