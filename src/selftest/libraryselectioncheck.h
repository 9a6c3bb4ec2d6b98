#pragma once

#include "timedcheck.h"

#include <QPointer>

namespace orvanel::selftest {

// "--library-selection-check", every 16 ms: the selection shown at start-up is the expected one
// and, with a click id, a click on its row is shown and saved.
class LibrarySelectionCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 16;

    // `cores` answers whether the catalogue is still pending; `library` the game library model.
    LibrarySelectionCheck(DriverContext context, QString expectedId, QString clickId, QObject *cores,
                          QObject *library, SelfTestExit &exit, QObject *parent = nullptr);

protected:
    void step() override;

private:
    QString m_expected;
    QString m_click;
    QPointer<QObject> m_cores;
    QPointer<QObject> m_library;
    bool m_clicked = false;
};

} // namespace orvanel::selftest
