#include "mockscript.h"

#include "frame.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <stdexcept>

namespace orvanel::mockcore {
namespace {

constexpr qint64 kMaxScriptBytes = 16 * 1024 * 1024;
// Frame ids beyond this are not exact in a JSON number.
constexpr double kLargestExactId = 9007199254740992.0;

[[noreturn]] void refuse(const QString &what)
{
    throw std::runtime_error(("invalid script: " + what).toStdString());
}

std::optional<std::uint64_t> frameId(const QJsonValue &value, const QString &where)
{
    if (value == QJsonValue(QStringLiteral("request")))
        return std::nullopt;
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > kLargestExactId || std::floor(number) != number)
        refuse(where + QStringLiteral(": \"id\" must be a frame id or \"request\""));
    return std::uint64_t(number);
}

} // namespace

MockScript MockScript::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("cannot read ") + path);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxScriptBytes), &error);
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse(QStringLiteral("not a JSON object"));
    if (root.value(QLatin1String("formatVersion")) != QJsonValue(1))
        refuse(QStringLiteral("\"formatVersion\" must be 1"));
    if (!root.value(QLatin1String("operations")).isObject())
        refuse(QStringLiteral("\"operations\" must be an object"));

    MockScript script;
    const QJsonObject operations = root.value(QLatin1String("operations")).toObject();
    for (auto operation = operations.begin(); operation != operations.end(); ++operation) {
        const QJsonArray steps = operation.value().toArray();
        if (!operation.value().isArray() || steps.isEmpty())
            refuse(operation.key() + QStringLiteral(": needs a list of steps"));
        QList<Step> parsed;
        for (qsizetype s = 0; s < steps.size(); ++s) {
            const QString where = QStringLiteral("%1 step %2").arg(operation.key()).arg(s + 1);
            const QJsonObject step = steps.at(s).toObject();
            if (!steps.at(s).isObject() || step.keys() != QStringList{QStringLiteral("frames")}
                || !step.value(QLatin1String("frames")).isArray())
                refuse(where + QStringLiteral(": a step is {\"frames\": [...]}"));
            Step next;
            for (const QJsonValue frame : step.value(QLatin1String("frames")).toArray()) {
                const QJsonObject members = frame.toObject();
                const auto envelope = QByteArray::fromBase64Encoding(
                    members.value(QLatin1String("envelope")).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (members.size() != 2 || !members.value(QLatin1String("envelope")).isString() || !envelope)
                    refuse(where + QStringLiteral(": a frame is {\"id\", \"envelope\" in Base64}"));
                next.frames.append(ScriptedFrame{frameId(members.value(QLatin1String("id")), where), *envelope});
            }
            parsed.append(next);
        }
        script.m_steps.insert(operation.key(), parsed);
    }
    return script;
}

std::optional<QList<QByteArray>> MockScript::nextFrames(const QString &operation, std::uint64_t requestId)
{
    const auto steps = m_steps.constFind(operation);
    if (steps == m_steps.cend())
        return std::nullopt;
    int &used = m_used[operation];
    const Step &step = steps->at(std::min<qsizetype>(used, steps->size() - 1));
    ++used;
    QList<QByteArray> frames;
    for (const ScriptedFrame &frame : step.frames)
        frames.append(ipc::encodePayloadFrame(frame.envelope, frame.id.value_or(requestId)));
    return frames;
}

} // namespace orvanel::mockcore
