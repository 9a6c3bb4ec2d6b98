/*
 * Keeps one journal per run. The constructor may first tidy earlier run folders, then creates this
 * run's folder, writes run.json as "running" and opens frontend.jsonl; only then does it install
 * the static message handler and publish itself through an atomic pointer. Each Qt message then
 * passes through appendMessage under the mutex and goes on to the replaced handler, or to standard
 * error when there was none. The destructor withdraws the handler first, then closes the journal
 * and rewrites run.json as "stopped".
 */
#include "frontendlog.h"
#include "platform/savefile.h"

#include "platform/processliveness.h"
#include "platform/safeopen.h"
#include "platform/storageroots.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include <atomic>
#include <cstdio>
#include <exception>

namespace orvanel {
namespace {

// The journal messageHandler writes to; while it is null, messages go straight to standard error.
std::atomic<FrontendLog *> activeJournal{nullptr};

// Set while this thread writes into the journal: a message raised by that writing (a warning of
// the file device, say) must not enter the journal again and take its mutex a second time.
thread_local bool writingJournal = false;

// Written once, in place of the first line that would pass the byte cap; it is not counted in
// m_bytesWritten, so the file can exceed the cap by its length.
const QByteArray kTruncationMarker = QByteArrayLiteral("{\"schema\":1,\"truncated\":true}\n");

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

const char *severityName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "debug";
}

void writeRunFile(const QString &path, const QJsonObject &run)
{
    QSaveFile file(path);
    if (!platform::openSaveFile(file))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(run).toJson(QJsonDocument::Compact);
    if (file.write(bytes) == bytes.size())
        platform::commitSaveFile(file);
    else
        file.cancelWriting();
}

// An oversized file, a refused final link or text that is not a JSON object gives an empty object,
// which tidyEarlierRuns skips because its id cannot match.
QJsonObject readRunFile(const QString &path)
{
    QFile file;
    if (!platform::openFileForReading(file, path, platform::FinalLink::Refuse)
        || file.size() > FrontendLog::kMaxRunFileBytes)
        return QJsonObject();
    return QJsonDocument::fromJson(file.read(FrontendLog::kMaxRunFileBytes + 1)).object();
}

void writeToStandardError(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

} // namespace

FrontendLog::FrontendLog(bool tidyEarlierRuns)
    : m_runId(QUuid::createUuid().toString(QUuid::Id128))
    , m_started(now())
{
    const QString base = QDir(platform::stateRoot()).filePath(QStringLiteral("diagnostics/frontend"));
    // Before this run's folder exists, so the new run is never part of the tidying.
    if (tidyEarlierRuns)
        this->tidyEarlierRuns(base);

    m_runFolder = QDir(base).filePath(m_runId);
    // Without the folder the journal never opens and no handler is installed.
    if (!QDir().mkpath(m_runFolder))
        return;
    writeRunFile(QDir(m_runFolder).filePath(QStringLiteral("run.json")), runRecord(QStringLiteral("running")));

    m_journal.setFileName(QDir(m_runFolder).filePath(QStringLiteral("frontend.jsonl")));
    if (!m_journal.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    m_journal.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The handler is installed before the pointer is published; until then messageHandler sees
    // null and writes to standard error.
    m_previousHandler = qInstallMessageHandler(&FrontendLog::messageHandler);
    activeJournal.store(this);
}

FrontendLog::~FrontendLog()
{
    // Only a journal that became active installed a handler, so only it restores one.
    if (activeJournal.load() == this) {
        qInstallMessageHandler(m_previousHandler);
        activeJournal.store(nullptr);
    }
    // Taken after the handler is withdrawn, so it waits for an appendMessage already running on
    // another thread.
    QMutexLocker lock(&m_mutex);
    if (m_journal.isOpen()) {
        m_journal.flush();
        m_journal.close();
    }
    if (m_runFolder.isEmpty())
        return;
    QJsonObject run = runRecord(QStringLiteral("stopped"));
    run.insert(QStringLiteral("finished"), now());
    run.insert(QStringLiteral("truncated"), m_truncated);
    writeRunFile(QDir(m_runFolder).filePath(QStringLiteral("run.json")), run);
}

QJsonObject FrontendLog::runRecord(const QString &status) const
{
    return QJsonObject{
        {QStringLiteral("schema"), 1},
        {QStringLiteral("id"), m_runId},
        {QStringLiteral("status"), status},
        {QStringLiteral("started"), m_started},
        {QStringLiteral("pid"), QCoreApplication::applicationPid()},
        {QStringLiteral("version"), QCoreApplication::applicationVersion()},
    };
}

QString FrontendLog::currentRunId()
{
    const FrontendLog *journal = activeJournal.load();
    return journal ? journal->m_runId : QString();
}

void FrontendLog::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    FrontendLog *journal = activeJournal.load();
    if (journal) {
        // Stops a message raised inside appendMessage on this thread from entering it again; that
        // message still reaches the previous handler or standard error.
        if (!writingJournal) {
            writingJournal = true;
            journal->appendMessage(type, context, message);
            writingJournal = false;
        }
        // With a previous handler, it alone prints the message.
        if (journal->m_previousHandler) {
            journal->m_previousHandler(type, context, message);
            return;
        }
    }
    writeToStandardError(type, context, message);
}

void FrontendLog::appendMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!m_journal.isOpen())
        return;
    QMutexLocker lock(&m_mutex);
    try {
        const QJsonObject line{
            {QStringLiteral("schema"), 1},
            {QStringLiteral("time"), now()},
            {QStringLiteral("role"), QStringLiteral("frontend")},
            {QStringLiteral("frontendRun"), m_runId},
            {QStringLiteral("severity"), QLatin1String(severityName(type))},
            {QStringLiteral("category"), context.category ? QString::fromLatin1(context.category) : QString()},
            {QStringLiteral("message"), message.left(kMaxMessageLength)},
        };
        // Compact JSON escapes newlines inside strings, so each message stays exactly one line.
        const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
        // With kMaxJournalBytes 8,388,608 and 8,388,000 already written, a 700-byte line would
        // reach 8,388,700, so the marker goes out instead and every later line is dropped.
        if (m_bytesWritten + bytes.size() <= kMaxJournalBytes) {
            if (m_journal.write(bytes) == bytes.size()) {
                m_bytesWritten += bytes.size();
                m_journal.flush();
            } else {
                // A short write closes the journal, so nothing follows a partial line.
                m_journal.close();
            }
        } else if (!m_truncated) {
            m_journal.write(kTruncationMarker);
            m_journal.flush();
            m_truncated = true;
        }
    } catch (const std::exception &) {
        // Any exception while building or writing the line closes the journal instead of leaving
        // the message handler.
        m_journal.close();
    }
}

void FrontendLog::tidyEarlierRuns(const QString &base) const
{
    // QDir::Time lists the newest first, so the counts below keep the most recent runs of each
    // group.
    const QFileInfoList folders = QDir(base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
    int stopped = 0;
    int others = 0;
    for (const QFileInfo &folder : folders) {
        // Candidates are real folders with a run id's 32-character name; run.json must also name
        // the folder and carry schema 1.
        if (folder.isSymLink() || folder.fileName().size() != 32)
            continue;
        const QString runFile = QDir(folder.filePath()).filePath(QStringLiteral("run.json"));
        QJsonObject run = readRunFile(runFile);
        if (run.value(QLatin1String("id")) != QJsonValue(folder.fileName())
            || run.value(QLatin1String("schema")) != QJsonValue(1))
            continue;

        QString status = run.value(QLatin1String("status")).toString();
        if (status == QLatin1String("running")) {
            // A run whose process still lives (a self-test beside this instance) is not over. The
            // process under its id must have been running when the run started: a later one only
            // reuses the id. This process's own id can only be an old run's, reused after a reboot.
            const qint64 pid = run.value(QLatin1String("pid")).toInteger();
            const QDateTime started =
                QDateTime::fromString(run.value(QLatin1String("started")).toString(), Qt::ISODateWithMs);
            if (pid != QCoreApplication::applicationPid()
                && platform::processLiveness(pid, started) != platform::ProcessLiveness::Gone)
                continue;
            // The new status is written back and the run is then counted with the non-stopped
            // runs.
            status = QStringLiteral("interrupted");
            run.insert(QStringLiteral("status"), status);
            writeRunFile(runFile, run);
        }
        // A folder holding .keep is never deleted and counts toward neither limit.
        if (QFileInfo::exists(QDir(folder.filePath()).filePath(QStringLiteral(".keep"))))
            continue;
        const bool isStopped = status == QLatin1String("stopped");
        // With kKeptStoppedRuns 3, the fourth stopped folder from the newest and every older one
        // are removed; interrupted and any other statuses share the limit of 10.
        const int count = isStopped ? ++stopped : ++others;
        if (count > (isStopped ? kKeptStoppedRuns : kKeptOtherRuns))
            QDir(folder.filePath()).removeRecursively();
    }
}

} // namespace orvanel
