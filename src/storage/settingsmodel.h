#pragma once

#include "settingdefinition.h"
#include "settingsresolver.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

namespace orvanel {

class SettingsCoreLookup;

// The frontend settings: the list model behind every settings page, and the getters through which
// the rest of the program reads the settings it depends on (theme, language, capture folder,
// statistics, close behaviour).
//
// The model shows the settings of one scope ("global", "system" with a system id, "game" with a
// game id) and one category as rows. Values are never cached: the overrides of each scope live in
// one document of the frontend document store (on the default database path), every edit is
// written at once, and every getter reads the store again. GUI thread only.
class SettingsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString currentScope READ currentScope NOTIFY contextChanged)
    Q_PROPERTY(QString scopeId READ scopeId NOTIFY contextChanged)
    Q_PROPERTY(QString contextTitle READ contextTitle NOTIFY contextChanged)
    Q_PROPERTY(QString currentCategory READ currentCategory WRITE setCurrentCategory NOTIFY currentCategoryChanged)
    Q_PROPERTY(QStringList availableCategories READ availableCategories NOTIFY contextChanged)
    Q_PROPERTY(bool showAdvanced READ showAdvanced WRITE setShowAdvanced NOTIFY showAdvancedChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(QVariantMap statistics READ statistics NOTIFY statisticsChanged)
    Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString captureDirectory READ captureDirectory NOTIFY captureDirectoryChanged)

public:
    enum Role {
        SettingKeyRole = Qt::UserRole + 1, // the dotted key
        SettingNameRole,                   // English label from the schema
        SettingDescriptionRole,            // English explanation, may be empty
        SettingTypeRole,                   // "bool", "enum", "int", ...: chooses the editor
        SettingValueRole,                  // the effective value
        DefaultValueRole,                  // the schema default
        InheritedValueRole,                // the value without the current scope's own override
        SettingSourceRole,                 // "Default", "Global", "System" or "Game override"
        OverriddenRole,                    // the current scope's document overrides the key
        MinimumValueRole,                  // inclusive bound, undefined when none
        MaximumValueRole,                  // inclusive bound, undefined when none
        StepValueRole,                     // editor increment, undefined when none
        EnumValuesRole,                    // the allowed values of an "enum"
        RequiredSettingRole,
        AdvancedSettingRole,               // listed only while showAdvanced is on
        RestartRequiredRole,               // takes effect at the next game launch
        ReadOnlySettingRole,               // shown, never edited
        SettingCategoryRole,               // the page tab
    };
    Q_ENUM(Role)

    // One shown setting.
    struct Row {
        SettingDefinition definition;
        QVariant value;
        QVariant inheritedValue;
        QString source;
        bool overridden = false;
    };

    // coreManager answers system, game and core-schema lookups; it is not owned and may be null
    // (then only the frontend's own settings exist at every scope).
    explicit SettingsModel(SettingsCoreLookup *coreManager = nullptr, QObject *parent = nullptr);
    ~SettingsModel() override;

    // The frontend schema compiled into the program; empty when the resource is missing or broken.
    static QList<SettingDefinition> loadSchema();
    // The store key of a scope's document.
    static QString documentKey(const QString &scope, const QString &scopeId);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString currentScope() const { return m_currentScope; }
    QString scopeId() const { return m_scopeId; }
    QString contextTitle() const { return m_contextTitle; }
    QString currentCategory() const { return m_currentCategory; }
    void setCurrentCategory(const QString &category);
    QStringList availableCategories() const { return m_availableCategories; }
    bool showAdvanced() const { return m_showAdvanced; }
    void setShowAdvanced(bool show);
    QString lastError() const { return m_lastError; }

    // Global-scope getters with fixed fallbacks; each reads the global document afresh.
    QVariantMap statistics() const;   // "interface.statistics.*" without the prefix, checked and clamped
    QString theme() const;            // "Graphite", else "Silver fox"
    QString language() const;         // "english" or "chinese-simplified", else "system"
    // language() without a model: the interface language as stored, for a start that ends before
    // the settings are loaded.
    static QString storedLanguage();
    QString captureDirectory() const; // the override when a non-empty text, else the default capture folder
    QString closeAction() const;      // "tray" or "quit", else "ask"
    bool minimizeOnGameEntry() const; // the override when a boolean, else true

    // Accepts only "ask", "tray" and "quit"; writes the global override.
    bool setCloseAction(const QString &choice);

    // The scope's document; empty when it does not exist or cannot be read (logged).
    static QJsonObject readScope(const QString &scope, const QString &scopeId);
    // Sets or removes one override, unchecked. An empty scope means the current scope and scope id;
    // any other scope is taken with an empty scope id. Rows are not rebuilt.
    bool writeOverride(const QString &key, const QVariant &value, bool remove, const QString &scope);

    Q_INVOKABLE bool setStatistics(const QString &key, const QVariant &value);
    Q_INVOKABLE void configure(const QString &scope, const QString &scopeId = QString());
    Q_INVOKABLE void configureFrontend();
    Q_INVOKABLE void configureCore(const QString &systemId);
    Q_INVOKABLE void setSettingValue(const QString &key, const QVariant &value);
    Q_INVOKABLE void setCaptureDirectoryUrl(const QUrl &directory);
    Q_INVOKABLE void clearOverride(const QString &key);
    Q_INVOKABLE void triggerAction(const QString &key);

signals:
    void captureDirectoryChanged();
    void statisticsChanged();
    void themeChanged();
    void languageChanged();
    void contextChanged();
    void currentCategoryChanged();
    void showAdvancedChanged();
    void lastErrorChanged();
    void actionTriggered(const QString &key);

private:
    struct ScopeIds {
        QString systemId;
        QString gameId;
    };

    void reload();
    void setError(const QString &text);
    // Switches scope and title; false (with the error set) for an unknown scope word.
    bool enterScope(const QString &scope, const QString &scopeId);
    // Sets the definitions and categories of the scope and keeps or replaces the category.
    void setDefinitions(QList<SettingDefinition> definitions, bool announceCategory);
    QList<SettingDefinition> definitionsForScope(const QString &scope, const QString &scopeId) const;
    ScopeIds scopeIds() const;
    static QJsonObject globalOverrides();
    // The global override of key when it is one of the accepted texts, else the fallback.
    static QString globalChoice(const QString &key, const QStringList &accepted, const QString &fallback);
    const SettingDefinition *findDefinition(const QString &key) const;
    const SettingDefinition *findFrontendDefinition(const QString &key) const;

    SettingsCoreLookup *m_coreManager = nullptr;
    QList<SettingDefinition> m_frontendSchema;
    QList<SettingDefinition> m_definitions;
    QList<Row> m_rows;
    QStringList m_availableCategories;
    QString m_currentScope;
    QString m_scopeId;
    QString m_contextTitle;
    QString m_currentCategory;
    bool m_showAdvanced = false;
    QString m_lastError;
};

} // namespace orvanel
