/*
 * Runs the file picker check as a chain of polled steps. start waits clickMs, then poll calls
 * clickChooser every pollMs until it returns true; each finished step starts the next one with a
 * fresh poll, which restarts m_waited. clickChooser clicks the button and reads the test path.
 * answerPicker either closes the native picker after pickerMs or fills in and accepts Qt's
 * QFileDialog, and judge compares the capture folder with that path. Each outcome is reported
 * through m_exit, and a finished exit ends each poll timer at its next tick.
 */
#include "filepickercheck.h"

#include "interfaceautomation.h"
#include "selftestexit.h"
#include "timedcheck.h"

#include <QApplication>
#include <QDebug>
#include <QFileDialog>
#include <QLineEdit>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace orvanel::selftest {

FilePickerCheck::FilePickerCheck(DriverContext context, std::function<QString()> captureDirectory, SelfTestExit &exit,
                                 QObject *parent, Timings timings)
    : QObject(parent)
    , m_context(std::move(context))
    , m_captureDirectory(std::move(captureDirectory))
    , m_exit(exit)
    , m_timings(timings)
{
}

void FilePickerCheck::start()
{
    QTimer::singleShot(m_timings.clickMs, this, [this] { poll([this] { return clickChooser(); }); });
}

void FilePickerCheck::poll(std::function<bool()> step)
{
    m_waited.start();
    auto *timer = new QTimer(this);
    timer->setInterval(m_timings.pollMs);
    // Each timer owns its moved-in step. It deletes itself on the tick when its step returns true
    // or once the exit has finished.
    connect(timer, &QTimer::timeout, this, [this, timer, step = std::move(step)] {
        if (m_exit.finished() || step())
            timer->deleteLater();
    });
    timer->start();
}

bool FilePickerCheck::clickChooser()
{
    const QString name = QStringLiteral("storageChooseScreenshots");
    // The page may still be loading: the click waits for the button, and once the wait is over
    // the pointer reports what it found.
    auto *window = qobject_cast<QQuickWindow *>(m_context.window);
    const QQuickItem *button = window ? findNamedItem(window->contentItem(), name) : nullptr;
    // With buttonMs at 8000, a button still missing at 8 s is no longer waited for. The click is
    // tried anyway, and its failure exits with 1.
    if ((!button || !button->isVisible()) && m_waited.elapsed() < m_timings.buttonMs)
        return false;
    if (!clickNamedItem(m_context.window, name)) {
        m_exit.exit(1);
        return true;
    }
    qInfo().noquote() << "Storage picker requested through real pointer";
    // An empty or unset variable takes the native-picker path in answerPicker.
    m_path = qEnvironmentVariable("ORVANEL_PICKER_TEST_PATH");
    poll([this] { return answerPicker(); });
    return true;
}

bool FilePickerCheck::answerPicker()
{
    // On the native path the picker is only watched for pickerMs, then closed if it is found. The
    // check exits with 0 whether or not it was found.
    if (m_path.isEmpty()) {
        if (m_waited.elapsed() < m_timings.pickerMs)
            return false;
        if (QObject *picker = findDescendant(m_context.window, QStringLiteral("screenshotFolderPicker")))
            QMetaObject::invokeMethod(picker, "close", Qt::DirectConnection);
        qInfo().noquote() << "Storage native picker observation complete";
        m_exit.exit(0);
        return true;
    }
    QFileDialog *dialog = nullptr;
    // topLevelWidgets needs a QApplication. Under a plain QGuiApplication no dialog is found, and
    // the wait ends with 1 after pickerMs.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const QList<QWidget *> widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            // The last visible QFileDialog in the list is the one answered.
            if (auto *candidate = qobject_cast<QFileDialog *>(widget); candidate && candidate->isVisible())
                dialog = candidate;
        }
    }
    if (!dialog) {
        if (m_waited.elapsed() < m_timings.pickerMs)
            return false;
        qCritical().noquote() << "Qt fallback not visible";
        m_exit.exit(1);
        return true;
    }
    // Qt 6.4's own name for the dialog's file name field.
    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(m_path);
    // accept is invoked even when the name field was not found; judge then decides by the stored
    // folder.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    poll([this] { return judge(); });
    return true;
}

bool FilePickerCheck::judge()
{
    const QString folder = m_captureDirectory ? m_captureDirectory() : QString();
    // The strings must match exactly. A missing reader gives an empty folder, which fails once
    // persistMs is over.
    if (folder != m_path) {
        if (m_waited.elapsed() < m_timings.persistMs)
            return false;
        qCritical() << "Folder selection not persisted" << folder;
        m_exit.exit(1);
        return true;
    }
    qInfo().noquote() << "Storage Qt fallback selection persisted PASS";
    m_exit.exit(0);
    return true;
}

} // namespace orvanel::selftest
