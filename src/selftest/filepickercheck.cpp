#include "filepickercheck.h"

#include "interfaceautomation.h"
#include "selftestexit.h"
#include "timedcheck.h"

#include <QApplication>
#include <QDebug>
#include <QFileDialog>
#include <QLineEdit>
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
    QTimer::singleShot(m_timings.clickMs, this, [this] {
        if (!m_exit.finished())
            clickChooser();
    });
}

void FilePickerCheck::clickChooser()
{
    if (!clickNamedItem(m_context.window, QStringLiteral("storageChooseScreenshots"))) {
        m_exit.exit(1);
        return;
    }
    qInfo().noquote() << "Storage picker requested through real pointer";
    QTimer::singleShot(m_timings.pickerMs, Qt::CoarseTimer, this, [this] {
        if (!m_exit.finished())
            answerPicker();
    });
}

void FilePickerCheck::answerPicker()
{
    m_path = qEnvironmentVariable("ORVANEL_PICKER_TEST_PATH");
    if (m_path.isEmpty()) {
        if (QObject *picker = findDescendant(m_context.window, QStringLiteral("screenshotFolderPicker")))
            QMetaObject::invokeMethod(picker, "close", Qt::DirectConnection);
        qInfo().noquote() << "Storage native picker observation complete";
        m_exit.exit(0);
        return;
    }
    QFileDialog *dialog = nullptr;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const QList<QWidget *> widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            if (auto *candidate = qobject_cast<QFileDialog *>(widget); candidate && candidate->isVisible())
                dialog = candidate;
        }
    }
    if (!dialog) {
        qCritical().noquote() << "Qt fallback not visible";
        m_exit.exit(1);
        return;
    }
    // Qt 6.4's own name for the dialog's file name field.
    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(m_path);
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    QTimer::singleShot(m_timings.persistMs, this, [this] {
        if (!m_exit.finished())
            judge();
    });
}

void FilePickerCheck::judge()
{
    const QString folder = m_captureDirectory ? m_captureDirectory() : QString();
    if (folder != m_path) {
        qCritical() << "Folder selection not persisted" << folder;
        m_exit.exit(1);
        return;
    }
    qInfo().noquote() << "Storage Qt fallback selection persisted PASS";
    m_exit.exit(0);
}

} // namespace orvanel::selftest
