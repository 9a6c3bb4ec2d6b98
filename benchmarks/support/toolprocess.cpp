#include "toolprocess.h"

#include <QProcess>

namespace orvanel::benchmarks {

bool runTool(const QString &program, const QStringList &arguments, const ToolOptions &options)
{
    QProcess process;
    process.setWorkingDirectory(options.directory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Discarded output goes straight to the null device, so the tool's own writes are the only cost.
    if (!options.output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    const bool finished = process.waitForFinished(-1);
    if (options.output)
        *options.output = process.readAllStandardOutput();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace orvanel::benchmarks
