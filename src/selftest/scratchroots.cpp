#include "scratchroots.h"

#include "frontenddocumentstore.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace orvanel::selftest {
namespace {

Q_LOGGING_CATEGORY(lcSelfTest, "orvanel.selftest")

struct Root {
    const char *variable;
    const char *folder;
};

constexpr Root kRoots[] = {
    {"ORVANEL_CONFIG_ROOT", "config"},   {"ORVANEL_STATE_ROOT", "state"},    {"ORVANEL_CACHE_ROOT", "cache"},
    {"ORVANEL_LIBRARY_ROOT", "library"}, {"ORVANEL_CORE_DATA_ROOT", "cores"},
};

bool navigationStateRoot(const char *variable)
{
    return qstrcmp(variable, "ORVANEL_CONFIG_ROOT") == 0 || qstrcmp(variable, "ORVANEL_STATE_ROOT") == 0;
}

} // namespace

std::unique_ptr<ScratchRoots> ScratchRoots::create(bool navigationState)
{
    std::unique_ptr<ScratchRoots> roots(new ScratchRoots);
    if (!roots->m_folder.isValid()) {
        qCritical().noquote() << "Cannot create the scratch storage roots of the self-test run:"
                              << roots->m_folder.errorString();
        return nullptr;
    }
    for (const Root &root : kRoots) {
        if (qEnvironmentVariableIsEmpty(root.variable) || (navigationState && navigationStateRoot(root.variable)))
            roots->redirect(root.variable, QDir(roots->path()).filePath(QLatin1String(root.folder)));
    }
    // No message: the scenario's own exit code says that its fixture failed.
    if (navigationState && !writeNavigationStateFixture())
        return nullptr;
    return roots;
}

void ScratchRoots::redirect(const char *variable, const QString &folder)
{
    qputenv(variable, QFile::encodeName(folder));
    m_redirected << QLatin1String(variable) + QLatin1Char('=') + folder;
}

void ScratchRoots::log() const
{
    for (const QString &root : m_redirected)
        qCInfo(lcSelfTest).noquote() << "Self-test storage root" << root;
}

bool writeNavigationStateFixture()
{
    const QJsonObject state = QJsonDocument::fromJson(R"({
        "formatVersion": 2,
        "lastSelectedGameId": "igspc.sd1-m112cn",
        "games": {
            "igspc.sd1-m112cn": {"lastPlayed": "2026-09-19T01:00:00Z"},
            "igspc.rf5-m102cn": {"lastPlayed": "2026-09-18T01:00:00Z"}
        }
    })").object();
    return FrontendDocumentStore().update(QStringLiteral("library/state"),
                                          [&state](QJsonObject &document) { document = state; });
}

} // namespace orvanel::selftest
