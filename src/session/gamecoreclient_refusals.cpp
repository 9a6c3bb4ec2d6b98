// What a refused request reads as when the core gave no reason: the error must still say what
// failed, since pages and the session manager take an empty error for no failure at all.
#include "gamecoreclient.h"

namespace orvanel {

using protocol::GameRequest;

// Gives each request operation a fixed, translated sentence naming the action that was refused. It
// reads none of the client's state, so the same operation always yields the same wording in a
// given language.
QString GameCoreClient::refusalText(int operation)
{
    // The int is compared against the GameRequest operation values, so a caller can pass the
    // operation recorded for a command without converting it first.
    switch (operation) {
    // CATALOG is the only case not worded as a refusal: a refused CATALOG reads as a failed
    // catalog validation.
    case GameRequest::CATALOG:
        return tr("Core catalog validation failed.");
    case GameRequest::OPEN:
        return tr("The core refused to open the game.");
    case GameRequest::OPEN_CORE:
        return tr("The core refused to open its settings.");
    case GameRequest::QUERY:
        return tr("The core refused to report its settings.");
    case GameRequest::NATIVE_OPTIONS:
        return tr("The core refused to change the settings.");
    case GameRequest::AUDIO:
        return tr("The core refused to change the audio settings.");
    case GameRequest::OUTPUT:
        return tr("The core refused to change the audio output.");
    case GameRequest::OUTPUTS:
        return tr("The core refused to list the audio outputs.");
    case GameRequest::DISPLAY:
        return tr("The core refused to change the display settings.");
    case GameRequest::SD1_VIEW:
        return tr("The core refused to change the SD1 screen.");
    case GameRequest::WINDOW:
        return tr("The core refused to change the game window.");
    case GameRequest::PATCHES:
        return tr("The core refused to change the patches.");
    case GameRequest::READERS:
        return tr("The core refused to change the card readers.");
    case GameRequest::CREATE_CARD:
        return tr("The core refused to create the card.");
    case GameRequest::INSERT:
        return tr("The core refused to insert the card.");
    case GameRequest::EJECT:
        return tr("The core refused to eject the card.");
    case GameRequest::CARD_OPEN:
        return tr("The core refused to open the card.");
    case GameRequest::CARD_SAVE:
        return tr("The core refused to save the card.");
    case GameRequest::CARD_CLONE:
        return tr("The core refused to copy the card.");
    case GameRequest::CARD_RESTORE:
        return tr("The core refused to restore the card.");
    case GameRequest::CARD_PREVIEW:
        return tr("The core refused to preview the card.");
    case GameRequest::CARD_DELETE:
        return tr("The core refused to delete the card.");
    case GameRequest::CROSSHAIR_ASSET:
        return tr("The core refused the crosshair image.");
    case GameRequest::START:
        return tr("The core refused to start the game.");
    case GameRequest::STOP:
        return tr("The core refused to stop the game.");
    // CLOSE is the request closeCore sends to release an idle core whose session is open, so a
    // refusal here means the core would not release.
    case GameRequest::CLOSE:
        return tr("The core refused to close the session.");
    // This covers any operation without its own case, such as DIAGNOSTICS or INPUT_LIVE, and any
    // number outside the enum. The text is still non-empty, so the failure is never read as no
    // failure at all.
    default:
        return tr("The core refused the request.");
    }
}

} // namespace orvanel
