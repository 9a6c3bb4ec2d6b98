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
//      "VALIDATE_RUNTIME": [step, ...],   a service request, by its operation's protocol name
//      "START":            [step, ...]    a game request, likewise
//    }}
//
// The n-th request of an operation gets the n-th step of its list; the last step repeats. A step
// takes one of two forms:
//
//   {"frames": [{"id": 3 | "request", "envelope": "<Base64 of a serialised Envelope>"}, ...]}
//       Each frame goes out as given, in order, and nothing of the mock's own: "id" is its frame id
//       ("request" stands for the id of the request being answered), and the envelope's bytes are
//       not even parsed. An empty list sends nothing.
//
//   {"reply": "<Base64 Envelope>" | null, "events": ["<Base64 Envelope>", ...], "then": "..."}
//       Each member replaces that part of the mock's own answer and may be left out: "reply" goes
//       under the request's frame id (null sends none), "events" under frame id 0. "then" says
//       what the mock does once they are out: "exit:N" (exits with code N), "abort" (dies of
//       SIGABRT), "drop" (hangs up but keeps running), "silent" (answers nothing from now on).
//
// Operations the script does not name are served as usual.
class MockScript
{
public:
    enum class Then { Nothing, Exit, Abort, Drop, Silent };

    // One step, with its frames ready to write.
    struct Step {
        QList<QByteArray> frames;         // the "frames" form: all that goes out
        bool ownReply = true;             // otherwise the mock's own reply, unless replaced:
        std::optional<QByteArray> reply;  //   by this frame, or by none
        bool ownEvents = true;            // and its own events (game mode), unless replaced
        QList<QByteArray> events;
        Then then = Then::Nothing;
        int exitCode = 0;
    };

    // The script in the file; throws std::runtime_error naming what is wrong with it.
    static MockScript load(const QString &path);

    // The next step for a request of this operation, whose frame id is requestId; nothing when the
    // script leaves the operation to the mock core.
    std::optional<Step> nextStep(const QString &operation, std::uint64_t requestId);

private:
    struct ScriptedFrame {
        std::optional<std::uint64_t> id; // none: the request's own id
        QByteArray envelope;
    };
    struct ScriptedStep {
        bool framesForm = false;
        QList<ScriptedFrame> frames;              // the "frames" form
        std::optional<std::optional<QByteArray>> reply; // absent: own; null: none
        std::optional<QList<QByteArray>> events;
        Then then = Then::Nothing;
        int exitCode = 0;
    };

    QHash<QString, QList<ScriptedStep>> m_steps;
    QHash<QString, int> m_used;
};

} // namespace orvanel::mockcore
