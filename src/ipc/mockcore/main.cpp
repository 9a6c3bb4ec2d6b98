// orvanel_mock_core: a real core executable of this program for the built-in sample cores and
// for end-to-end tests. It answers "--orvanel-core-info", plays a game core on the endpoint named
// by "ORVANEL_GAME_ENDPOINT" (accepting only the session token of "ORVANEL_GAME_TOKEN"), an input
// service on "ORVANEL_INPUT_ENDPOINT" (token "ORVANEL_INPUT_TOKEN") when it is started without service
// initialisation, and otherwise serves the protocol in service mode on "ORVANEL_SERVICE_ENDPOINT" with
// the token of "ORVANEL_SERVICE_TOKEN"; "--orvanel-maintenance" holds maintenance until it is released;
// "--orvanel-validate-game" and "--orvanel-probe-external" judge content (mockvalidation.h);
// "--orvanel-data-locations" says where a game's user data lives (mocklocations.h). See
// mockbehaviour.h for the test behaviours it can be asked for, mocksetup.h for the set-up file
// beside the program, mockscript.h for its scripted mode, mockgame.h for the game mode with its
// cards (mockcards.h) and mockinput.h for the input mode.

#include "mockbehaviour.h"
#include "mockcapabilities.h"
#include "mockdescriptor.h"
#include "mocklocations.h"
#include "mockmaintenance.h"
#include "mockrecord.h"
#include "mockscript.h"
#include "mockserver.h"
#include "mocksetup.h"
#include "mockvalidation.h"
#include "platform/writesignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvanel;

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM is the front end's polite stop: leave the event loop and exit 0. The handler only writes
// to a pipe; the event loop does the rest.
void handleTerminate(QCoreApplication &app, bool ignore)
{
    if (ignore) {
        std::signal(SIGTERM, SIG_IGN);
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.exit(0); });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

void writeAll(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

[[noreturn]] void sleepForever()
{
    for (;;)
        QThread::sleep(60);
}

int printDescriptor(const mockcore::MockBehaviour &behaviour)
{
    if (behaviour.has("info-unknown")) {
        writeAll(stderr, "orvanel_mock_core: unknown option\n");
        return 1;
    }
    if (behaviour.has("info-crash"))
        std::abort();
    if (behaviour.has("info-hang"))
        sleepForever();
    if (behaviour.infoDelayMs > 0)
        QThread::msleep(ulong(behaviour.infoDelayMs));
    if (behaviour.has("info-flood")) {
        writeAll(stdout, QByteArray(600 * 1000, ' '));
        writeAll(stderr, QByteArray(500 * 1000, 'e'));
        sleepForever();
    }
    QJsonObject descriptor;
    try {
        descriptor = mockcore::mockDescriptor(behaviour);
    } catch (const std::exception &error) {
        writeAll(stderr, QByteArray("orvanel_mock_core: ") + error.what() + '\n');
        return 2;
    }
    writeAll(stdout, QJsonDocument(descriptor).toJson(QJsonDocument::Compact) + '\n');
    if (behaviour.has("info-remove-self"))
        QFile::remove(QCoreApplication::applicationFilePath());
    if (behaviour.has("info-exit-3")) {
        writeAll(stderr, "mock core refused the probe\n");
        return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The plain Unix event dispatcher wakes up faster than the GLib one, and the mock core's only
    // work is answering a socket.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    mockcore::MockBehaviour behaviour = mockcore::MockBehaviour::fromProcess(arguments);
    try {
        mockcore::applySetupFile(behaviour, QCoreApplication::applicationFilePath(), arguments);
    } catch (const std::exception &error) {
        writeAll(stderr, QByteArray("orvanel_mock_core: ") + error.what() + '\n');
        return 2;
    }
    if (!behaviour.pidFile.isEmpty()) {
        QFile pid(behaviour.pidFile);
        if (pid.open(QIODevice::WriteOnly | QIODevice::Append))
            pid.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    }
    mockcore::MockRecord record(behaviour.recordFile);
    record.start(arguments);
    if (const std::optional<int> code = mockcore::runHelperCommand(behaviour, arguments))
        return *code;
    if (const std::optional<int> code = mockcore::runDataLocations(behaviour, arguments))
        return *code;
    if (arguments.contains(QLatin1String("--orvanel-core-info")))
        return printDescriptor(behaviour);
    if (arguments.contains(QLatin1String("--orvanel-maintenance")))
        return mockcore::runMaintenance(behaviour, record);

    if (behaviour.fileSizeLimit > 0) {
        // Writes past the limit fail with EFBIG, as on a full disk, instead of ending the program.
        platform::reportWriteSignalsAsErrors();
        const rlimit limit{rlim_t(behaviour.fileSizeLimit), rlim_t(behaviour.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

    // A game core without service initialisation is started on its game endpoint, an input service
    // on its input endpoint.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const bool gameEndpoint = environment.contains(QStringLiteral("ORVANEL_GAME_ENDPOINT"));
    const bool inputEndpoint = !gameEndpoint && environment.contains(QStringLiteral("ORVANEL_INPUT_ENDPOINT"));
    if (inputEndpoint)
        behaviour.inputService = true;
    const QString prefix = gameEndpoint ? QStringLiteral("ORVANEL_GAME_")
        : inputEndpoint                 ? QStringLiteral("ORVANEL_INPUT_")
                                        : QStringLiteral("ORVANEL_SERVICE_");
    const QString endpoint = environment.value(prefix + QStringLiteral("ENDPOINT"));
    const QString token = environment.value(prefix + QStringLiteral("TOKEN"));
    if (endpoint.isEmpty() || token.isEmpty()) {
        writeAll(stderr, "orvanel_mock_core: no endpoint or token given\n");
        return 2;
    }

    handleTerminate(app, behaviour.has("ignore-sigterm"));
    if (behaviour.stderrBytes > 0)
        writeAll(stderr, QByteArray(behaviour.stderrBytes, 'e'));
    mockcore::MockScript script;
    if (!behaviour.scriptFile.isEmpty()) {
        try {
            script = mockcore::MockScript::load(behaviour.scriptFile);
        } catch (const std::exception &error) {
            writeAll(stderr, QByteArray("orvanel_mock_core: ") + error.what() + '\n');
            return 2;
        }
    }
    if (behaviour.has("no-listen"))
        return app.exec(); // until the front end gives up and ends it
    try {
        mockcore::mockCapabilities(behaviour);
    } catch (const std::exception &error) {
        writeAll(stderr, QByteArray("orvanel_mock_core: ") + error.what() + '\n');
        return 2;
    }
    const mockcore::MockServer::Endpoint kind = gameEndpoint ? mockcore::MockServer::Endpoint::Game
        : inputEndpoint                                       ? mockcore::MockServer::Endpoint::Input
                                                              : mockcore::MockServer::Endpoint::Service;
    mockcore::MockServer server(behaviour, std::move(script), record, kind, endpoint, token);
    QString error;
    if (!server.listen(&error)) {
        writeAll(stderr, "orvanel_mock_core: cannot listen: " + error.toUtf8() + '\n');
        return 3;
    }
    return app.exec();
}
