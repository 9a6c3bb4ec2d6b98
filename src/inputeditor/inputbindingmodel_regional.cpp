/*
 * Finds the regional variants that can receive the edited game's saved input settings and drives
 * the copy through regionalCopyState: 0 idle, 1 waiting for the session to close, 2 copying, 3
 * reopening. applyAllRegions snapshots the source config, the opened choice, the targets, the
 * document and the actions, then closes the session. startPreparedCopy hands that snapshot to
 * regionalCopy, and regionalCopyDone labels the results. reopenAfterCopy reopens the edited game
 * with its earlier choice. followRegionalCopy ends the copy when closing fails in state 1 or when
 * reopening settles in state 3, and finishRegionalCopy returns to 0.
 */
#include "inputbindingmodel.h"

#include "gamelibrarymodel.h"

#include <QSet>

// Copying the saved input settings of the edited game to its other regional variants: the
// editor's own session closes so that the copy can open each variant, then opens again as it was.

namespace orvanel {

// An explicit mapping wins. Otherwise the id is the part after the first dot, with dashes turned
// to underscores for igspc, so "igspc.pm2008-m203cn" gives "pm2008_m203cn".
QString InputBindingModel::nativeGameIdOf(const QString &game) const
{
    const auto known = nativeGameIds.constFind(game);
    if (known != nativeGameIds.constEnd())
        return *known;
    const int dot = game.indexOf(QLatin1Char('.'));
    QString native = dot < 0 ? game : game.mid(dot + 1);
    if (familyOf(game) == QLatin1String("igspc"))
        native.replace(QLatin1Char('-'), QLatin1Char('_'));
    return native;
}

QList<RegionalInputCopy::Target> InputBindingModel::regionalTargets() const
{
    QList<RegionalInputCopy::Target> targets;
    // Without a library or a real core the list is empty, which makes canCopyRegions false.
    if (!gameLibrary || !realCore())
        return targets;
    const QString family = familyOf(m_gameId);
    const InputCoreConfig config = coreConfigs.value(family);
    const QJsonObject current = session.client().openedChoice();
    const bool choices = session.client().nativeChoiceSupported();
    QSet<QString> taken;
    for (const QVariant &entry : gameLibrary->variantsForGame(m_gameId)) {
        const QVariantMap variant = entry.toMap();
        const QString game = variant.value(QStringLiteral("gameId")).toString();
        // Skips variants the library reports an error for and variants of another family, since
        // the copy runs with the edited family's core config.
        if (!variant.value(QStringLiteral("error")).toString().isEmpty() || familyOf(game) != family)
            continue;
        QJsonObject choice;
        const QVariantMap options = variant.value(QStringLiteral("launchOptions")).toMap();
        // A region choice is carried only when the core supports native choices and the variant's
        // launch options name a region. A missing configuration becomes an empty string.
        if (choices && options.contains(QStringLiteral("region"))) {
            choice.insert(QStringLiteral("region"), QJsonValue::fromVariant(options.value(QStringLiteral("region"))));
            choice.insert(QStringLiteral("configuration"), options.value(QStringLiteral("configuration")).toString());
        }
        // The key separates one game under different choices, e.g. game "g", region "eu",
        // configuration "a" gives "g|eu|a". A game can therefore be a target once per distinct
        // choice, and repeats are dropped through taken.
        const QString key = choice.isEmpty()
            ? game
            : game + QLatin1Char('|') + choice.value(QStringLiteral("region")).toVariant().toString() + QLatin1Char('|')
                + choice.value(QStringLiteral("configuration")).toString();
        // The edited game itself, in the form the session has open, is the copy's source.
        if (taken.contains(key) || (game == m_gameId && (choice.isEmpty() || choice == current)))
            continue;
        taken.insert(key);
        const QString name = variant.value(QStringLiteral("name")).toString();
        // Each target carries the game, its native id, the native-id rule used by openPreview, the
        // choice, and the variant's name, or its region when the name is empty.
        targets.append(RegionalInputCopy::Target{
            game, nativeGameIdOf(game), !config.context.isEmpty() || nativeGameIds.contains(game), choice,
            name.isEmpty() ? variant.value(QStringLiteral("region")).toString() : name});
    }
    return targets;
}

// Rebuilds the whole target list on each call.
int InputBindingModel::regionalTargetCount() const
{
    return int(regionalTargets().size());
}

bool InputBindingModel::canCopyRegions() const
{
    // A real core needs a running session; the preview only needs rows.
    if (realCore() ? !session.isRunning() : rowsList.isEmpty())
        return false;
    // Not while a game runs in a core, while busy, or with unsaved edits, so the copy always sends
    // the saved document.
    if (runningCore() || busy() || dirty())
        return false;
    if (maintenanceCores.contains(familyOf(m_gameId)))
        return false;
    return !regionalTargets().isEmpty();
}

bool InputBindingModel::applyAllRegions()
{
    if (!canCopyRegions())
        return false;
    const QString family = familyOf(m_gameId);
    const InputCoreConfig config = coreConfigs.value(family);
    // Everything the copy and the reopening need is captured before session.close() below.
    // pendingCopyProfile is the choice reopenAfterCopy restores.
    pendingCopySource = RegionalInputCopy::Source{config.program, config.package, config.state, family, config.context};
    pendingCopyProfile = session.client().openedChoice();
    pendingCopyTargets = regionalTargets();
    pendingCopyDocument = session.document().toJson();
    pendingCopyActions = session.document().actions;
    m_regionalCopyResults.clear();
    errorText.clear();
    // Learning is cancelled before the session it listens through is closed.
    cancelLearning();
    // State 1 and both signals go out before the close, so views already see the copy as busy.
    regionalCopyState = 1;
    emit changed();
    emit liveStateChanged();
    session.close();
    return true;
}

void InputBindingModel::startPreparedCopy()
{
    // If the copy refuses to start, the editor reopens at once, with no results recorded.
    regionalCopyState = 2;
    if (!regionalCopy.start(pendingCopySource, pendingCopyTargets, pendingCopyDocument, pendingCopyActions))
        reopenAfterCopy();
}

void InputBindingModel::regionalCopyDone(const QVariantMap &result)
{
    // Results arrive as a list of region maps. With a library, any entry without a label takes the
    // region the library gives for its game.
    m_regionalCopyResults = result.value(QStringLiteral("regions")).toList();
    if (gameLibrary) {
        for (QVariant &entry : m_regionalCopyResults) {
            QVariantMap region = entry.toMap();
            if (!region.value(QStringLiteral("label")).toString().isEmpty())
                continue;
            region.insert(QStringLiteral("label"),
                          gameLibrary->gameById(region.value(QStringLiteral("game")).toString()).value(QStringLiteral("region")));
            entry = region;
        }
    }
    reopenAfterCopy();
}

void InputBindingModel::reopenAfterCopy()
{
    regionalCopyState = 3;
    const QString family = familyOf(m_gameId);
    const auto config = coreConfigs.constFind(family);
    const bool found = config != coreConfigs.constEnd();
    // Without a config for the family, session.open still gets the native id, the family and the
    // saved choice, but an empty program, package and state, no providers and no context.
    const bool nativeIds = (found && !config->context.isEmpty()) || nativeGameIds.contains(m_gameId);
    const bool opened = found ? session.open(config->program, config->package, config->state, nativeGameIdOf(m_gameId),
                                             config->providers, family, config->context, nativeIds, pendingCopyProfile)
                              : session.open(QString(), QString(), QString(), nativeGameIdOf(m_gameId), false, family,
                                             QString(), nativeIds, pendingCopyProfile);
    // A refusal may already have ended the copy through the session's change signal.
    if (!opened && regionalCopyState == 3)
        finishRegionalCopy();
}

void InputBindingModel::followRegionalCopy()
{
    // In state 1, an idle session carrying an error means it did not close.
    if (regionalCopyState == 1 && !session.busy() && !session.error().isEmpty()) {
        // The session did not close: nothing was copied.
        m_regionalCopyResults = {QVariantMap{{QStringLiteral("game"), m_gameId},
                                             {QStringLiteral("result"), QStringLiteral("failed")},
                                             {QStringLiteral("reason"), session.error()}}};
        finishRegionalCopy();
    } else if (regionalCopyState == 3 && !session.busy() && (session.isRunning() || !session.error().isEmpty())) {
        finishRegionalCopy();
    }
}

void InputBindingModel::finishRegionalCopy()
{
    // State 0 lets openPreview and the copy checks accept work again.
    regionalCopyState = 0;
    // `busy` follows the copy: its change is told before the result.
    emit changed();
    emit liveStateChanged();
    emit regionalCopyFinished();
}

} // namespace orvanel
