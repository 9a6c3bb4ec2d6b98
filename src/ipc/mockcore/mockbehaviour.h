#pragma once

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanel::mockcore {

// How the mock core behaves, for tests: chosen by arguments ("--mock-behaviour=a,b",
// "--mock-system=ID", "--mock-service=input", "--mock-job-delay-ms=N", "--mock-progress-ms=N",
// "--mock-capabilities=LIST") or, since a core in service or game mode is started without
// arguments, by the environment variables "ORVANEL_MOCK_BEHAVIOUR", "ORVANEL_MOCK_SYSTEM",
// "ORVANEL_MOCK_SERVICE", "ORVANEL_MOCK_JOB_DELAY_MS", "ORVANEL_MOCK_PROGRESS_MS" and
// "ORVANEL_MOCK_CAPABILITIES" (mockcapabilities.h). Only the mock core reads them; arguments win.
// "ORVANEL_MOCK_PID_FILE" names a file that receives the process id, so that tests can check that
// nothing is left running. "ORVANEL_MOCK_FSIZE_LIMIT" ("--mock-fsize-limit=N") limits the size of
// the files it writes to N bytes (RLIMIT_FSIZE), as a full disk would. "ORVANEL_MOCK_SCRIPT" ("--mock-script=FILE") names the script of the
// scripted mode (mockscript.h); "ORVANEL_MOCK_RECORD" ("--mock-record=FILE") the log of what
// reached it (mockrecord.h). A set-up file beside the program ("<program>.mock.json", mocksetup.h)
// wins over the environment and adds to its flags and capability edits; arguments win over both.
// In game mode "ORVANEL_MOCK_EVIDENCE" ("--mock-evidence=FILE") names the file it serves as its
// diagnostic evidence, and "ORVANEL_MOCK_NATIVE_OPTIONS" ("--mock-native-options=JSON") the native
// options object its snapshots start from (mockgame.h), "ORVANEL_MOCK_OUTPUTS" and
// "ORVANEL_MOCK_OUTPUTS_WARNING" its audio outputs and their warning (mocksettings.h), and "ORVANEL_MOCK_TOOLS"
// ("--mock-tools=FILE") the seed of its patches, readers, cards, audio and display (mocktools.h), and "ORVANEL_MOCK_CARDS"
// ("--mock-cards=FILE") its card documents (mockcarddocuments.h). "ORVANEL_MOCK_DATA_LOCATIONS"
// ("--mock-data-locations=FILE") names the answer about a game's user data (mocklocations.h).
// The job delay also holds a game-mode CATALOG answer for that long (mockgame.h).
//
// Behaviour flags (all off by default, giving a well-behaved core):
//   probe:     info-format-2, info-exit-3, info-crash, info-flood, info-hang, info-unknown,
//              info-init-v2, info-no-requirements, info-delay:N (answers after N ms),
//              info-remove-self (answers, then deletes its
//              own executable: a core that vanishes before the service starts),
//              info-no-service-init (no "service.initialization" in the descriptor or the hello:
//              a game core is then started on its game endpoint)
//   start:     no-listen (runs without ever listening on its endpoint), stderr:N (writes N bytes
//              to standard error in one piece as it starts)
//   handshake: hello-error, hello-wrong-id, hello-wrong-core, hello-requirements-mismatch,
//              hello-silent, bad-magic, flood, exit-early
//   service:   initialize-uppercase, stale-context, wrong-operation, invalid-utf8,
//              exit-after-initialize, job-fail, job-hang, metadata-array, result-code-9,
//              maintenance-empty-lease (MAINTENANCE_ACQUIRE granted without a lease id),
//              maintenance-release-silent (MAINTENANCE_RELEASE never answered),
//              maintenance-refuse-empty (MAINTENANCE_ACQUIRE refused BUSY with an empty message)
//   "--orvanel-maintenance" (mockmaintenance.h):
//              maintenance-crlf ("preparing\n", then "READY\r\n"), maintenance-no-newline ("READY"
//              only), maintenance-busy ("busy" on standard error, exit 1), maintenance-invalid-utf8
//              (the same with bytes that are not UTF-8), maintenance-flood (8192 bytes, no READY),
//              maintenance-silent (nothing), maintenance-ignore-release (stays after "release"),
//              maintenance-chatter (keeps writing after READY)
//   helper command lines and their service jobs (mockvalidation.h):
//              validate-refuse, validate-hang, validate-flood, probe-silent-fail, probe-hang,
//              probe-flood, probe-other-media-key
//   input:     reply-wrong-id, status-5, wrong-operation, stale-context, invalid-utf8, catalog-native-choice,
//              native-choice-invalid, native-choice-other, keys-257, save-not-durable, save-conflict,
//              exit:N (exits with code N right after opening an input session), ignore-close,
//              profile-before-aim (profiles served as version 5, without screens, aims and
//              positions) (mockinput.h)
//   game:      event-wrong-id (events under frame id 7), ignore-close (neither CLOSE nor the front
//              end hanging up ends it), patches-fail (PATCHES refused, mocktools.h),
//              display-readonly, audio-readonly (a core-wide session's display and audio settings
//              cannot be changed, mocksettings.h), controls-after-150-frames (once 150 frames
//              have run, one event asks for the controls action 1, the in-game settings),
//              clone-image-off-by-one (a clone's raw card image differs in its first byte),
//              settings-events (a core-wide settings session reports the idle core every 250 ms,
//              mockgame.h),
//              launch-options-dropped (native options keep no region and configuration sent,
//              mocksettings.h), no-cards (snapshots say nothing of cards: a core without card
//              readers), overlay-presenter (a running game shows its overlay and takes its frames,
//              mockgame.h)
//   "--orvanel-data-locations" (mocklocations.h):
//              locations-exit:N (exits with code N after printing), locations-hang (never answers)
//   "ORVANEL_STOP_FIXTURE" "hang" (set by the program's stop regression, not by a flag): stop-hang
//              (STOP answered, the game goes on), with ignore-close and ignore-sigterm
//   refusals:  refuse-empty:KIND (the request of this kind is refused, with no reason given and
//              nothing of it carried out: KIND is a game request's operation name such as OPEN,
//              OPEN_CORE, NATIVE_OPTIONS, START or CATALOG; OPEN also refuses an input session's
//              opening; HELLO refuses the hello and INITIALIZE the service set-up; one flag per kind)
//   any time:  chatty (100 KiB on standard error before every frame it sends), ignore-sigterm
//              (the polite stop does nothing)
struct MockBehaviour {
    QSet<QString> flags;
    QString systemId = QStringLiteral("orvanel.mock");
    bool inputService = false;
    int jobDelayMs = 0;
    int progressMs = 0; // extra PROGRESS events while a job runs; 0 for none
    QString pidFile;
    QString scriptFile;
    QString recordFile;
    QString evidenceFile;
    QString dataLocationsFile;
    QString toolsFile;
    // "ORVANEL_TEST_OVERLAY_PAUSED" of the program's stop regression: the file made once a running
    // game's overlay file asks for the overlay (the game pauses for it).
    QString pausedMarker;
    QString cardsFile;
    // The audio outputs of a developer core's copy: a file holding what "ORVANEL_MOCK_OUTPUTS"
    // would, named by its set-up file; the variable, when set, goes first.
    QString outputsFile;
    std::optional<QString> nativeOptions; // a JSON object's text, when given
    // Edits of the declared capabilities, applied in order (mockcapabilities.h).
    QStringList capabilityEdits;
    int stderrBytes = 0; // the number of the stderr:N flag
    int infoDelayMs = 0; // the number of the info-delay:N flag
    // What the set-up file declares in place of the defaults; undefined when it says nothing.
    QJsonValue hostRequirements{QJsonValue::Undefined};
    QJsonValue dataSchemas{QJsonValue::Undefined};
    QJsonValue aotAbi{QJsonValue::Undefined};
    int exitCode = -1;   // the number of the exit:N flag; -1 without it
    int locationsExitCode = 0; // the number of the locations-exit:N flag
    qint64 fileSizeLimit = 0; // bytes; 0 for no limit

    bool has(const char *flag) const { return flags.contains(QLatin1String(flag)); }
    // The refuse-empty:KIND flag of this kind.
    bool refusesSilently(const QString &kind) const { return flags.contains(QLatin1String("refuse-empty:") + kind); }

    static MockBehaviour fromProcess(const QStringList &arguments);
};

} // namespace orvanel::mockcore
