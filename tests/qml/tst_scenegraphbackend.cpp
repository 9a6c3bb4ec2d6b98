// The scene graph backend is chosen on the GUI thread before any QML loads, so that a picture
// reader thread can never be the one that decides it.
#include "scenegraphbackend.h"

#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

namespace {

QStringList messages;

void recordingHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    messages.append(message);
}

} // namespace

class tst_SceneGraphBackend : public QObject
{
    Q_OBJECT

private slots:
    void chosenOnTheCallingThread()
    {
        // The test runs with QT_QUICK_BACKEND=software; Qt names the backend as it loads it.
        QCOMPARE(qgetenv("QT_QUICK_BACKEND"), QByteArray("software"));
        QLoggingCategory::setFilterRules(QStringLiteral("qt.scenegraph.general.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(recordingHandler);
        orvanel::settleSceneGraphBackend();
        const QStringList duringSettle = messages;
        messages.clear();
        orvanel::settleSceneGraphBackend();
        QQuickWindow window;
        window.resize(64, 64);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        qInstallMessageHandler(previous);

        QVERIFY2(duringSettle.contains(QStringLiteral("Loading backend software")), qPrintable(duringSettle.join('\n')));
        QVERIFY2(!messages.join('\n').contains(QStringLiteral("Loading backend")), qPrintable(messages.join('\n')));
        QVERIFY(window.rendererInterface());
        QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    }
};

QTEST_MAIN(tst_SceneGraphBackend)
#include "tst_scenegraphbackend.moc"
