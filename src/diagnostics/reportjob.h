#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <stop_token>

namespace orvanel {

// What a report job (creation, export, removal) hands back to the report manager.
struct ReportJobResult {
    QVariantMap report;   // becomes the current report; empty leaves the current report alone
    QString exportPath;   // the archive the job wrote; copied to the manager's exportPath, "" clears it
    bool clearCurrent = false; // the current report was removed
    friend bool operator==(const ReportJobResult &, const ReportJobResult &) = default;
};

// A report job runs once on the manager's job thread with copies of its inputs, never touches the
// manager, checks its stop token between steps and fails by throwing a std::exception whose
// message is the text the user sees.
using ReportJob = std::function<ReportJobResult(std::stop_token)>;

} // namespace orvanel
