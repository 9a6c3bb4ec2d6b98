// The library models as QML sees them: the element types of "Orvanel.Models" 1.0 as start-up
// registers them, created and bound in QML, the shell's list/grid switch storing the real
// library's view mode, and the models' texts in the Chinese catalogue.
#include "backend.h"
#include "gamegallerymodel.h"
#include "gamelibrarymodel.h"
#include "librarytestsupport.h"
#include "screenshotlibrarymodel.h"
#include "shellfixture.h"

#include <QCoreApplication>
#include <QTranslator>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

using namespace orvanel;
using namespace librarytest;

namespace {

// A library page: it has the view switch, as the library page of the shell will.
const QByteArray libraryLikePage = R"(
import QtQuick
Item {
    property string sectionId: "library"
    property string pageTitle: "Library"
    property bool supportsViewSwitch: true
    property bool canGoBack: false
    function goBack() {}
}
)";

} // namespace

// Each test gets a fresh environment, core manager and library from init and loses them in
// cleanup, so no test sees another's files, stored state or models; the QML engines live only
// inside the tests that make them.
class tst_LibraryQml : public QObject
{
    Q_OBJECT

    std::unique_ptr<LibraryEnvironment> m_environment;
    // Taken from the environment's manager() and owned here; the library is given only a raw
    // pointer to it, so it must outlive m_library.
    std::unique_ptr<CoreManager> m_cores;
    std::unique_ptr<GameLibraryModel> m_library;

public:
    // QTest calls this static initMain before it constructs the application object, so the kit's
    // set-up runs before any Qt object exists.
    static void initMain() { initKitTestMain(); }

private slots:
    // Registered once for the whole run; elementTypes and libraryIsUncreatable both import
    // "Orvanel.Models" 1.0 and need these types.
    void initTestCase() { startup::Backend::registerQmlTypes(); }

    void init()
    {
        m_environment = std::make_unique<LibraryEnvironment>();
        // Done before manager() so the manager is built over the replaced cores.
        m_environment->replaceSampleCores();
        m_cores = m_environment->manager();
        // Two games whose titles differ: elementTypes expects the search "combat" to match exactly
        // one of these two rows.
        m_cores->useNativeSystem("konami-viper",
                                 {entry("konami-viper.wcombat", "World Combat", {{"region", "Japan"}}),
                                  entry("konami-viper.p911", "Police 911", {{"region", "USA"}})});
        m_library = std::make_unique<GameLibraryModel>(m_cores.get());
    }

    void cleanup()
    {
        // Torn down in reverse order of creation, because the library points at the cores.
        m_library.reset();
        m_cores.reset();
        m_environment.reset();
    }

    void elementTypes()
    {
        // One image in "shots", so the gallery and screenshot models in the QML below each count
        // exactly one file.
        QVERIFY(writeFile(m_environment->path("shots/a.png"), "image"));
        QQmlEngine engine;
        // Handed in as a context property because QML cannot create a GameLibraryModel itself (see
        // libraryIsUncreatable).
        engine.rootContext()->setContextProperty("gameLibraryModel", m_library.get());
        engine.rootContext()->setContextProperty("shots", m_environment->path("shots"));
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQml
import Orvanel.Models 1.0
QtObject {
    property GameLibraryModel library: gameLibraryModel
    property GameFilterModel games: GameFilterModel { library: gameLibraryModel; search: "combat" }
    property GameGalleryModel gallery: GameGalleryModel { gallery: ({ directory: shots, prefix: "" }) }
    property ScreenshotLibraryModel screenshots: ScreenshotLibraryModel {
        directory: shots
        games: gameLibraryModel.gallerySources()
    }
    readonly property int matches: games.count
}
)", QUrl("qrc:/library-test/Types.qml"));
        // Declared after the engine, so the unique_ptr destroys the QML tree before the engine
        // goes.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QCOMPARE(root->property("library").value<QObject *>(), m_library.get());
        QCOMPARE(root->property("matches").toInt(), 1);
        QCOMPARE(root->property("gallery").value<QObject *>()->property("count").toInt(), 1);
        QCOMPARE(root->property("screenshots").value<QObject *>()->property("totalCount").toInt(), 1);
        // The library belongs to start-up: a QML binding to it never makes it QML's.
        QCOMPARE(QQmlEngine::objectOwnership(m_library.get()), QQmlEngine::CppOwnership);
        // Destroying the QML objects must leave the C++ library alive, still holding both games.
        root.reset();
        QVERIFY(m_library->rowCount() == 2);
    }

    void libraryIsUncreatable()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Only the library type is tried; its registration as uncreatable makes the engine report
        // the reason given below.
        component.setData("import Orvanel.Models 1.0\nGameLibraryModel {}\n", QUrl("qrc:/library-test/Create.qml"));
        QVERIFY(component.isError());
        QVERIFY2(component.errorString().contains("Provided by the application"), qPrintable(component.errorString()));
    }

    // The top bar's grid button sets the real library's view mode, which stores it.
    void gridSwitchStoresTheViewMode()
    {
        // Marked C++-owned before the shell's engine can see it, so that engine never deletes the
        // library m_library owns.
        QQmlEngine::setObjectOwnership(m_library.get(), QQmlEngine::CppOwnership);
        ShellFixture fixture;
        // Set before load(), so the shell's bindings find the library the moment they are created.
        fixture.kit().engine().rootContext()->setContextProperty("gameLibraryModel", m_library.get());
        QVERIFY(fixture.load());
        // The pushed page declares supportsViewSwitch, which is what makes the grid and list
        // buttons appear.
        QVERIFY(fixture.push(fixture.component(libraryLikePage)));
        QQuickItem *grid = fixture.item("libraryView:grid");
        QVERIFY(grid && grid->isVisible());
        // Emitting the button's clicked signal runs the same handler a click would.
        QMetaObject::invokeMethod(grid, "clicked");
        QCOMPARE(m_library->viewMode(), "grid");
        QCOMPARE(storedDocument("library/state").value("viewMode").toString(), "grid");
        // The zoom control is only expected in grid mode.
        QVERIFY(fixture.item("libraryZoom")->isVisible());
        QMetaObject::invokeMethod(fixture.item("libraryView:list"), "clicked");
        QCOMPARE(storedDocument("library/state").value("viewMode").toString(), "list");
        const QString warnings = fixture.kit().unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }

    // The texts the models hand out, and the option labels the pages translate.
    void chineseCatalogue()
    {
        QTranslator catalogue;
        // The catalogue is read from the resources; the test fails at once if it is not built in.
        QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QVERIFY(QCoreApplication::installTranslator(&catalogue));
        QCOMPARE(QCoreApplication::translate("Orvanel", "All systems"), "全部系统");
        QCOMPARE(QCoreApplication::translate("Orvanel", "All status"), "全部状态");

        QVERIFY(writeFile(m_environment->path("shots/a.png"), "image"));
        ScreenshotLibraryModel screenshots;
        screenshots.setDirectory(m_environment->path("shots"));
        // The only file belongs to no game, so its title is the translated "Other screenshots".
        QCOMPARE(screenshots.screenshotAt(0).value("gameTitle").toString(), "其他截图");
        QVERIFY(!screenshots.removeScreenshot(QUrl("https://example.org/a.png")));
        QCOMPARE(screenshots.error(), "此截图已不在图库中。");
        GameGalleryModel gallery;
        // A gallery with no screenshots refuses the same URL with the same translated error text.
        QVERIFY(!gallery.removeScreenshot(QUrl("https://example.org/a.png")));
        QCOMPARE(gallery.error(), "此截图已不在图库中。");
        // Removed before the stack object dies, so the application never keeps a pointer to a
        // destroyed translator.
        QCoreApplication::removeTranslator(&catalogue);
    }
};

// A full GUI application, since the shell fixture loads Qt Quick items.
QTEST_MAIN(tst_LibraryQml)
#include "tst_libraryqml.moc"
