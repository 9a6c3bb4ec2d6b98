#include "nativeprocess.h"

#include "harlix/host_path.h"

#include <QProcess>

namespace orvanel::platform {
namespace {

QString resolved(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    // QString cannot hold invalid UTF-16 that survives toUtf8 unchanged; a NUL is still possible.
    const auto native = harlix::host_path::resolve(harlix::host_path::from_utf8({utf8.constData(), size_t(utf8.size())}));
    return QString::fromStdString(native.native());
}

} // namespace

void setNativeProgram(QProcess &process, const QString &program)
{
    process.setProgram(resolved(program));
}

QString filesystemPath(const QString &path)
{
    return resolved(path);
}

} // namespace orvanel::platform
