/*
 * Turns the bytes of a settings schema document into SettingDefinition records. readFile opens the
 * path and passes the bytes to parse, with the path as the name used in messages. parse checks the
 * JSON, the top-level object and the "settings" array, in that order, before it builds one
 * definition per array element. Every failure returns an empty list and leaves its message through
 * setError, which writes only when the caller passed a place for it.
 */
#include "settingsschema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvanel::settingsschema {
namespace {

// Qt reports a byte offset; authors of schema files look for a line.
int lineAt(const QByteArray &json, int offset)
{
    return int(json.left(offset).count('\n')) + 1;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QList<SettingDefinition> parse(const QByteArray &json, const QString &defaultCategory,
                               const QString &origin, QString *error)
{
    // Cleared first, so a successful call never leaves a message behind from an earlier failed
    // one.
    setError(error, QString());
    // An empty origin still gives every message a subject.
    const QString name = origin.isEmpty() ? QStringLiteral("Settings schema") : origin;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        setError(error, QStringLiteral("%1, line %2: %3")
                            .arg(name).arg(lineAt(json, parseError.offset)).arg(parseError.errorString()));
        return {};
    }
    if (!document.isObject()) {
        setError(error, QStringLiteral("%1: the document is not a JSON object").arg(name));
        return {};
    }
    // Other top-level members, "formatVersion" among them, are not read here.
    const QJsonValue settings = document.object().value(QLatin1StringView("settings"));
    if (!settings.isArray()) {
        setError(error, QStringLiteral("%1: \"settings\" is not an array").arg(name));
        return {};
    }

    QList<SettingDefinition> definitions;
    for (const QJsonValue &element : settings.toArray()) {
        // The key test below is the only filter: definitions keep their array order, and repeated
        // keys are appended again rather than merged.
        SettingDefinition definition = SettingDefinition::fromJson(element.toObject(), defaultCategory);
        if (!definition.key.isEmpty())
            definitions.append(std::move(definition));
    }
    return definitions;
}

QList<SettingDefinition> readFile(const QString &path, const QString &defaultCategory, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
        return {};
    }
    return parse(file.readAll(), defaultCategory, path, error);
}

} // namespace orvanel::settingsschema
