#pragma once

#include "orvanel_protocol.pb.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

namespace orvanel::mockcore {

// The log of what reached the mock core, for tests: the file named by "ORVANEL_MOCK_RECORD" gets one
// JSON object per line, appended in one write each so that several mock processes can share it:
//   {"event": "start", "arguments": [...], "workingDirectory": "...", "environment": {ORVANEL_* only}}
//   {"event": "request", "operation": "MAINTENANCE_RELEASE", "leaseId": "...", "resourceId": "..."}
//   {"event": "grant", "leaseId": "..."} (the lease id a MAINTENANCE_ACQUIRE is answered with)
//   {"event": "input", "line": "release"} (a line read in maintenance mode)
//   {"event": "overlay", "path": "...", "mapped": true} (game mode: the overlay file it was given)
//   {"event": "frame", "id": 3, "envelope": "<Base64>"} (every frame received, as it came)
//   {"event": "inputRequest", "operation": "MONITOR", "gameId": "...", "sessionId": 9, "revision": 2,
//    "handle": 5, "learnTarget": 0, "selector": "...", "enabled": false, "documentBytes": 0}
//    (input mode, and the live requests of the game mode)
//   {"event": "inputFocus", "sessionId": 9, "focused": true}
// Each line is written before the mock answers, so a test that has the answer sees the line.
// Without the variable nothing is written.
class MockRecord
{
public:
    explicit MockRecord(const QString &file);

    // False without a record file: callers may skip preparing what they would log.
    bool enabled() const { return !file.isEmpty(); }

    void start(const QStringList &arguments);
    void request(const protocol::ServiceRequest &request);
    void grant(const std::string &leaseId);
    void input(const QByteArray &line);
    void overlay(const QString &path, bool mapped);
    void frame(std::uint64_t id, const QByteArray &envelope);
    void inputRequest(const protocol::InputRequest &request);
    void inputFocus(const protocol::InputFocus &focus);

private:
    void append(const QJsonObject &entry);

    QString file;
};

} // namespace orvanel::mockcore
