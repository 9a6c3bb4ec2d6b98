/*
 * Opens a game in the binding editor and keeps a per-game device preference. familyOf and
 * supportsPreview decide which games may open. With a real core, openPreview resets the editor's
 * selection and caches, loads the stored preference, and then either attaches to the game already
 * running in that family's core or opens a fresh session. Without a core, it fills the rows from
 * two bundled JSON resources, or from rows kept earlier for the same game. Both preference
 * functions key the store by m_gameId, so they act on the game opened last.
 */
#include "inputbindingmodel.h"

#include "frontenddocumentstore.h"
#include "gamecoreclient.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInputEditor, "orvanel.input.editor")

namespace orvanel {

namespace {

// The only game the sample data describes; without a real core, supportsPreview accepts just this
// id.
const QString kPreviewGame = QStringLiteral("igspc.pm2008-m203cn");

// A failed open sets *ok false and returns an empty array, so callers must check the flag: an
// opened empty file also returns empty.
QByteArray readResource(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

// Gives one stored document per game, e.g. "input-view/igspc.pm2008-m203cn".
QString preferenceKey(const QString &game)
{
    return QStringLiteral("input-view/") + game;
}

} // namespace

// The family is the text before the first dot, so "igspc.pm2008-m203cn" gives "igspc", and an id
// without a dot is its own family. It is the key into coreConfigs, gameCores and maintenanceCores.
QString InputBindingModel::familyOf(const QString &game)
{
    const int dot = game.indexOf(QLatin1Char('.'));
    return dot < 0 ? game : game.left(dot);
}

bool InputBindingModel::supportsPreview(const QString &game) const
{
    if (!realCore())
        return game == kPreviewGame;
    if (!coreConfigs.contains(familyOf(game)))
        return false;
    return game.startsWith(QLatin1String("igspc.")) || game.startsWith(QLatin1String("konami-viper."));
}

bool InputBindingModel::openPreview(const QString &game)
{
    errorText.clear();
    // Refuses while there are unsaved edits, while a regional copy is in any state, or while the
    // editor is busy. This refusal emits nothing.
    if (dirty() || regionalCopyState != 0 || editorBusy())
        return false;
    const QString family = familyOf(game);
    if (maintenanceCores.contains(family))
        return false;

    if (realCore()) {
        if (!supportsPreview(game))
            return false;
        m_gameId = game;
        stagedDisplays = {};
        m_selectedId.clear();
        m_bindingIndex = 0;
        m_listening = false;
        m_group = QStringLiteral("p1");
        rowsList.clear();
        savedRows.clear();
        defaultRows.clear();
        previewDevices.clear();
        controlCache = {};
        m_deviceId.clear();
        deviceChoiceSettled = false;
        // m_gameId is already the new game here, so the preference read belongs to it.
        loadDevicePreference();

        const InputCoreConfig config = coreConfigs.value(family);
        const QString native = nativeGameIdOf(game);

        GameCoreClient *client = gameCores.value(family);
        // An active core of this family can only be edited live for the game it is running. Any
        // other game of that family is refused with a message.
        if (client && client->active()) {
            if (client->gameId() == game)
                return session.openRunning(client->inputCore());
            errorText = QCoreApplication::translate(
                "Orvanel", "Stop the running game before editing another game's input settings");
            emit changed();
            return false;
        }
        // Native ids apply when the config has a context or the game has an explicit mapping;
        // regionalTargets and reopenAfterCopy use the same rule.
        const bool nativeIds = !config.context.isEmpty() || nativeGameIds.contains(game);
        return session.open(config.program, config.package, config.state, native, config.providers, family,
                            config.context, nativeIds, QJsonObject());
    }

    // The preview path clears the rows before checking support, so a refused game leaves an empty
    // editor and still emits changed.
    rowsList.clear();
    savedRows.clear();
    defaultRows.clear();
    m_gameId = game;
    stagedDisplays = {};
    m_selectedId.clear();
    m_listening = false;
    m_bindingIndex = 0;
    m_group = QStringLiteral("p1");
    if (!supportsPreview(game)) {
        emit changed();
        return false;
    }
    bool devicesOpened = false;
    bool gameOpened = false;
    const QByteArray devicesJson = readResource(QStringLiteral(":/input-data/devices-preview.json"), &devicesOpened);
    const QByteArray gameJson = readResource(QStringLiteral(":/input-data/pm2008-preview.json"), &gameOpened);
    if (!devicesOpened || !gameOpened) {
        emit changed();
        return false;
    }
    loadDeviceCatalog(previewCatalogDevices(devicesJson, previewDeviceFilter));

    const QJsonArray actions = QJsonDocument::fromJson(gameJson).object().value(QStringLiteral("actions")).toArray();
    for (const QJsonValue &value : actions) {
        const QJsonObject action = value.toObject();
        BindingRow row{action.value(QStringLiteral("id")).toString(), action.value(QStringLiteral("group")).toString(),
                       action.value(QStringLiteral("name")).toString(), action.value(QStringLiteral("key")).toString(),
                       {}};
        // Prefixes each sample pad with "sample-xbox/", so setBindingIndex can split off
        // "sample-xbox" and select that catalog device.
        for (const QJsonValue &pad : action.value(QStringLiteral("pads")).toArray())
            row.pads.append(QStringLiteral("sample-xbox/") + pad.toString());
        defaultRows.append(row);
    }
    // Rows kept for this game in previewSavedRows win over the defaults.
    savedRows = previewSavedRows.value(game, defaultRows);
    rowsList = savedRows;
    m_selectedId = QStringLiteral("p1.face.left");
    emit changed();
    // Succeeds only if at least one action was read; JSON without an "actions" array gives no rows
    // and false.
    return !rowsList.isEmpty();
}

void InputBindingModel::loadDevicePreference()
{
    QString error;
    const QJsonObject stored = FrontendDocumentStore(documentStorePath).read(preferenceKey(m_gameId), &error);
    // The error is only logged; the stored object is then converted as it came back.
    if (!error.isEmpty())
        qCWarning(lcInputEditor) << "Cannot load input view preference:" << error;
    devicePreference = stored.toVariantMap();
}

void InputBindingModel::saveDevicePreference(const QVariantMap &preference)
{
    devicePreference = preference;
    const QJsonObject payload = QJsonObject::fromVariantMap(preference);
    QString error;
    // Replaces the whole stored document with the payload. devicePreference has already changed in
    // memory even if saving fails.
    if (!FrontendDocumentStore(documentStorePath)
             .update(preferenceKey(m_gameId), [&payload](QJsonObject &document) { document = payload; }, &error))
        qCWarning(lcInputEditor) << "Cannot save input view preference:" << error;
}

} // namespace orvanel
