#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>

namespace orvanel {

class SettingsModel;

// Decides the interface language from "general.language" and installs the catalogues that go with
// it: for Simplified Chinese, Qt's own "qtbase_zh_CN" and "qtdeclarative_zh_CN" and then the
// program's catalogue, which is consulted first because it is installed last; for English,
// nothing, since English is the source language. Published to QML as "translationManager"; QML
// reads revision in bindings of texts translated at run time. GUI thread only.
class TranslationManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString locale READ locale NOTIFY languageChanged)
    Q_PROPERTY(int revision READ revision NOTIFY languageChanged)

public:
    // Where the catalogues and the system's languages come from. The defaults are the product's;
    // tests point them at catalogues they build themselves.
    struct Sources {
        QString applicationCatalogue = QStringLiteral(":/i18n/orvanel_zh_CN.qm");
        QString qtTranslationsPath;                  // empty: Qt's own translations folder
        std::function<QStringList()> uiLanguages;    // empty: the system locale's UI languages
    };

    // settings: not owned; its languageChanged applies the new choice. The first locale is in
    // place when the constructor returns.
    explicit TranslationManager(SettingsModel *settings, QObject *parent = nullptr);
    TranslationManager(SettingsModel *settings, QObject *parent, Sources sources);
    // A fixed "general.language" value instead of a settings model: for a start that ends before
    // its settings are loaded, yet tells the user why in the interface's language.
    explicit TranslationManager(const QString &languageSetting);
    TranslationManager(const QString &languageSetting, Sources sources);
    ~TranslationManager() override;

    // "zh_CN" or "en": "chinese-simplified" and "english" as set (exact, case-sensitive); anything
    // else follows the first UI language that starts with "zh" or "en", in any case; else "en".
    static QString resolveLocale(const QString &setting, const QStringList &uiLanguages);

    QString locale() const { return m_locale; }
    int revision() const { return m_revision; }

public slots:
    // Installs the catalogues of the current setting; does nothing when the locale stays.
    void apply();

signals:
    void languageChanged();

private:
    void start();
    void removeCatalogues();

    SettingsModel *m_settings = nullptr;
    QString m_fixedSetting; // read when there is no settings model
    Sources m_sources;
    QTranslator m_applicationCatalogue;
    QTranslator m_qtBaseCatalogue;
    QTranslator m_qtDeclarativeCatalogue;
    QString m_locale;
    int m_revision = 0;
};

} // namespace orvanel
