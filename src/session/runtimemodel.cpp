#include "runtimemodel.h"

#include "coremanager.h"
#include "platform/privatetemporaryfolder.h"

namespace orvanel {

RuntimeModel::RuntimeModel(CoreManager *coreManager, SettingsModel *settings, QObject *parent)
    : QObject(parent)
    , coreManager(coreManager)
    , settings(settings)
{
    connect(&client, &GameCoreClient::changed, this, &RuntimeModel::syncFromClient);
    // The client's final state is published before closed() comes; closed() marks the moment the
    // process is gone, which turns `active` false.
    connect(&client, &GameCoreClient::closed, this, &RuntimeModel::stateChanged);
    // The client knows the game by its "orvanel.mock." id; the outside by the front-end id.
    connect(&client, &GameCoreClient::gameStarted, this, [this] { emit gameStarted(summary.gameId); });
}

RuntimeModel::~RuntimeModel()
{
    // The members go before the QObject base would cut these: nothing of the client may reach a
    // half-destroyed model.
    disconnect(&client, nullptr, this, nullptr);
}

void RuntimeModel::startGame(const QString &gameId)
{
    if (active())
        return;
    const GameDescriptor *found = coreManager ? coreManager->findGame(gameId) : nullptr;
    if (!found)
        return;
    // A copy: the signals below reach receivers that may have the catalogue rescanned.
    const GameDescriptor game = *found;

    const QString program = coreManager->coreExecutablePath(game.coreId);
    if (program.isEmpty()) {
        setError(tr("No executable is configured for %1.").arg(game.coreName));
        return;
    }

    // Nothing a previous game stored survives into this one: the old folder goes at once.
    privateState.reset();
    privateState = platform::privateTemporaryFolder(QStringLiteral("om-XXXXXX"));
    if (!privateState || !privateState->isValid()) {
        privateState.reset();
        setError(tr("Cannot create private mock state."));
        return;
    }

    summary.gameId = gameId;
    summary.gameTitle = game.title;
    summary.systemName = game.systemName;
    summary.coreId = game.coreId;
    summary.coreName = game.coreName;
    emit sessionChanged();

    const QString folder = privateState->path();
    const QString clientGameId = QString(kSystemId) + QLatin1Char('.') + gameId;
    // Configuring returns the client to "Stopped" and clears its native id table: the table
    // follows.
    client.configure(program, folder, folder, folder, false, QString(kSystemId));
    client.setNativeGameIds({{clientGameId, gameId}});
    if (!client.start(clientGameId) && !client.error().isEmpty())
        setError(client.error());
}

void RuntimeModel::stop()
{
    client.leaveTools();
    client.stop();
}

void RuntimeModel::syncFromClient()
{
    QString state = client.state();
    // A start the client accepted before the core reported anything.
    if (client.active() && state == QLatin1String("Stopped"))
        state = QStringLiteral("Starting");
    if (client.error() != summary.errorString) {
        summary.errorString = client.error();
        emit errorChanged();
    }
    if (state != summary.state) {
        summary.state = state;
        emit stateChanged();
    }
    summary.fps = client.fps();
    summary.memoryMiB = client.memoryMiB();
    emit telemetryChanged();
}

void RuntimeModel::setError(const QString &text)
{
    summary.errorString = text;
    emit errorChanged();
}

} // namespace orvanel
