#pragma once

// What a launch attempt left in its diagnostic session folder, read back for tests: the lines of
// its event journal and its files.

#include "launchdiagnostics.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace launchtest {

// One file of the current attempt's session folder; empty when it is missing.
inline QByteArray attemptFile(const orvanel::LaunchDiagnostics &diagnostics, const QString &name)
{
    const QString folder = diagnostics.currentRecord().value(QStringLiteral("diagnosticDirectory")).toString();
    QFile file(QDir(folder).filePath(name));
    if (folder.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The lines of the current attempt's "frontend.jsonl", parsed, in order.
inline QList<QJsonObject> journal(const orvanel::LaunchDiagnostics &diagnostics)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : attemptFile(diagnostics, QStringLiteral("frontend.jsonl")).split('\n')) {
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

// The stages of the current attempt's event lines, in order.
inline QStringList stages(const orvanel::LaunchDiagnostics &diagnostics)
{
    QStringList list;
    for (const QJsonObject &line : journal(diagnostics))
        list << line.value(QLatin1String("stage")).toString();
    return list;
}

} // namespace launchtest
