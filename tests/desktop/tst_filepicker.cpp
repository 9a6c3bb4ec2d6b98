/*
 * Drives FilePicker through both ways it can answer a request: a QFileDialog that it creates,
 * shows and deletes on close, and a portal request whose answer arrives through the invokable
 * portalResponse slot. Each test works in a fresh temporary folder that init fills with two empty
 * files and a subfolder. SignalLog records selectionChanged, accepted and rejected in the order
 * they arrive, together with the path seen at each one. acceptWith puts a path into the open
 * dialog and accepts it, openForPortal installs a request hook that reports success, and respond
 * delivers a portal answer. The tests cover dialog setup, signal order, reuse and closing of
 * requests, save preselection, window parenting, portal outcomes and fallbacks, and use from QML.
 */
#include "filepicker.h"

#include "offscreennoise.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using orvanel::FilePicker;

// QTest columns and QFETCH store values as QVariant, so the enum must be a declared metatype
// before the data functions can hold FilePicker::Mode.
Q_DECLARE_METATYPE(FilePicker::Mode)

namespace {

// The signals of one request, in the order they came, with what a handler saw at that moment.
struct SignalLog {
    // Entries are "selectionChanged <path>", "accepted <path>" or "rejected". Tests compare the
    // whole list, so both the order and the count of signals are checked.
    QStringList events;

    // Each handler reads selectedPath while the signal is being delivered. The recorded path is
    // therefore the value a receiver sees at that moment, which is how tests prove that the
    // selection is already set before accepted fires.
    void follow(FilePicker &picker)
    {
        QObject::connect(&picker, &FilePicker::selectionChanged, &picker, [this, &picker] {
            events.append(QStringLiteral("selectionChanged ") + picker.selectedPath());
        });
        QObject::connect(&picker, &FilePicker::accepted, &picker, [this, &picker] {
            events.append(QStringLiteral("accepted ") + picker.selectedPath());
        });
        QObject::connect(&picker, &FilePicker::rejected, &picker, [this] { events.append(QStringLiteral("rejected")); });
    }
};

} // namespace

// Every slot gets a new QTemporaryDir from init. m_folder is a unique_ptr so that init can replace
// the previous one, whose destructor removes its folder.
class tst_FilePicker : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    // Gives an absolute path inside the current test folder. Names may include a subfolder, as in
    // "folder/inside.bin".
    QString path(const QString &name) const { return m_folder->filePath(name); }

    // Needs an open dialog. A failing QVERIFY here returns only from this helper, but the test is
    // already marked as failed.
    static void acceptWith(FilePicker &picker, const QString &target)
    {
        QFileDialog *dialog = picker.dialog();
        QVERIFY(dialog);
        dialog->selectFile(target);
        // QFileDialog keeps its checks in a protected override of the public QDialog slot.
        static_cast<QDialog *>(dialog)->accept();
    }

    // A request the portal answers: open() sends it and shows no dialog.
    static void openForPortal(FilePicker &picker)
    {
        // A hook that returns true means the request was sent. The picker then waits for
        // portalResponse instead of creating a dialog.
        picker.setPortalRequest([](const FilePicker &) { return true; });
        picker.open();
        QVERIFY(!picker.dialog());
    }

    // Returns whether invokeMethod found a portalResponse(uint, QVariantMap) slot. It does not say
    // whether the picker used the answer. The chosen items travel as strings under the "uris" key.
    static bool respond(FilePicker &picker, uint response, const QStringList &uris)
    {
        QVariantMap results;
        results.insert(QStringLiteral("uris"), uris);
        return QMetaObject::invokeMethod(&picker, "portalResponse", Q_ARG(uint, response), Q_ARG(QVariantMap, results));
    }

private slots:
    void initTestCase()
    {
        dropOffscreenPlatformNoise();
    }

    void init()
    {
        // Each test starts from an empty folder.
        m_folder = std::make_unique<QTemporaryDir>();
        // The subfolder is made first so that "folder/inside.bin" can be created inside it.
        QVERIFY(QDir().mkpath(path(QStringLiteral("folder"))));
        for (const char *name : {"existing.txt", "report.zip", "folder/inside.bin"}) {
            QFile file(path(QString::fromLatin1(name)));
            // Opening a QFile for writing creates it empty. It is closed when the loop body ends.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    // Maps each picker mode to the QFileDialog file mode and accept mode it should produce, and to
    // whether only folders are listed.
    void dialogFollowsTheProperties_data()
    {
        QTest::addColumn<FilePicker::Mode>("mode");
        QTest::addColumn<QFileDialog::FileMode>("fileMode");
        QTest::addColumn<QFileDialog::AcceptMode>("acceptMode");
        QTest::addColumn<bool>("foldersOnly");
        QTest::newRow("open file") << FilePicker::OpenFile << QFileDialog::ExistingFile << QFileDialog::AcceptOpen << false;
        QTest::newRow("save file") << FilePicker::SaveFile << QFileDialog::AnyFile << QFileDialog::AcceptSave << false;
        QTest::newRow("folder") << FilePicker::Directory << QFileDialog::Directory << QFileDialog::AcceptOpen << true;
    }

    // Every property set before open must reach the dialog, and open must show it.
    // WA_DeleteOnClose is why later tests wait for dialog() to become null after an answer.
    void dialogFollowsTheProperties()
    {
        QFETCH(FilePicker::Mode, mode);
        QFETCH(QFileDialog::FileMode, fileMode);
        QFETCH(QFileDialog::AcceptMode, acceptMode);
        QFETCH(bool, foldersOnly);
        FilePicker picker;
        picker.setFileMode(mode);
        picker.setTitle(QStringLiteral("Choose a package"));
        picker.setNameFilters({QStringLiteral("Packages (*.opkg *.ocore)"), QStringLiteral("All files (*)")});
        picker.setDefaultSuffix(QStringLiteral("opkg"));
        picker.setCurrentFolder(QUrl::fromLocalFile(path(QStringLiteral("folder"))));
        picker.open();
        QFileDialog *dialog = picker.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose a package"));
        QCOMPARE(dialog->fileMode(), fileMode);
        QCOMPARE(dialog->acceptMode(), acceptMode);
        QCOMPARE(dialog->testOption(QFileDialog::ShowDirsOnly), foldersOnly);
        QCOMPARE(dialog->nameFilters(), picker.nameFilters());
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("opkg"));
        QCOMPARE(dialog->directory().absolutePath(), path(QStringLiteral("folder")));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    }

    // The working folder is the test folder, so the dialog always has a local folder to fall back
    // on. A non-local start URL must not become the dialog's directory.
    void remoteStartFolderIsIgnored()
    {
        QVERIFY(QDir::setCurrent(m_folder->path()));
        FilePicker picker;
        picker.setCurrentFolder(QUrl(QStringLiteral("https://example.com/files/")));
        picker.open();
        QVERIFY(picker.dialog());
        QVERIFY(picker.dialog()->directoryUrl().isLocalFile());
    }

    // One target per mode: an existing file, a new name that exists only as a save target, and the
    // subfolder.
    void acceptingSignalsTheSelectionFirst_data()
    {
        QTest::addColumn<FilePicker::Mode>("mode");
        QTest::addColumn<QString>("target");
        QTest::newRow("open file") << FilePicker::OpenFile << QStringLiteral("existing.txt");
        QTest::newRow("save file") << FilePicker::SaveFile << QStringLiteral("new.zip");
        QTest::newRow("folder") << FilePicker::Directory << QStringLiteral("folder");
    }

    // The log shows that selectionChanged comes before accepted and that both handlers already see
    // the target. After acceptance, selectedFile and selectedFolder are equal in every mode.
    void acceptingSignalsTheSelectionFirst()
    {
        QFETCH(FilePicker::Mode, mode);
        QFETCH(QString, target);
        FilePicker picker;
        picker.setFileMode(mode);
        picker.setCurrentFolder(QUrl::fromLocalFile(m_folder->path()));
        SignalLog log;
        log.follow(picker);
        picker.open();
        acceptWith(picker, path(target));
        QCOMPARE(log.events, (QStringList{"selectionChanged " + path(target), "accepted " + path(target)}));
        QCOMPARE(picker.selectedFile(), QUrl::fromLocalFile(path(target)));
        QCOMPARE(picker.selectedFolder(), picker.selectedFile());
        QCOMPARE(picker.selectedPath(), path(target));
        // Delete-on-close destroys the dialog through deleteLater, so it disappears only after the
        // event loop runs, and the check retries until then.
        QTRY_VERIFY(!picker.dialog());
    }

    // The log is attached only after the first request, so it records only the second, cancelled
    // one. The selected path must still be the first choice.
    void cancellingKeepsThePreviousChoice()
    {
        FilePicker picker;
        picker.open();
        acceptWith(picker, path(QStringLiteral("existing.txt")));
        SignalLog log;
        log.follow(picker);
        picker.open();
        picker.dialog()->reject();
        QCOMPARE(log.events, QStringList{"rejected"});
        QCOMPARE(picker.selectedPath(), path(QStringLiteral("existing.txt")));
    }

    // A second open while the dialog is visible must reuse it. Exactly one visible QFileDialog
    // exists, and rejecting it gives a single rejected signal, so no second request was started.
    void openingTwiceRaisesTheSameDialog()
    {
        FilePicker picker;
        SignalLog log;
        log.follow(picker);
        picker.open();
        // The QPointer would become null if the dialog were deleted, so comparing it also proves
        // that the first dialog survived the second open.
        const QPointer<QFileDialog> first = picker.dialog();
        picker.open();
        QCOMPARE(picker.dialog(), first.data());
        QCOMPARE(m_folder->path().isEmpty(), false);
        const auto dialogs = qApp->topLevelWidgets();
        QCOMPARE(std::count_if(dialogs.cbegin(), dialogs.cend(),
                               [](QWidget *widget) { return qobject_cast<QFileDialog *>(widget) && widget->isVisible(); }),
                 1);
        first->reject();
        QCOMPARE(log.events, QStringList{"rejected"});
    }

    // close ends the request without any signal and destroys the dialog at once. The QPointer is
    // null with no event loop run. A later open builds a new dialog, and accepting it gives the
    // usual two signals.
    void closeIsSilentAndAllowsAFreshRequest()
    {
        FilePicker picker;
        SignalLog log;
        log.follow(picker);
        picker.open();
        const QPointer<QFileDialog> first = picker.dialog();
        picker.close();
        QVERIFY(first.isNull());
        QVERIFY(!picker.dialog());
        QVERIFY(log.events.isEmpty());

        picker.open();
        QVERIFY(picker.dialog());
        acceptWith(picker, path(QStringLiteral("existing.txt")));
        QCOMPARE(log.events.size(), 2);
    }

    // Resetting the unique_ptr destroys the picker, and its open dialog is gone in that same call.
    void destructionClosesTheDialog()
    {
        auto picker = std::make_unique<FilePicker>();
        picker->open();
        const QPointer<QFileDialog> dialog = picker->dialog();
        QVERIFY(dialog);
        picker.reset();
        QVERIFY(dialog.isNull());
    }

    // Sets what the second save request preselects. Without a default name it is the file name of
    // the previous target. With one, only the last component is used, so "../elsewhere/card.bin"
    // proposes card.bin in the current folder.
    void saveModePreselection_data()
    {
        QTest::addColumn<QString>("defaultFileName");
        QTest::addColumn<QString>("preselected"); // in the second request
        QTest::newRow("previous target") << QString() << QStringLiteral("first.bin");
        QTest::newRow("proposed name wins") << QStringLiteral("../elsewhere/card.bin") << QStringLiteral("card.bin");
    }

    void saveModePreselection()
    {
        QFETCH(QString, defaultFileName);
        QFETCH(QString, preselected);
        FilePicker picker;
        picker.setFileMode(FilePicker::SaveFile);
        picker.setCurrentFolder(QUrl::fromLocalFile(path(QStringLiteral("folder"))));
        picker.open();
        // In save mode, a name that does not exist yet, folder/first.bin, is accepted.
        acceptWith(picker, path(QStringLiteral("folder/first.bin")));
        // Waits until the first dialog is deleted so that the second open creates a fresh one with
        // the new preselection.
        QTRY_VERIFY(!picker.dialog());

        picker.setDefaultFileName(defaultFileName);
        picker.open();
        QVERIFY(picker.dialog());
        QCOMPARE(QFileInfo(picker.dialog()->selectedFiles().value(0)).fileName(), preselected);
        if (!defaultFileName.isEmpty())
            QVERIFY(picker.selectedFile().isEmpty());
        picker.close();
    }

    // The picker's parent is a plain QObject whose parent is an item in the window. The picker
    // must therefore walk past non-item ancestors to find the QQuickWindow that the dialog becomes
    // transient for.
    void dialogBelongsToTheElementsWindow()
    {
        QQuickWindow window;
        window.setGeometry(0, 0, 300, 200);
        window.show();
        QQuickItem page(window.contentItem());
        QObject holder(&page);
        FilePicker picker(&holder);
        picker.open();
        // windowHandle is null until the shown widget has a native window, so it is checked before
        // reading transientParent.
        QVERIFY(picker.dialog() && picker.dialog()->windowHandle());
        QCOMPARE(picker.dialog()->windowHandle()->transientParent(), &window);
        picker.close();

        // Without a Qt Quick ancestor, the window in focus.
        QWindow focused;
        focused.show();
        // requestActivate works asynchronously, so the test waits for the focus change before
        // opening the second picker.
        focused.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &focused);
        FilePicker loose;
        loose.open();
        QCOMPARE(loose.dialog()->windowHandle()->transientParent(), &focused);
    }

    void portalAnswers_data()
    {
        QTest::addColumn<FilePicker::Mode>("mode");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<uint>("response");
        QTest::addColumn<QStringList>("uris");     // "@" stands for the test folder
        QTest::addColumn<QString>("outcome");      // "accepted <path>", "rejected" or "fallback <reason>"
        // The text after "fallback " is the warning that the picker prints when it hands the
        // request to the dialog.
        const QString unusable = QStringLiteral("fallback Desktop picker returned an unusable local path");
        const QString none = QStringLiteral("fallback Desktop picker returned no selection");
        // Response 1 ends the request as rejected. Response 2 falls back even with a usable uri.
        // Only response 0 uses the uris, and exactly one must be given: none or two give "no
        // selection".
        QTest::newRow("cancelled") << FilePicker::OpenFile << QString() << 1u << QStringList() << QStringLiteral("rejected");
        QTest::newRow("failed") << FilePicker::OpenFile << QString() << 2u << QStringList{"file://@/existing.txt"}
                                << QStringLiteral("fallback Desktop picker failed");
        QTest::newRow("nothing chosen") << FilePicker::OpenFile << QString() << 0u << QStringList() << none;
        QTest::newRow("two chosen") << FilePicker::OpenFile << QString() << 0u
                                    << QStringList{"file://@/existing.txt", "file://@/report.zip"} << none;
        QTest::newRow("existing file") << FilePicker::OpenFile << QString() << 0u << QStringList{"file://@/existing.txt"}
                                       << QStringLiteral("accepted @/existing.txt");
        // A usable answer is an absolute local file URL of an item of the right kind. Open needs
        // an existing file, a folder request needs an existing folder, and a save target needs an
        // existing parent folder.
        QTest::newRow("missing file") << FilePicker::OpenFile << QString() << 0u << QStringList{"file://@/missing.txt"} << unusable;
        QTest::newRow("folder for a file") << FilePicker::OpenFile << QString() << 0u << QStringList{"file://@/folder"} << unusable;
        QTest::newRow("remote file") << FilePicker::OpenFile << QString() << 0u << QStringList{"https://example.com/a.txt"} << unusable;
        // "file:existing.txt" names a file that exists in the working folder, yet it is refused
        // because it is not absolute.
        QTest::newRow("relative file") << FilePicker::OpenFile << QString() << 0u << QStringList{"file:existing.txt"} << unusable;
        QTest::newRow("folder") << FilePicker::Directory << QString() << 0u << QStringList{"file://@/folder"}
                                << QStringLiteral("accepted @/folder");
        QTest::newRow("file for a folder") << FilePicker::Directory << QString() << 0u << QStringList{"file://@/existing.txt"}
                                           << unusable;
        QTest::newRow("new save target") << FilePicker::SaveFile << QString() << 0u << QStringList{"file://@/folder/new.bin"}
                                         << QStringLiteral("accepted @/folder/new.bin");
        QTest::newRow("save into missing folder") << FilePicker::SaveFile << QString() << 0u
                                                  << QStringList{"file://@/gone/new.bin"} << unusable;
        // The default suffix is added only when the name has none: "export" becomes export.zip,
        // while notes.txt is kept. If report becomes report.zip, which init created, the dialog
        // takes over to confirm.
        QTest::newRow("suffix added") << FilePicker::SaveFile << QStringLiteral("zip") << 0u << QStringList{"file://@/export"}
                                      << QStringLiteral("accepted @/export.zip");
        QTest::newRow("suffix kept") << FilePicker::SaveFile << QStringLiteral("zip") << 0u << QStringList{"file://@/notes.txt"}
                                     << QStringLiteral("accepted @/notes.txt");
        QTest::newRow("suffixed name exists") << FilePicker::SaveFile << QStringLiteral("zip") << 0u
                                              << QStringList{"file://@/report"}
                                              << QStringLiteral("fallback Confirm suffixed save target");
    }

    void portalAnswers()
    {
        QFETCH(FilePicker::Mode, mode);
        QFETCH(QString, suffix);
        QFETCH(uint, response);
        QFETCH(QStringList, uris);
        QFETCH(QString, outcome);
        // The working folder is the test folder, so a relative uri would resolve to a real file if
        // the picker resolved it.
        QVERIFY(QDir::setCurrent(m_folder->path()));
        // The fetched list is a copy, so replacing "@" with the real folder does not touch the
        // data table.
        for (QString &uri : uris)
            uri.replace(QLatin1Char('@'), m_folder->path());
        outcome.replace(QLatin1Char('@'), m_folder->path());

        FilePicker picker;
        picker.setFileMode(mode);
        picker.setDefaultSuffix(suffix);
        SignalLog log;
        log.follow(picker);
        openForPortal(picker);
        const bool fallback = outcome.startsWith(QLatin1String("fallback "));
        if (fallback)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("File picker fallback: ") + outcome.mid(9)));
        QVERIFY(respond(picker, response, uris));

        if (outcome == QLatin1String("rejected")) {
            QCOMPARE(log.events, QStringList{"rejected"});
        } else if (outcome.startsWith(QLatin1String("accepted "))) {
            // "accepted " is also 9 characters, so mid(9) gives the expected path.
            const QString chosen = outcome.mid(9);
            QCOMPARE(log.events, (QStringList{"selectionChanged " + chosen, "accepted " + chosen}));
        } else {
            // The widget dialog takes over the same request.
            QVERIFY(log.events.isEmpty());
            // No signal was sent, and the same request continues in the dialog. Rejecting it gives
            // exactly one rejected signal.
            QVERIFY(picker.dialog());
            picker.dialog()->reject();
            QCOMPARE(log.events, QStringList{"rejected"});
        }
        // The request is over: further answers are ignored.
        QVERIFY(respond(picker, 1, {}));
        // An accepted request has two events and any other has one, so the late cancel added
        // nothing.
        QCOMPARE(log.events.size(), outcome.startsWith(QLatin1String("accepted ")) ? 2 : 1);
    }

    // When the suffixed save target already exists, the picker keeps report.zip as its pending
    // selection without emitting anything, and proposes it in the dialog. Portal answers that
    // arrive while the dialog is open are ignored, and only accepting the dialog completes the
    // request, even with another target.
    void suffixedTargetIsConfirmedInTheDialog()
    {
        FilePicker picker;
        picker.setFileMode(FilePicker::SaveFile);
        picker.setDefaultSuffix(QStringLiteral("zip"));
        SignalLog log;
        log.follow(picker);
        openForPortal(picker);
        QTest::ignoreMessage(QtWarningMsg, "File picker fallback: Confirm suffixed save target");
        QVERIFY(respond(picker, 0, {QUrl::fromLocalFile(path(QStringLiteral("report"))).toString()}));
        // The suffixed name is the pending target, without a signal, and the dialog proposes it.
        QVERIFY(log.events.isEmpty());
        QCOMPARE(picker.selectedPath(), path(QStringLiteral("report.zip")));
        QVERIFY(picker.dialog());
        QCOMPARE(picker.dialog()->selectedFiles().value(0), path(QStringLiteral("report.zip")));
        // A portal answer cannot complete it now; only the dialog's can.
        QVERIFY(respond(picker, 0, {QUrl::fromLocalFile(path(QStringLiteral("existing.txt"))).toString()}));
        QVERIFY(log.events.isEmpty());
        acceptWith(picker, path(QStringLiteral("folder/other.zip")));
        // Only the last entry is checked, because a selectionChanged for the same path comes
        // before it.
        QCOMPARE(log.events.last(), "accepted " + path(QStringLiteral("folder/other.zip")));
    }

    // With no request open, both an answer and a cancel are dropped without any signal and without
    // creating a dialog.
    void answersWithoutARequestAreIgnored()
    {
        FilePicker picker;
        SignalLog log;
        log.follow(picker);
        QVERIFY(respond(picker, 0, {QUrl::fromLocalFile(path(QStringLiteral("existing.txt"))).toString()}));
        QVERIFY(respond(picker, 1, {}));
        QVERIFY(log.events.isEmpty());
        QVERIFY(!picker.dialog());
    }

    // A hook that returns false means the portal could not be asked. open then shows the dialog at
    // once, and no fallback warning is expected.
    void portalThatCannotBeAskedFallsToTheDialog()
    {
        FilePicker picker;
        picker.setPortalRequest([](const FilePicker &) { return false; });
        picker.open();
        QVERIFY(picker.dialog());
    }

    void usableFromQml()
    {
        // Registers the type under the module name that the inline QML imports, so the component
        // can create it.
        qmlRegisterType<FilePicker>("Orvanel.Models", 1, 0, "FilePicker");
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The empty base URL is enough because the import resolves through the registration just
        // made.
        component.setData(R"qml(
            import Orvanel.Models
            FilePicker {
                title: "Choose a folder"
                fileMode: FilePicker.Directory
                nameFilters: ["BIN (*.bin)"]
                defaultSuffix: "bin"
            }
        )qml", QUrl());
        std::unique_ptr<QObject> object(component.create());
        // When creation fails, the QML error text becomes the failure message.
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *picker = qobject_cast<FilePicker *>(object.get());
        QVERIFY(picker);
        QCOMPARE(picker->fileMode(), FilePicker::Directory);
        QCOMPARE(picker->title(), QStringLiteral("Choose a folder"));
        QCOMPARE(picker->nameFilters(), QStringList{"BIN (*.bin)"});
        // The integer values of the three modes are fixed here, so integer uses of fileMode keep
        // their meaning.
        QCOMPARE(int(FilePicker::OpenFile), 0);
        QCOMPARE(int(FilePicker::SaveFile), 1);
        QCOMPARE(int(FilePicker::Directory), 2);
    }
};

// In a widgets build, QTEST_MAIN makes a QApplication, which QFileDialog and top-level widget
// lookups need.
QTEST_MAIN(tst_FilePicker)
#include "tst_filepicker.moc"
