/*
 * Sorts game requests into card requests for the virtual steps: CREATE_CARD goes straight to
 * create, and every other card operation must name a known card. CARD_OPEN then issues a fresh
 * view, while the rest proceed only when they name the card's last view.
 */
#include "mockcardmode.h"

namespace orvanel::mockcore {

using protocol::GameRequest;
using protocol::ServiceResult;

void refuseCard(protocol::GameReply &reply, ServiceResult::Code code, const char *message)
{
    reply.set_status(code);
    reply.set_message(message);
}

bool MockCardMode::handle(const GameRequest &request, protocol::GameReply &reply)
{
    switch (request.operation()) {
    case GameRequest::CREATE_CARD:
        create(request, reply);
        return true;
    case GameRequest::CARD_OPEN:
    case GameRequest::CARD_SAVE:
    case GameRequest::CARD_PREVIEW:
    case GameRequest::CARD_CLONE:
    case GameRequest::CARD_RESTORE:
    case GameRequest::CARD_DELETE:
        break;
    default:
        return false;
    }

    std::uint64_t *last = view(request.card());
    if (!last) {
        refuseCard(reply, ServiceResult::INVALID_PARAMETER, "Unknown card");
        return true;
    }
    if (request.operation() == GameRequest::CARD_OPEN) {
        *last = nextView();
        open(request.card(), reply);
        return true;
    }
    // A view from before the last open or change is refused, so a stale editor cannot overwrite a
    // newer version.
    if (request.card_view() != *last) {
        refuseCard(reply, ServiceResult::INVALID_STATE, "Card changed; reopen it");
        return true;
    }
    change(request, reply);
    return true;
}

} // namespace orvanel::mockcore
