#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvanel::benchmarks {

struct ToolOptions {
    QString directory;             // working folder; empty for the current one
    QByteArray *output = nullptr;  // receives standard output; null discards it
};

// Runs a command-line tool that a benchmark compares against (sha256sum, unzip, du, …) to
// completion. Standard error is forwarded so a failing floor is visible; true only for a normal
// exit with status 0.
bool runTool(const QString &program, const QStringList &arguments, const ToolOptions &options = {});

} // namespace orvanel::benchmarks
