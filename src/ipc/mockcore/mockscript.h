#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvanel::mockcore {

// The scripted mode: "ORVANEL_MOCK_SCRIPT" (or "--mock-script=FILE") names a JSON file that says,
// per operation, what the mock core sends in place of its own answer, so that a test can put any
// frame on the wire, wrong ones included:
//
//   {"formatVersion": 1,
//    "operations": {
//      "HELLO":            [step, ...],   the answer to the client hello
//      "VALIDATE_RUNTIME": [step, ...]    a service request, by its operation's protocol name
//    }}
//
// The n-th request of an operation gets the n-th step of its list; the last step repeats. A step
// is an object, so that other kinds of step can join it; today it holds one member:
//
//   {"frames": [{"id": 3 | "request", "envelope": "<Base64 of a serialised Envelope>"}, ...]}
//
// Each frame goes out as given, in order: "id" is its frame id ("request" stands for the id of
// the request being answered), and the envelope's bytes are not even parsed. An empty list sends
// nothing. Operations the script does not name are served as usual.
class MockScript
{
public:
    // The script in the file; throws std::runtime_error naming what is wrong with it.
    static MockScript load(const QString &path);

    // The frames of the next step for a request of this operation, ready to write; nothing when
    // the script leaves the operation to the mock core.
    std::optional<QList<QByteArray>> nextFrames(const QString &operation, std::uint64_t requestId);

private:
    struct ScriptedFrame {
        std::optional<std::uint64_t> id; // none: the request's own id
        QByteArray envelope;
    };
    struct Step {
        QList<ScriptedFrame> frames;
    };

    QHash<QString, QList<Step>> m_steps;
    QHash<QString, int> m_used;
};

} // namespace orvanel::mockcore
