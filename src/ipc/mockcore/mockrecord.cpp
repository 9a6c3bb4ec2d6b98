/*
 * Turns events reaching the mock core into one-line JSON objects appended to the record file. Each
 * public method builds its object and hands it to append, which opens the file afresh for every
 * entry and does nothing when no file was given. Nothing is held open between entries.
 */
#include "mockrecord.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>

namespace orvanel::mockcore {

MockRecord::MockRecord(const QString &recordFile)
    : file(recordFile)
{
}

void MockRecord::start(const QStringList &arguments)
{
    QJsonObject environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    // Only variables with the ORVANEL_ prefix are kept, so the rest of the environment stays out
    // of the record.
    for (const QString &name : system.keys()) {
        if (name.startsWith(QLatin1String("ORVANEL_")))
            environment.insert(name, system.value(name));
    }
    // The program name at index 0 is dropped, so only the arguments after it are logged.
    append(QJsonObject{{QStringLiteral("event"), QStringLiteral("start")},
                       {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments.mid(1))},
                       {QStringLiteral("workingDirectory"), QDir::currentPath()},
                       {QStringLiteral("environment"), environment}});
}

void MockRecord::request(const protocol::ServiceRequest &request)
{
    append(QJsonObject{
        {QStringLiteral("event"), QStringLiteral("request")},
        {QStringLiteral("operation"), QString::fromStdString(protocol::ServiceRequest_Operation_Name(request.operation()))},
        {QStringLiteral("leaseId"), QString::fromStdString(request.lease_id())},
        {QStringLiteral("resourceId"), QString::fromStdString(request.resource_id())}});
}

void MockRecord::grant(const std::string &leaseId)
{
    append(QJsonObject{{QStringLiteral("event"), QStringLiteral("grant")},
                       {QStringLiteral("leaseId"), QString::fromStdString(leaseId)}});
}

void MockRecord::input(const QByteArray &line)
{
    // QString::fromUtf8 replaces bytes that are not UTF-8, so the logged line may differ from what
    // was read.
    append(QJsonObject{{QStringLiteral("event"), QStringLiteral("input")},
                       {QStringLiteral("line"), QString::fromUtf8(line)}});
}

void MockRecord::overlay(const QString &path, bool mapped)
{
    append(QJsonObject{{QStringLiteral("event"), QStringLiteral("overlay")},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("mapped"), mapped}});
}

void MockRecord::frame(std::uint64_t id, const QByteArray &envelope)
{
    // Ids beyond 2^53 lose precision in a JSON number; tests use small ones.
    append(QJsonObject{{QStringLiteral("event"), QStringLiteral("frame")},
                       {QStringLiteral("id"), double(id)},
                       {QStringLiteral("envelope"), QString::fromLatin1(envelope.toBase64())}});
}

void MockRecord::inputRequest(const protocol::InputRequest &request)
{
    // Skips building the object when no file is named, since append would drop it anyway.
    if (!enabled())
        return;
    // Numbers are stored as doubles because JSON has no 64-bit integers, and only the document's
    // size is logged, not its bytes.
    append(QJsonObject{
        {QStringLiteral("event"), QStringLiteral("inputRequest")},
        {QStringLiteral("operation"), QString::fromStdString(protocol::InputRequest_Operation_Name(request.operation()))},
        {QStringLiteral("gameId"), QString::fromStdString(request.game_id())},
        {QStringLiteral("sessionId"), double(request.session_id())},
        {QStringLiteral("revision"), double(request.revision())},
        {QStringLiteral("handle"), double(request.handle())},
        {QStringLiteral("learnTarget"), double(request.learn_target())},
        {QStringLiteral("selector"), QString::fromStdString(request.selector())},
        {QStringLiteral("enabled"), request.enabled()},
        {QStringLiteral("documentBytes"), double(request.document().size())}});
}

void MockRecord::inputFocus(const protocol::InputFocus &focus)
{
    append(QJsonObject{{QStringLiteral("event"), QStringLiteral("inputFocus")},
                       {QStringLiteral("sessionId"), double(focus.session_id())},
                       {QStringLiteral("focused"), focus.focused()}});
}

void MockRecord::append(const QJsonObject &entry)
{
    if (file.isEmpty())
        return;
    // Opening per entry means a failed open just loses that one line; nothing is reported or
    // retried.
    QFile log(file);
    // Unbuffered append: each line goes out in one write, whole, whoever else appends meanwhile.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        log.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

} // namespace orvanel::mockcore
