// The player-card editor's side of the client. The editor's commands and its document map are not
// built yet; until then QML sees an empty card document.
#include "gamecoreclient.h"

namespace orvanel {

QVariantMap GameCoreClient::cardDocument() const
{
    return cardEditorMap(cardEditorDocument);
}

QVariantMap GameCoreClient::cardEditorMap(const protocol::CardEditorDocument &document) const
{
    Q_UNUSED(document)
    return {};
}

} // namespace orvanel
