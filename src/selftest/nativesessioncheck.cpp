#include "nativesessioncheck.h"

#include "interfaceautomation.h"
#include "selftestexit.h"

#include "gamecoreclient.h"

#include <QDebug>

namespace orvanel::selftest {

NativeSessionCheck::NativeSessionCheck(DriverContext context, NativeSessionFixture fixture, SelfTestExit &exit,
                                       QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_fixture(std::move(fixture))
{
}

void NativeSessionCheck::fail(const QString &reason)
{
    qCritical().noquote() << "Native session settings failed" << reason;
    if (m_fixture.client)
        m_fixture.client->stop();
    finish(1);
}

void NativeSessionCheck::step()
{
    GameCoreClient *client = m_fixture.client;
    if (!client)
        return fail(QStringLiteral("no game core client"));
    if (++m_count > kTickLimit)
        return fail(QStringLiteral("timeout"));
    if (!client->error().isEmpty())
        return fail(client->error());
    if (client->busy())
        return;

    switch (m_step) {
    case 0: {
        if (!client->ready())
            return;
        // A small overlay on an IGS game asks for the SD1 view 1 first.
        const bool small = !qEnvironmentVariableIsEmpty("ORVANEL_OVERLAY_SMALL");
        const QVariantMap snapshot = client->snapshot();
        if (small && m_fixture.game.startsWith(QLatin1String("igspc."))
            && snapshot.value(QStringLiteral("sd1ViewSupported")).toBool()
            && snapshot.value(QStringLiteral("sd1View")).toInt() != 1) {
            client->setSd1View(1);
            return;
        }
        client->start(m_fixture.game);
        m_step = 1;
        return;
    }
    case 1:
        if (!client->windowReady() || client->state() != u"Running" || client->sourceFrames() < kReadyFrames)
            return;
        if (window())
            QMetaObject::invokeMethod(window(), "showMinimized", Qt::DirectConnection);
        qInfo().noquote() << "Native session ready for F10 / Operation bindings";
        m_step = 2;
        return;
    case 2: {
        if (!m_fixture.controlsActionSeen || !*m_fixture.controlsActionSeen)
            return;
        QVariant result;
        const bool called = window()
                            && QMetaObject::invokeMethod(window(), "sessionSettingsSmokeStep", Qt::DirectConnection,
                                                         Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, 2));
        if (!called || !result.toBool())
            return;
        qInfo().noquote() << "Native overlay action restored main window and opened live input editor";
        const QString capture = qEnvironmentVariable("ORVANEL_SESSION_SMOKE_CAPTURE");
        if (!capture.isEmpty())
            captureWindow(window(), capture);
        client->stop();
        m_step = 3;
        return;
    }
    case 3:
        if (client->active())
            return;
        pass(QString(), 1);
        return;
    default:
        return;
    }
}

} // namespace orvanel::selftest
