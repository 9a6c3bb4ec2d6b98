// Catalogue validation: which installed games the core can run. The validation run itself and the
// reuse of earlier answers are not built yet; until then a CATALOG answer is taken as current and
// its games go nowhere.
#include "gamecoreclient.h"

namespace orvanel {

bool GameCoreClient::catalogAnswerCurrent() const
{
    return true;
}

void GameCoreClient::receiveCatalog(const protocol::GameReply &reply)
{
    Q_UNUSED(reply)
}

void GameCoreClient::finishCatalog(const QString &error)
{
    Q_UNUSED(error) // no catalogue validation runs in this client yet
}

void GameCoreClient::validateCatalog()
{
}

} // namespace orvanel
