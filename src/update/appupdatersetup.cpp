#include "appupdatersetup.h"

#include "packages/publishersignature.h"

#include <QCoreApplication>

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
#include "platform/safeopen.h"

#include <QFile>
#include <QJsonDocument>
#endif

namespace orvanel {
namespace {

QJsonObject compiledInKeys()
{
    try {
        return feed::trustedPublisherKeys();
    } catch (const std::exception &) {
        // Without keys nothing verifies: every check then fails with the signature's message.
        return QJsonObject();
    }
}

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
constexpr qint64 kMaxTestKeysBytes = 1024 * 1024;

// A named file that cannot be read trusts nothing rather than falling back to the built-in keys.
QJsonObject testKeys(const QString &path)
{
    QFile file;
    if (!platform::openFileForReading(file, path) || file.size() > kMaxTestKeysBytes)
        return QJsonObject();
    return QJsonDocument::fromJson(file.read(kMaxTestKeysBytes)).object();
}
#endif

} // namespace

AppUpdaterSetup AppUpdaterSetup::forRunningProgram()
{
    AppUpdaterSetup setup;
    setup.framework = &platform::createUpdateManager;
    setup.trustedKeys = compiledInKeys();
#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
    if (const QString path = qEnvironmentVariable("ORVANEL_TEST_APP_UPDATE_KEYS"); !path.isEmpty())
        setup.trustedKeys = testKeys(path);
#endif
    setup.applicationDirectory = QCoreApplication::applicationDirPath();
    setup.applicationFile = QCoreApplication::applicationFilePath();
    setup.applicationVersion = QCoreApplication::applicationVersion();
    return setup;
}

} // namespace orvanel
