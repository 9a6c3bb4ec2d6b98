#include "translationmanager.h"

#include "storage/settingsmodel.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace orvanel {

TranslationManager::TranslationManager(SettingsModel *settings, QObject *parent)
    : TranslationManager(settings, parent, Sources())
{
}

TranslationManager::TranslationManager(SettingsModel *settings, QObject *parent, Sources sources)
    : QObject(parent)
    , m_settings(settings)
    , m_sources(std::move(sources))
{
    if (m_settings)
        connect(m_settings, &SettingsModel::languageChanged, this, &TranslationManager::apply);
    start();
}

TranslationManager::TranslationManager(const QString &languageSetting)
    : TranslationManager(languageSetting, Sources())
{
}

TranslationManager::TranslationManager(const QString &languageSetting, Sources sources)
    : m_fixedSetting(languageSetting)
    , m_sources(std::move(sources))
{
    start();
}

void TranslationManager::start()
{
    // The catalogue's resource is an object library of orvanel_resources, registered by the
    // linker before main; nothing has to be initialised by name here.
    if (m_sources.qtTranslationsPath.isEmpty())
        m_sources.qtTranslationsPath = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!m_sources.uiLanguages)
        m_sources.uiLanguages = [] { return QLocale::system().uiLanguages(); };
    apply();
}

TranslationManager::~TranslationManager()
{
    removeCatalogues();
}

QString TranslationManager::resolveLocale(const QString &setting, const QStringList &uiLanguages)
{
    if (setting == QLatin1String("chinese-simplified"))
        return QStringLiteral("zh_CN");
    if (setting == QLatin1String("english"))
        return QStringLiteral("en");
    for (const QString &language : uiLanguages) {
        // Traditional Chinese too: Simplified is the one Chinese catalogue there is.
        if (language.startsWith(QLatin1String("zh"), Qt::CaseInsensitive))
            return QStringLiteral("zh_CN");
        if (language.startsWith(QLatin1String("en"), Qt::CaseInsensitive))
            return QStringLiteral("en");
    }
    return QStringLiteral("en");
}

void TranslationManager::apply()
{
    // Qt writes UI languages in BCP 47 form ("zh-Hans-CN", "en-US"); only their start counts here.
    const QString setting = m_settings ? m_settings->language() : m_fixedSetting;
    const QString locale = resolveLocale(setting, m_sources.uiLanguages());
    if (locale == m_locale)
        return;

    removeCatalogues();
    if (locale == QLatin1String("zh_CN")) {
        // Qt's catalogues are optional: without them Qt's own texts stay English.
        if (m_qtBaseCatalogue.load(QStringLiteral("qtbase_zh_CN"), m_sources.qtTranslationsPath))
            QCoreApplication::installTranslator(&m_qtBaseCatalogue);
        if (m_qtDeclarativeCatalogue.load(QStringLiteral("qtdeclarative_zh_CN"), m_sources.qtTranslationsPath))
            QCoreApplication::installTranslator(&m_qtDeclarativeCatalogue);
        // Installed last, so it is consulted first. It is part of the program: without it the
        // build itself is broken.
        if (!m_applicationCatalogue.load(m_sources.applicationCatalogue))
            qFatal("The bundled Simplified Chinese translation could not be loaded.");
        QCoreApplication::installTranslator(&m_applicationCatalogue);
    }
    m_locale = locale;
    ++m_revision;
    emit languageChanged();
}

void TranslationManager::removeCatalogues()
{
    QCoreApplication::removeTranslator(&m_applicationCatalogue);
    QCoreApplication::removeTranslator(&m_qtDeclarativeCatalogue);
    QCoreApplication::removeTranslator(&m_qtBaseCatalogue);
}

} // namespace orvanel
