/*
 * Builds the data-locations answer for both the helper command line and the service job from one
 * source. That source is the bytes of the named answer file when it opens, else a built-in object
 * listing one state folder. The command line prints the raw bytes and returns the configured exit
 * code, while the job parses them as JSON.
 */
#include "mocklocations.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <cstdio>

namespace orvanel::mockcore {

namespace {

constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;

QJsonObject builtInAnswer(const QString &state, const QString &gameId)
{
    const QJsonObject location{{QStringLiteral("path"), state},
                               {QStringLiteral("name"), QStringLiteral("Mock state")},
                               {QStringLiteral("kind"), QStringLiteral("state")},
                               {QStringLiteral("available"), true}};
    return QJsonObject{{QStringLiteral("formatVersion"), 1},
                       {QStringLiteral("gameId"), gameId},
                       {QStringLiteral("locations"), QJsonArray{location}}};
}

// The answer file's bytes; nothing when no file is named or it cannot be read.
std::optional<QByteArray> answerFile(const MockBehaviour &behaviour)
{
    if (behaviour.dataLocationsFile.isEmpty())
        return std::nullopt;
    QFile file(behaviour.dataLocationsFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A file that opens but is empty still counts as the answer, with no bytes, and at most 16 MiB
    // are read.
    return file.read(kMaxAnswerBytes);
}

} // namespace

std::optional<int> runDataLocations(const MockBehaviour &behaviour, const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--orvanel-data-locations"));
    if (at < 0)
        return std::nullopt;
    if (behaviour.has("locations-hang")) {
        for (;;)
            QThread::sleep(60);
    }
    const QString state = arguments.value(at + 1);
    const QString gameId = arguments.value(at + 2);
    // The file's bytes go out verbatim, and only the built-in answer gets a trailing newline.
    const QByteArray bytes = answerFile(behaviour).value_or(
        QJsonDocument(builtInAnswer(state, gameId)).toJson(QJsonDocument::Compact) + '\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return behaviour.locationsExitCode;
}

QJsonObject dataLocationsJob(const MockBehaviour &behaviour, const protocol::ServiceInitialize &setup,
                             const std::string &gameId)
{
    // A parse failure or JSON that is not an object yields an empty object here.
    if (const std::optional<QByteArray> bytes = answerFile(behaviour))
        return QJsonDocument::fromJson(*bytes).object();
    // An empty state root falls back to the temporary root, e.g. state "" and temporary "/tmp/x"
    // give the location path "/tmp/x".
    const std::string &root = setup.state_root().empty() ? setup.temporary_root() : setup.state_root();
    return builtInAnswer(QString::fromStdString(root), QString::fromStdString(gameId));
}

} // namespace orvanel::mockcore
