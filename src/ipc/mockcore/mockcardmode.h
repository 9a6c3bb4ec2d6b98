#pragma once

#include "orvanel_protocol.pb.h"

#include <cstdint>
#include <string>

namespace orvanel::mockcore {

// What the two card modes (mockcards.h, mockcarddocuments.h) share: which game requests are card
// requests, the card a request names and the view it must name. A request for an unknown card is
// refused with INVALID_PARAMETER, one for a view other than the card's last with INVALID_STATE;
// CARD_OPEN gives the card a new view (views count from 1 across all cards).
class MockCardMode
{
public:
    virtual ~MockCardMode() = default;

    // True when the operation is a card request; then the reply carries its answer.
    bool handle(const protocol::GameRequest &request, protocol::GameReply &reply);
    // Lists the cards and the raw export switch in a snapshot.
    virtual void describe(protocol::GameSnapshot &snapshot) const = 0;
    // The card's label; empty when there is no such card.
    virtual std::string label(const std::string &id) const = 0;

protected:
    std::uint64_t nextView() { return ++lastView; }

    // CREATE_CARD.
    virtual void create(const protocol::GameRequest &request, protocol::GameReply &reply) = 0;
    // The view the card was last opened under; null when there is no such card.
    virtual std::uint64_t *view(const std::string &id) = 0;
    // CARD_OPEN, once the card has its new view.
    virtual void open(const std::string &id, protocol::GameReply &reply) = 0;
    // CARD_SAVE, CARD_PREVIEW, CARD_CLONE, CARD_RESTORE and CARD_DELETE of a card at its last view.
    virtual void change(const protocol::GameRequest &request, protocol::GameReply &reply) = 0;

private:
    std::uint64_t lastView = 0;
};

// A refused card request.
void refuseCard(protocol::GameReply &reply, protocol::ServiceResult::Code code, const char *message);

} // namespace orvanel::mockcore
