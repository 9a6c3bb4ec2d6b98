/*
 * Writes and reads the update helper's command line. toArguments emits every option in a fixed
 * order and adds "--" only for a restart with arguments. fromArguments accepts the options in any
 * order but refuses repeated or unknown ones. It then checks that the required options appeared
 * and that the paths, digest and version are well formed. Every fault throws the same message
 * through require.
 */
#include "updatehelpercommand.h"

#include <QDir>
#include <QSet>

#include <stdexcept>

namespace orvanel::platform {
namespace {

const QString kVerb = QStringLiteral("apply");

void require(bool condition)
{
    if (!condition)
        throw std::runtime_error("Invalid update helper arguments");
}

// Accepts only the canonical decimal form within 1..max: "+5" or "007" parse as numbers but differ
// from QString::number's output and are refused.
qint64 positiveNumber(const QString &text, qint64 max)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    require(ok && value > 0 && value <= max && text == QString::number(value));
    return value;
}

bool isLowerHex64(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

} // namespace

QStringList UpdateHelperCommand::toArguments() const
{
    QStringList arguments{kVerb,
                          QStringLiteral("--wait-pid"), QString::number(waitPid),
                          QStringLiteral("--root"), rootDirectory,
                          QStringLiteral("--package"), packagePath,
                          QStringLiteral("--sha256"), sha256,
                          QStringLiteral("--size"), QString::number(size),
                          QStringLiteral("--version"), version,
                          QStringLiteral("--wait-timeout-ms"), QString::number(waitTimeoutMs)};
    if (restart) {
        arguments << QStringLiteral("--restart");
        if (!restartArguments.isEmpty())
            arguments << QStringLiteral("--") << restartArguments;
    }
    return arguments;
}

UpdateHelperCommand UpdateHelperCommand::fromArguments(const QStringList &arguments)
{
    require(!arguments.isEmpty() && arguments.constFirst() == kVerb);
    UpdateHelperCommand command;
    QSet<QString> seen;
    qsizetype i = 1;
    for (; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        if (option == u"--")
            break;
        // --restart is recorded in the set too, so giving it a second time is refused.
        require(!seen.contains(option));
        seen.insert(option);
        if (option == u"--restart") {
            command.restart = true;
            continue;
        }
        // An option that ends the list with no value after it is refused instead of being read
        // past the end.
        require(i + 1 < arguments.size());
        const QString value = arguments.at(++i);
        if (option == u"--wait-pid")
            command.waitPid = positiveNumber(value, 0x7fffffff);
        else if (option == u"--root")
            command.rootDirectory = value;
        else if (option == u"--package")
            command.packagePath = value;
        else if (option == u"--sha256")
            command.sha256 = value;
        else if (option == u"--size")
            command.size = positiveNumber(value, Q_INT64_C(1) << 53);
        else if (option == u"--version")
            command.version = value;
        else if (option == u"--wait-timeout-ms")
            command.waitTimeoutMs = int(positiveNumber(value, 24 * 3600 * 1000));
        else
            require(false);
    }
    // i stops short of the end only when the loop broke on "--".
    if (i < arguments.size()) {
        // Everything after "--" belongs to the restarted program, and only a restart has any.
        require(command.restart);
        command.restartArguments = arguments.mid(i + 1);
    }
    // --wait-timeout-ms and --restart are optional; when absent, the time-out keeps its default of
    // 60000.
    for (const char *name : {"--wait-pid", "--root", "--package", "--sha256", "--size", "--version"})
        require(seen.contains(QLatin1String(name)));
    require(QDir::isAbsolutePath(command.rootDirectory) && QDir::isAbsolutePath(command.packagePath));
    // Only lower-case hexadecimal passes here, so a writer must lower the digest first.
    require(isLowerHex64(command.sha256) && !command.version.isEmpty());
    return command;
}

} // namespace orvanel::platform
