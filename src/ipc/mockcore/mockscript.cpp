/*
 * Loads a JSON script that overrides the mock core's answers per operation name and hands out its
 * steps one at a time. load validates the whole file up front and throws runtime_error with a
 * located message on the first fault. It stores each operation's steps already decoded from
 * Base64. nextStep then advances a per-operation counter, repeating the last step once the list
 * runs out, and encodes the step's envelopes into frames tagged with the request id or a fixed
 * one.
 */
#include "mockscript.h"

#include "frame.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace orvanel::mockcore {
namespace {

// Reads cap at 16 MiB, so longer script text is cut off and then fails to parse as JSON.
constexpr qint64 kMaxScriptBytes = 16 * 1024 * 1024;
// Frame ids beyond this are not exact in a JSON number.
constexpr double kLargestExactId = 9007199254740992.0;

[[noreturn]] void refuse(const QString &what)
{
    throw std::runtime_error(("invalid script: " + what).toStdString());
}

std::optional<std::uint64_t> frameId(const QJsonValue &value, const QString &where)
{
    // The string "request" means the frame takes the id of the request being answered, filled in
    // by nextStep.
    if (value == QJsonValue(QStringLiteral("request")))
        return std::nullopt;
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > kLargestExactId || std::floor(number) != number)
        refuse(where + QStringLiteral(": \"id\" must be a frame id or \"request\""));
    return std::uint64_t(number);
}

std::optional<QByteArray> base64(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    // Strict decoding: any character outside the Base64 alphabet refuses the value instead of
    // being skipped.
    const auto bytes = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return bytes ? std::optional<QByteArray>(*bytes) : std::nullopt;
}

void readThen(const QJsonObject &step, const QString &where, MockScript::Then &then, int &exitCode)
{
    if (!step.contains(QLatin1String("then")))
        return;
    // One to three digits, then a range check, so exit:0 through exit:255 pass while exit:256 and
    // exit:1000 are refused.
    static const QRegularExpression exitPattern(QStringLiteral("\\Aexit:(\\d{1,3})\\z"));
    // A "then" that is not a string becomes an empty string and is refused below.
    const QString text = step.value(QLatin1String("then")).toString();
    if (const QRegularExpressionMatch exit = exitPattern.match(text); exit.hasMatch() && exit.captured(1).toInt() <= 255) {
        then = MockScript::Then::Exit;
        exitCode = exit.captured(1).toInt();
    } else if (text == QLatin1String("abort")) {
        then = MockScript::Then::Abort;
    } else if (text == QLatin1String("drop")) {
        then = MockScript::Then::Drop;
    } else if (text == QLatin1String("silent")) {
        then = MockScript::Then::Silent;
    } else {
        refuse(where + QStringLiteral(": \"then\" is \"exit:N\", \"abort\", \"drop\" or \"silent\""));
    }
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
    const QStringList answerMembers{QStringLiteral("events"), QStringLiteral("reply"), QStringLiteral("then")};
    for (auto operation = operations.begin(); operation != operations.end(); ++operation) {
        const QJsonArray steps = operation.value().toArray();
        // An empty list is refused, so every stored operation has at least one step, which the
        // last-step index in nextStep relies on.
        if (!operation.value().isArray() || steps.isEmpty())
            refuse(operation.key() + QStringLiteral(": needs a list of steps"));
        QList<ScriptedStep> parsed;
        for (qsizetype s = 0; s < steps.size(); ++s) {
            const QString where = QStringLiteral("%1 step %2").arg(operation.key()).arg(s + 1);
            const QJsonObject step = steps.at(s).toObject();
            const QStringList keys = step.keys();
            // A frames step has exactly that one key, and an answer step has any non-empty subset
            // of reply, events and then, so mixing the two forms is refused.
            const bool framesForm = keys == QStringList{QStringLiteral("frames")} && step.value(QLatin1String("frames")).isArray();
            const bool answerForm = !keys.isEmpty()
                && std::all_of(keys.begin(), keys.end(), [&](const QString &key) { return answerMembers.contains(key); });
            if (!steps.at(s).isObject() || (!framesForm && !answerForm))
                refuse(where + QStringLiteral(": a step is {\"frames\": [...]} or {\"reply\", \"events\", \"then\"}"));

            ScriptedStep next;
            next.framesForm = framesForm;
            if (framesForm) {
                for (const QJsonValue frame : step.value(QLatin1String("frames")).toArray()) {
                    const QJsonObject members = frame.toObject();
                    const std::optional<QByteArray> envelope = base64(members.value(QLatin1String("envelope")));
                    // A frame needs exactly two members, an id and a valid Base64 envelope, so any
                    // extra member is refused.
                    if (members.size() != 2 || !envelope)
                        refuse(where + QStringLiteral(": a frame is {\"id\", \"envelope\" in Base64}"));
                    next.frames.append(ScriptedFrame{frameId(members.value(QLatin1String("id")), where), *envelope});
                }
            }
            if (step.contains(QLatin1String("reply"))) {
                const QJsonValue reply = step.value(QLatin1String("reply"));
                const std::optional<QByteArray> envelope = base64(reply);
                // A null reply still claims the reply but sends none; without the key, the step's
                // ownReply stays at its default.
                if (!reply.isNull() && !envelope)
                    refuse(where + QStringLiteral(": \"reply\" is an envelope in Base64 or null"));
                next.reply = reply.isNull() ? std::optional<QByteArray>() : envelope;
            }
            if (step.contains(QLatin1String("events"))) {
                const QJsonValue events = step.value(QLatin1String("events"));
                if (!events.isArray())
                    refuse(where + QStringLiteral(": \"events\" is a list of envelopes in Base64"));
                QList<QByteArray> decoded;
                for (const QJsonValue event : events.toArray()) {
                    const std::optional<QByteArray> envelope = base64(event);
                    if (!envelope)
                        refuse(where + QStringLiteral(": \"events\" is a list of envelopes in Base64"));
                    decoded.append(*envelope);
                }
                // Assigned only after every entry decodes, so an empty list still counts and
                // replaces the events with none.
                next.events = decoded;
            }
            readThen(step, where, next.then, next.exitCode);
            parsed.append(next);
        }
        script.m_steps.insert(operation.key(), parsed);
    }
    return script;
}

std::optional<MockScript::Step> MockScript::nextStep(const QString &operation, std::uint64_t requestId)
{
    const auto steps = m_steps.constFind(operation);
    if (steps == m_steps.cend())
        return std::nullopt;
    int &used = m_used[operation];
    // Once the counter passes the end, the last step repeats: with two steps, the third and every
    // later call get step 2.
    const ScriptedStep &scripted = steps->at(std::min<qsizetype>(used, steps->size() - 1));
    ++used;

    Step step;
    step.then = scripted.then;
    step.exitCode = scripted.exitCode;
    if (scripted.framesForm) {
        step.ownReply = false;
        step.ownEvents = false;
        for (const ScriptedFrame &frame : scripted.frames)
            step.frames.append(ipc::encodePayloadFrame(frame.envelope, frame.id.value_or(requestId)));
        return step;
    }
    if (scripted.reply) {
        step.ownReply = false;
        // A null reply leaves step.reply empty, so nothing is sent in place of the reply.
        if (*scripted.reply)
            step.reply = ipc::encodePayloadFrame(**scripted.reply, requestId);
    }
    if (scripted.events) {
        step.ownEvents = false;
        for (const QByteArray &event : *scripted.events)
            step.events.append(ipc::encodePayloadFrame(event, 0));
    }
    return step;
}

} // namespace orvanel::mockcore
