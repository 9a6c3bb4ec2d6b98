/*
 * Builds one saved diagnostic report on disk for tests that export or remove reports. It lays out
 * a failed, complete session with its core evidence, a stopped front-end run with its journal, and
 * a screenshot in scratch space. It then hands a request naming them to the creation job and
 * returns the report map the job produced.
 */
#pragma once

#include "diagnosticstestsupport.h"
#include "reportcreationjob.h"

#include <QCoreApplication>
#include <QUrl>


// A saved report to export or remove: made by the creation job from a session with two evidence
// files, the run's journal, the environment and a screenshot.
namespace diagnosticstest {

inline QVariantMap makeReport(const QString &root, const QString &scratch, const QByteArray &evidence = "core evidence\n")
{
    const QString attempt = id(0x5e5);
    const QString run = id(0xf00);
    const QVariantMap session{{"schema", 1},       {"attempt", attempt}, {"game", "igspc.game"}, {"time", "2024-03-01"},
                              {"createdNs", "1"}, {"frontendPid", 0},   {"failed", true},        {"complete", true},
                              {"frontendRun", run}};
    writeSession(root, attempt, session);
    writeFile(root + "/sessions/" + attempt + "/core.jsonl", evidence);
    writeRun(root, run, "stopped", "2024");
    writeFile(root + "/frontend/" + run + "/frontend.jsonl", "{\"message\":\"started\"}\n");
    writeFile(scratch + "/shot.png", "png");

    orvanel::ReportCreationRequest request;
    request.root = root;
    request.sourceId = "session/" + attempt;
    request.source = session;
    // The source carries the stored session's fields plus the id and label a listing would give
    // it; the id is "session/" followed by the session id.
    request.source.insert("id", request.sourceId);
    request.source.insert("label", "igspc.game · 2024-03-01");
    request.appVersion = "0.1.4";
    request.description = "It froze.";
    request.subject = {{"category", "game"}, {"gameId", "igspc.game"}, {"title", "Game"}};
    request.includeEnvironment = true;
    request.environment = QJsonObject{{"schema", 1}};
    request.screenshot = QUrl::fromLocalFile(scratch + "/shot.png");
    // A default std::stop_token can never be stopped, so the job runs to its end; only the report
    // part of the result is returned.
    return orvanel::createReport(request, std::stop_token()).report;
}

} // namespace diagnosticstest
