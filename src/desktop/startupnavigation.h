#pragma once

#include "storage/frontenddocumentstore.h"

#include <QDate>
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace orvanel {

// Remembers across runs which first-use hints ("installation", "hotkeys", "aim-test") the user
// has seen and on which day the start-up notice was last shown, in the document
// "navigation/startup". Every write is a read-modify-write of the stored object, so members this
// class does not know survive. Published to QML as "startupNavigation". GUI thread only.
class StartupNavigation : public QObject
{
    Q_OBJECT

public:
    // today is "today" for the whole run, also past midnight. No parent: the start-up code owns it.
    StartupNavigation(FrontendDocumentStore store, QDate today);

    // Whether the start-up notice is due today and not yet recorded.
    bool noticeDue() const { return m_noticeDue; }

    // Whether a hint is still to be shown; false for any name that is not a hint.
    Q_INVOKABLE bool hintDue(const QString &hint) const;
    // Records a hint as shown. True when nothing had to be written or the write succeeded; on
    // failure the hint stays due for the rest of the run.
    Q_INVOKABLE bool markHintShown(const QString &hint);
    // Records today as the day the notice was shown; like markHintShown.
    bool markNoticeShown();

private:
    FrontendDocumentStore m_store;
    QDate m_today;
    bool m_noticeDue = false;
    QJsonObject m_hints;
};

} // namespace orvanel
