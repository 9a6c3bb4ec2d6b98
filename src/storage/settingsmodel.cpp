/*
 * Builds the rows of a settings page for one scope and one category, and serves the global getters
 * the rest of the program reads. The configure functions set the scope and title through
 * enterScope, gather definitions from the frontend schema and, at system or game scope, from the
 * core lookup, emit contextChanged and then call reload. reload resolves each shown definition
 * through SettingsResolver over the scope documents. Edits are checked against the current
 * definitions and written through writeOverride, then the rows are rebuilt. The getters read the
 * global document from the store on every call.
 */
#include "settingsmodel.h"

#include "frontenddocumentstore.h"
#include "platform/storageroots.h"
#include "settingscorelookup.h"
#include "settingsschema.h"
#include "settingsscopedocument.h"
#include "variantnumber.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QJsonValue>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace orvanel {
namespace {

// The scope words as QStrings, so they can be compared with the scope arguments and stored in
// m_currentScope.
const QString kGlobal = QString::fromUtf16(settingsscope::kGlobal);
const QString kSystem = QString::fromUtf16(settingsscope::kSystem);
const QString kGame = QString::fromUtf16(settingsscope::kGame);

const QString kThemeKey = QStringLiteral("interface.theme");
const QString kLanguageKey = QStringLiteral("general.language");
const QString kCaptureDirectoryKey = QStringLiteral("interface.captureDirectory");
const QString kCloseActionKey = QStringLiteral("interface.closeAction");
const QString kMinimizeKey = QStringLiteral("interface.minimizeOnGameEntry");
// Keys under this prefix make up the statistics map, where each is stored under the rest of its
// key after the prefix.
const QString kStatisticsPrefix = QStringLiteral("interface.statistics.");

const QString kGlobalTitle = QStringLiteral("Global settings");
const QString kInterfaceCategory = QStringLiteral("Interface");

// A number for the range checks: a number, or (beyond the shared rule) a text that reads as one, as
// a range setting takes a number given as text. Booleans are not numbers, and neither is NaN or an
// infinity (NaN compares false with both bounds and would slip through any range).
bool numberOf(const QVariant &value, double *number)
{
    std::optional<double> found;
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double text = value.toString().toDouble(&ok);
        if (ok && std::isfinite(text))
            found = text;
    } else {
        // Every other kind is handed to finiteNumber, and its empty result means "no number".
        found = finiteNumber(value);
    }
    // On failure *number is left untouched, so callers keep the 0 they started with.
    if (found)
        *number = *found;
    return found.has_value();
}

// Values are compared in their JSON form, the form in which schemas declare them and documents store
// them. QVariant's own equality converts between kinds (true equals "true", 1 equals "1"), which
// would let a text pass for a number and store it as such.
bool sameValue(const QVariant &a, const QVariant &b)
{
    return QJsonValue::fromVariant(a) == QJsonValue::fromVariant(b);
}

bool isOneOf(const QVariantList &values, const QVariant &value)
{
    // True at the first match. An empty list matches nothing, so an "enum" with no values rejects
    // every edit in setSettingValue.
    return std::any_of(values.cbegin(), values.cend(), [&value](const QVariant &v) { return sameValue(v, value); });
}

bool isRangeType(const QString &type)
{
    // Only these two types get the bound checks; "enum" is checked against its list instead.
    return type == QLatin1StringView("int") || type == QLatin1StringView("float");
}

// The whole-number form of an "int" statistics value, rounded as QVariant rounds; a text that reads
// as a number counts as that number, anything else as 0.
qint64 wholeNumberOf(const QVariant &value)
{
    double number = 0;
    if (!numberOf(value, &number))
        return 0;
    // The value is clamped to the int range before rounding, so 1e12 gives INT_MAX and "3.6" gives
    // 4.
    return qRound64(std::clamp(number, double(INT_MIN), double(INT_MAX)));
}

// The bounds of an "int" statistics setting as whole numbers; a missing bound leaves that side open.
qint64 lowerBound(const SettingDefinition &d) { return d.minimum.isValid() ? d.minimum.toLongLong() : INT_MIN; }
// Without a bound, that side is open only as far as the int range, which matches the clamp in
// wholeNumberOf.
qint64 upperBound(const SettingDefinition &d) { return d.maximum.isValid() ? d.maximum.toLongLong() : INT_MAX; }

QString trOrvanel(const char *text)
{
    // The context must match the "Orvanel" context of the QT_TRANSLATE_NOOP markers, or the lookup
    // finds no translation.
    return QCoreApplication::translate("Orvanel", text);
}

} // namespace

// The frontend schema is read only here. The initial scope, title and category are set before
// configure runs, so that setDefinitions can keep the Interface category when the schema has it.
SettingsModel::SettingsModel(SettingsCoreLookup *coreManager, QObject *parent)
    : QAbstractListModel(parent)
    , m_coreManager(coreManager)
    , m_frontendSchema(loadSchema())
    , m_currentScope(kGlobal)
    , m_contextTitle(kGlobalTitle)
    , m_currentCategory(kInterfaceCategory)
{
    // Builds the global definitions and rows at once. Its signals fire before anything can be
    // connected.
    configure(kGlobal, QString());
}

SettingsModel::~SettingsModel() = default;

QList<SettingDefinition> SettingsModel::loadSchema()
{
    return settingsschema::readFile(QString::fromUtf16(settingsschema::kFrontendResource),
                                    QString::fromUtf16(settingsschema::kFrontendCategory));
}

QString SettingsModel::documentKey(const QString &scope, const QString &scopeId)
{
    return settingsscope::documentKey(scope, scopeId);
}

// ---- list model ------------------------------------------------------------------------------

int SettingsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SettingsModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes from other models, other columns or rows beyond m_rows, so stale indexes
    // after a reset return nothing.
    if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() < 0
        || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    const SettingDefinition &d = row.definition;
    // Value, source, inheritance and override state come from the Row. All other roles come from
    // the definition, whose category is rewritten on the frontend page.
    switch (role) {
    case SettingKeyRole: return d.key;
    case SettingNameRole: return d.name;
    case SettingDescriptionRole: return d.description;
    case SettingTypeRole: return d.type;
    case SettingValueRole: return row.value;
    case DefaultValueRole: return d.defaultValue;
    case InheritedValueRole: return row.inheritedValue;
    case SettingSourceRole: return row.source;
    case OverriddenRole: return row.overridden;
    case MinimumValueRole: return d.minimum;
    case MaximumValueRole: return d.maximum;
    case StepValueRole: return d.step;
    case EnumValuesRole: return d.values;
    case RequiredSettingRole: return d.required;
    case AdvancedSettingRole: return d.advanced;
    case RestartRequiredRole: return d.restartRequired;
    case ReadOnlySettingRole: return d.readOnly;
    case SettingCategoryRole: return d.category;
    default: return QVariant();
    }
}

QHash<int, QByteArray> SettingsModel::roleNames() const
{
    return {
        {SettingKeyRole, "settingKey"},
        {SettingNameRole, "settingName"},
        {SettingDescriptionRole, "settingDescription"},
        {SettingTypeRole, "settingType"},
        {SettingValueRole, "settingValue"},
        {DefaultValueRole, "defaultValue"},
        {InheritedValueRole, "inheritedValue"},
        {SettingSourceRole, "settingSource"},
        {OverriddenRole, "overridden"},
        {MinimumValueRole, "minimumValue"},
        {MaximumValueRole, "maximumValue"},
        {StepValueRole, "stepValue"},
        {EnumValuesRole, "enumValues"},
        {RequiredSettingRole, "requiredSetting"},
        {AdvancedSettingRole, "advancedSetting"},
        {RestartRequiredRole, "restartRequired"},
        {ReadOnlySettingRole, "readOnlySetting"},
        {SettingCategoryRole, "settingCategory"},
    };
}

// ---- scope and category ------------------------------------------------------------------------

bool SettingsModel::enterScope(const QString &scope, const QString &scopeId)
{
    // An unknown word changes nothing, so the previous scope and rows stay.
    if (scope != kGlobal && scope != kSystem && scope != kGame) {
        setError(trOrvanel(QT_TRANSLATE_NOOP("Orvanel", "Unknown settings scope: %1")).arg(scope));
        return false;
    }
    // The scope is taken even when the lookup below finds nothing. The title then stays the global
    // title.
    m_currentScope = scope;
    m_scopeId = scopeId;
    m_contextTitle = kGlobalTitle;
    // Without a lookup, or when the system or game is unknown, the title stays "Global settings".
    if (m_coreManager && scope == kSystem) {
        if (const auto core = m_coreManager->lookupCoreForSystem(scopeId))
            m_contextTitle = core->systemName + QStringLiteral(" configuration");
    } else if (m_coreManager && scope == kGame) {
        if (const auto game = m_coreManager->lookupGame(scopeId))
            m_contextTitle = game->title + QStringLiteral(" overrides");
    }
    return true;
}

void SettingsModel::setDefinitions(QList<SettingDefinition> definitions, bool announceCategory)
{
    m_definitions = std::move(definitions);
    m_availableCategories.clear();
    // Categories are listed in the order they first appear among the definitions.
    for (const SettingDefinition &d : std::as_const(m_definitions)) {
        if (!m_availableCategories.contains(d.category))
            m_availableCategories.append(d.category);
    }
    // When the current category is gone, the first one is chosen. With no definitions, value(0)
    // gives an empty category, which shows no rows.
    if (!m_availableCategories.contains(m_currentCategory)) {
        m_currentCategory = m_availableCategories.value(0);
        announceCategory = true;
    }
    if (announceCategory)
        emit currentCategoryChanged();
}

QList<SettingDefinition> SettingsModel::definitionsForScope(const QString &scope, const QString &scopeId) const
{
    QList<SettingDefinition> definitions;
    // A definition appears only at the scopes it lists.
    const auto listedAt = [&scope](const SettingDefinition &d) { return d.scopes.contains(scope); };
    std::copy_if(m_frontendSchema.cbegin(), m_frontendSchema.cend(), std::back_inserter(definitions), listedAt);
    // Global scope, or no lookup: only the frontend's own definitions.
    if (!m_coreManager || (scope != kSystem && scope != kGame))
        return definitions;

    std::optional<SettingsCoreInfo> core;
    if (scope == kSystem) {
        // A system scope with an empty id looks nothing up.
        if (!scopeId.isEmpty())
            core = m_coreManager->lookupCoreForSystem(scopeId);
    } else if (const auto game = m_coreManager->lookupGame(scopeId); game && !game->systemId.isEmpty()) {
        core = m_coreManager->lookupCore(game->coreId);
    }
    // A key declared by both the frontend and the core is listed twice, as each declares it.
    if (core)
        std::copy_if(core->settings.cbegin(), core->settings.cend(), std::back_inserter(definitions), listedAt);
    return definitions;
}

// Order matters: the definitions must be in place before contextChanged lets views read
// availableCategories, and before reload filters by category.
void SettingsModel::configure(const QString &scope, const QString &scopeId)
{
    if (!enterScope(scope, scopeId))
        return;
    setDefinitions(definitionsForScope(scope, scopeId), false);
    emit contextChanged();
    reload();
}

void SettingsModel::configureFrontend()
{
    // The result is ignored because kGlobal is always accepted.
    enterScope(kGlobal, QString());
    // The frontend page shows the appearance, capture, language, close and statistics settings
    // together on one tab, whatever categories the schema gives them.
    static const QStringList kFrontendPageKeys = {kThemeKey, kCaptureDirectoryKey, kLanguageKey, kMinimizeKey,
                                                  kCloseActionKey};
    // Fills m_definitions directly instead of through setDefinitions, since the category is forced
    // below.
    m_definitions.clear();
    for (SettingDefinition d : definitionsForScope(kGlobal, QString())) {
        if (!kFrontendPageKeys.contains(d.key) && !d.key.startsWith(kStatisticsPrefix))
            continue;
        // Forcing the category puts every selected setting on the single Interface tab.
        d.category = kInterfaceCategory;
        m_definitions.append(std::move(d));
    }
    m_availableCategories = {kInterfaceCategory};
    m_currentCategory = kInterfaceCategory;
    // Emitted unconditionally, even when the category was already Interface.
    emit currentCategoryChanged();
    emit contextChanged();
    reload();
}

void SettingsModel::configureCore(const QString &systemId)
{
    // Unlike configure, only the core's own settings are shown here, with no frontend ones, and
    // only those listed at system scope.
    enterScope(kSystem, systemId);
    QList<SettingDefinition> definitions;
    if (m_coreManager) {
        const QList<SettingDefinition> coreSettings = m_coreManager->lookupCoreSettings(systemId);
        std::copy_if(coreSettings.cbegin(), coreSettings.cend(), std::back_inserter(definitions),
                     [](const SettingDefinition &d) { return d.scopes.contains(kSystem); });
    }
    // true: currentCategoryChanged is always emitted on entering a core page.
    setDefinitions(std::move(definitions), true);
    emit contextChanged();
    reload();
}

void SettingsModel::setCurrentCategory(const QString &category)
{
    // Unknown categories are ignored without an error.
    if (category == m_currentCategory || !m_availableCategories.contains(category))
        return;
    m_currentCategory = category;
    emit currentCategoryChanged();
    reload();
}

void SettingsModel::setShowAdvanced(bool show)
{
    if (show == m_showAdvanced)
        return;
    m_showAdvanced = show;
    emit showAdvancedChanged();
    reload();
}

// The ids the resolver layers need for the current scope.
SettingsModel::ScopeIds SettingsModel::scopeIds() const
{
    // At system scope only the system layer applies above global.
    if (m_currentScope == kSystem)
        return {m_scopeId, QString()};
    if (m_currentScope == kGame) {
        // At game scope the system id comes from the game's lookup. An unknown game, or no lookup,
        // leaves it empty, so the system layer is skipped.
        const auto game = m_coreManager ? m_coreManager->lookupGame(m_scopeId) : std::nullopt;
        return {game ? game->systemId : QString(), m_scopeId};
    }
    // Global scope: both ids empty, so only the global layer applies.
    return {};
}

void SettingsModel::reload()
{
    // A full reset, since both the row count and every row may change.
    beginResetModel();
    m_rows.clear();

    // One rebuild reads each scope's document once, however many rows resolve through it.
    QHash<QString, QJsonObject> documents;
    // The resolver keeps a copy of this lambda, which refers to documents. Both live only until
    // reload returns.
    const SettingsResolver::OverridesReader overridesOf = [this, &documents](const QString &scope,
                                                                             const QString &scopeId) {
        const QString key = documentKey(scope, scopeId);
        auto found = documents.find(key);
        if (found == documents.end())
            found = documents.insert(key, settingsscope::overridesOf(readScope(scope, scopeId)));
        return *found;
    };
    const SettingsResolver resolver(overridesOf);

    const ScopeIds ids = scopeIds();
    // Also goes through the cache, so the current scope's document is not read twice.
    const QJsonObject own = overridesOf(m_currentScope, m_scopeId);
    for (const SettingDefinition &d : std::as_const(m_definitions)) {
        // Rows of other categories, and advanced rows while they are hidden, are left out.
        if (d.category != m_currentCategory || (d.advanced && !m_showAdvanced))
            continue;
        Row row;
        row.definition = d;
        const SettingsResolver::Result effective = resolver.resolve(d, ids.systemId, ids.gameId);
        row.value = effective.value;
        row.source = effective.source;
        // Excluding the current scope gives the value the row would have without its own override.
        // At game scope, with a global override X and a game override Y, value is Y from "Game
        // override" and inheritedValue is X. At global scope, inheritedValue is the default.
        row.inheritedValue = resolver.resolve(d, ids.systemId, ids.gameId, m_currentScope).value;
        // Both values are replaced here, after the source was taken, so the source still names
        // where the empty text came from.
        if (d.key == kCaptureDirectoryKey) {
            // An empty capture folder means the default one; the page shows where screenshots go.
            if (row.value.toString().isEmpty())
                row.value = platform::capturesRoot();
            if (row.inheritedValue.toString().isEmpty())
                row.inheritedValue = platform::capturesRoot();
        }
        // Taken from the document itself, even for a key the definition does not list at this
        // scope.
        row.overridden = own.contains(d.key);
        m_rows.append(std::move(row));
    }
    endResetModel();
}

// ---- edits -------------------------------------------------------------------------------------

const SettingDefinition *SettingsModel::findDefinition(const QString &key) const
{
    // The first match wins. Where the frontend and the core both declare a key, the frontend's
    // definition is listed first.
    const auto found = std::find_if(m_definitions.cbegin(), m_definitions.cend(),
                                    [&key](const SettingDefinition &d) { return d.key == key; });
    return found == m_definitions.cend() ? nullptr : &*found;
}

const SettingDefinition *SettingsModel::findFrontendDefinition(const QString &key) const
{
    const auto found = std::find_if(m_frontendSchema.cbegin(), m_frontendSchema.cend(),
                                    [&key](const SettingDefinition &d) { return d.key == key; });
    return found == m_frontendSchema.cend() ? nullptr : &*found;
}

void SettingsModel::setSettingValue(const QString &key, const QVariant &value)
{
    const SettingDefinition *d = findDefinition(key);
    // Unknown keys, read-only settings and settings not listed at the current scope are dropped
    // without an error.
    if (!d || d->readOnly || !d->scopes.contains(m_currentScope))
        return;
    if (d->type == QLatin1StringView("enum") && !isOneOf(d->values, value)) {
        setError(trOrvanel(QT_TRANSLATE_NOOP("Orvanel", "Choose one of the available values.")));
        return;
    }
    // With bounds 0 to 10: 10 passes, 10.5 and "abc" fail, and "5" passes as a number but is
    // stored as the text it came in as.
    if (isRangeType(d->type)) {
        // Bounds are inclusive; the step is the editor's business, and an "int" may take a fraction.
        double number = 0;
        if (!numberOf(value, &number) || (d->minimum.isValid() && number < d->minimum.toDouble())
            || (d->maximum.isValid() && number > d->maximum.toDouble())) {
            setError(trOrvanel(QT_TRANSLATE_NOOP("Orvanel", "Value is outside the allowed range.")));
            return;
        }
    }
    // Other types, such as "bool", reach the store unchecked. On success, writeOverride clears the
    // error.
    if (writeOverride(key, value, false, QString()))
        reload();
}

void SettingsModel::clearOverride(const QString &key)
{
    // No definition check: any key can be removed from the current scope's document.
    if (writeOverride(key, QVariant(), true, QString()))
        reload();
}

void SettingsModel::setCaptureDirectoryUrl(const QUrl &directory)
{
    // Non-local URLs are ignored. Local ones pass the same checks as any edit.
    if (directory.isLocalFile())
        setSettingValue(kCaptureDirectoryKey, directory.toLocalFile());
}

void SettingsModel::triggerAction(const QString &key)
{
    // Only announces the key; the action itself is up to the listeners.
    emit actionTriggered(key);
}

void SettingsModel::setError(const QString &text)
{
    // Equal texts emit nothing, and an empty text clears the error.
    if (text == m_lastError)
        return;
    m_lastError = text;
    emit lastErrorChanged();
}

// ---- scope documents -------------------------------------------------------------------------

QJsonObject SettingsModel::readScope(const QString &scope, const QString &scopeId)
{
    QString error;
    // A store object per call. A read error is only logged, and the caller gets what the store
    // returned.
    const QJsonObject document = FrontendDocumentStore().read(documentKey(scope, scopeId), &error);
    if (!error.isEmpty())
        qWarning() << "Cannot read frontend settings:" << error;
    return document;
}

bool SettingsModel::writeOverride(const QString &key, const QVariant &value, bool remove, const QString &scope)
{
    // An empty scope means the current scope and its id. Any named scope is written with an empty
    // id, so kSystem here would address the id-less system document.
    const QString targetScope = scope.isEmpty() ? m_currentScope : scope;
    const QString targetId = scope.isEmpty() ? m_scopeId : QString();
    QString error;
    // The store hands over the document, applyOverride edits it in place, and update writes it
    // back.
    const bool written = FrontendDocumentStore().update(
        documentKey(targetScope, targetId),
        [&](QJsonObject &document) {
            settingsscope::applyOverride(document, targetScope, targetId, key, value, remove);
        },
        &error);
    if (!written) {
        // The store's error text becomes lastError, and the rows are left as they were.
        setError(error);
        return false;
    }
    setError(QString());
    // Only global overrides feed the getters, so only they announce a change.
    if (targetScope == kGlobal) {
        if (key == kThemeKey)
            emit themeChanged();
        if (key == kCaptureDirectoryKey)
            emit captureDirectoryChanged();
        if (key == kLanguageKey)
            emit languageChanged();
        if (key.startsWith(kStatisticsPrefix))
            emit statisticsChanged();
    }
    return true;
}

QJsonObject SettingsModel::globalOverrides()
{
    // Static and uncached: every getter pays a store read.
    return settingsscope::overridesOf(readScope(kGlobal, QString()));
}

// ---- global getters ----------------------------------------------------------------------------

QString SettingsModel::globalChoice(const QString &key, const QStringList &accepted, const QString &fallback)
{
    // Exact, case-sensitive texts only: "graphite" or "Tray" fall back like any unknown value.
    const QJsonValue value = globalOverrides().value(key);
    // Numbers, booleans and a missing key fall back too.
    return value.isString() && accepted.contains(value.toString()) ? value.toString() : fallback;
}

QString SettingsModel::theme() const
{
    // Only "Graphite" is accepted, so any other stored text yields "Silver fox".
    return globalChoice(kThemeKey, {QStringLiteral("Graphite")}, QStringLiteral("Silver fox"));
}

QString SettingsModel::language() const
{
    return storedLanguage();
}

QString SettingsModel::storedLanguage()
{
    return globalChoice(kLanguageKey, {QStringLiteral("english"), QStringLiteral("chinese-simplified")},
                        QStringLiteral("system"));
}

QString SettingsModel::closeAction() const
{
    return globalChoice(kCloseActionKey, {QStringLiteral("tray"), QStringLiteral("quit")}, QStringLiteral("ask"));
}

bool SettingsModel::minimizeOnGameEntry() const
{
    const QJsonValue value = globalOverrides().value(kMinimizeKey);
    // A missing or non-boolean override means true.
    return value.isBool() ? value.toBool() : true;
}

QString SettingsModel::captureDirectory() const
{
    const QJsonValue value = globalOverrides().value(kCaptureDirectoryKey);
    // An empty text counts as unset.
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return platform::capturesRoot();
}

QVariantMap SettingsModel::statistics() const
{
    const QJsonObject overrides = globalOverrides();
    QVariantMap statistics;
    // Driven by the schema, not the document: stored keys the schema lacks are dropped, and every
    // declared statistics key is present.
    for (const SettingDefinition &d : m_frontendSchema) {
        if (!d.key.startsWith(kStatisticsPrefix))
            continue;
        QVariant value = overrides.value(d.key).toVariant();
        // A missing value, or one outside a non-empty value list, falls back to the schema
        // default.
        if (!value.isValid() || (!d.values.isEmpty() && !isOneOf(d.values, value)))
            value = d.defaultValue;
        if (d.type == QLatin1StringView("int"))
            value = int(std::clamp(wholeNumberOf(value), lowerBound(d), std::max(lowerBound(d), upperBound(d))));
        statistics.insert(d.key.mid(kStatisticsPrefix.size()), value);
    }
    return statistics;
}

// ---- global writers ----------------------------------------------------------------------------

bool SettingsModel::setStatistics(const QString &key, const QVariant &value)
{
    // key is the short form, as in the statistics map.
    const QString fullKey = kStatisticsPrefix + key;
    const SettingDefinition *d = findFrontendDefinition(fullKey);
    if (!d)
        return false;
    if (!d->values.isEmpty() && !isOneOf(d->values, value))
        return false;
    // With bounds 0 to 10, 10.4 rounds to 10 and passes, while 10.6 rounds to 11 and fails. The
    // value is written as given, not rounded.
    if (d->type == QLatin1StringView("int")) {
        double number = 0;
        // Needed because wholeNumberOf maps non-numbers to 0, which could pass the bounds.
        if (!numberOf(value, &number))
            return false;
        const qint64 whole = wholeNumberOf(value);
        if (whole < lowerBound(*d) || whole > upperBound(*d))
            return false;
    }
    // Only a real boolean is accepted: true and "true" differ here.
    if (d->type == QLatin1StringView("bool") && value.typeId() != QMetaType::Bool)
        return false;
    // Writing what is already in force would only bump the revision and wake every reader.
    const QVariant current = statistics().value(key);
    // Compared with the checked and clamped value in force, so writing the default when no
    // override exists returns true without writing.
    if (current.isValid() && sameValue(current, value))
        return true;
    // Always the global document with an empty id; statisticsChanged comes from writeOverride.
    if (!writeOverride(fullKey, value, false, kGlobal))
        return false;
    // Rows show only the current scope's page, so only a global page needs rebuilding.
    if (m_currentScope == kGlobal)
        reload();
    return true;
}

bool SettingsModel::setCloseAction(const QString &choice)
{
    // The same three words closeAction accepts; the value is written even when it is already in
    // force.
    if (choice != QLatin1StringView("ask") && choice != QLatin1StringView("tray") && choice != QLatin1StringView("quit"))
        return false;
    if (!writeOverride(kCloseActionKey, choice, false, kGlobal))
        return false;
    setError(QString());
    // As in setStatistics, only a global page shows this setting's row.
    if (m_currentScope == kGlobal)
        reload();
    return true;
}

} // namespace orvanel
