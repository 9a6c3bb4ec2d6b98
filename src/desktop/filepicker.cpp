/*
 * Runs one file-chooser request at a time: open() marks it pending and picks a parent window, then
 * either hands it to the portal request or shows a QFileDialog. Both paths end in finish(), which
 * clears the pending flag and emits rejected(), or selectionChanged() and then accepted().
 * portalResponse checks the portal's answer and falls back to the widget dialog when it cannot be
 * used. m_pending and m_dialog together guard every entry point, so a late signal or a second
 * open() never starts a second dialog.
 */
#include "filepicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

namespace orvanel {
namespace {

Q_LOGGING_CATEGORY(lcFilePicker, "orvanel.desktop")

} // namespace

FilePicker::FilePicker(QObject *parent)
    : QObject(parent)
{
}

FilePicker::~FilePicker()
{
    close();
}

void FilePicker::open()
{
    if (m_pending) {
        if (m_dialog) {
            m_dialog->raise();
            m_dialog->activateWindow();
        }
        return;
    }
    m_pending = true;
    // A new proposed name wins over the previous target.
    if (m_fileMode == SaveFile && !m_defaultFileName.isEmpty())
        m_selection.clear();

    m_parentWindow = QGuiApplication::focusWindow();
    // The nearest QQuickItem ancestor's window wins over the focused window, so the dialog belongs
    // to the page's window even when another window has focus.
    for (QObject *ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        auto *item = qobject_cast<QQuickItem *>(ancestor);
        if (item && item->window()) {
            m_parentWindow = item->window();
            break;
        }
    }
    if (m_portalRequest && m_portalRequest(*this))
        return;
    openWidgetDialog(QString());
}

void FilePicker::openWidgetDialog(const QString &reason)
{
    // Returns when no request is open or a dialog already shows, so a late portal answer or a
    // repeated fallback adds no second dialog.
    if (!m_pending || m_dialog)
        return;
    if (!reason.isEmpty())
        qCWarning(lcFilePicker).noquote() << "File picker fallback:" << reason;

    auto *dialog = new QFileDialog;
    m_dialog = dialog;
    dialog->setWindowTitle(m_title);
    dialog->setWindowModality(Qt::ApplicationModal);
    switch (m_fileMode) {
    case OpenFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case SaveFile:
        dialog->setFileMode(QFileDialog::AnyFile);
        break;
    case Directory:
        dialog->setFileMode(QFileDialog::Directory);
        break;
    }
    dialog->setAcceptMode(m_fileMode == SaveFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::ShowDirsOnly, m_fileMode == Directory);
    dialog->setNameFilters(m_nameFilters);
    dialog->setDefaultSuffix(m_defaultSuffix);
    if (m_currentFolder.isLocalFile())
        dialog->setDirectoryUrl(m_currentFolder);
    if (m_fileMode == SaveFile) {
        if (!m_selection.isEmpty())
            dialog->selectUrl(m_selection);
        else if (!m_defaultFileName.isEmpty())
            dialog->selectFile(QFileInfo(m_defaultFileName).fileName());
    }

    // m_dialog is a QPointer, so it also reads null once the dialog has deleted itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->winId(); // the native window must exist before it can have a transient parent
    if (m_parentWindow && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(m_parentWindow);

    // An accepted dialog without any selected URL gives an empty QUrl, which finish() treats as a
    // rejection.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { finish(dialog->selectedUrls().value(0)); });
    connect(dialog, &QDialog::rejected, this, [this] { finish(QUrl()); });
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}

void FilePicker::finish(const QUrl &selected)
{
    if (!m_pending)
        return;
    m_pending = false;
    m_dialog = nullptr; // it deletes itself once closed
    if (selected.isEmpty()) {
        emit rejected();
        return;
    }
    m_selection = selected;
    emit selectionChanged();
    emit accepted();
}

void FilePicker::close()
{
    m_pending = false;
    if (QFileDialog *dialog = m_dialog) {
        m_dialog = nullptr;
        // Disconnecting first keeps anything the dialog emits while it is deleted from reaching
        // finish(), so close() emits nothing.
        dialog->disconnect(this);
        delete dialog;
    }
}

bool FilePicker::usableLocalPath(const QString &path) const
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return false;
    const QFileInfo info(path);
    switch (m_fileMode) {
    case OpenFile:
        return info.isFile();
    case Directory:
        return info.isDir();
    case SaveFile:
        // A save target need not exist, only its folder: "/tmp/new.zip" passes when /tmp is a
        // folder.
        return QFileInfo(info.absolutePath()).isDir();
    }
    return false;
}

void FilePicker::portalResponse(uint response, const QVariantMap &results)
{
    // The answer counts only while a request is waiting on the portal and no widget dialog has
    // taken over.
    if (!m_pending || m_dialog)
        return;
    if (response == 1) {
        finish(QUrl());
        return;
    }
    if (response != 0) {
        openWidgetDialog(QStringLiteral("Desktop picker failed"));
        return;
    }
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    if (uris.size() != 1) {
        openWidgetDialog(QStringLiteral("Desktop picker returned no selection"));
        return;
    }
    QUrl url(uris.constFirst());
    QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (!usableLocalPath(path)) {
        openWidgetDialog(QStringLiteral("Desktop picker returned an unusable local path"));
        return;
    }
    // Example: a chosen "/home/u/report" with suffix "zip" becomes "/home/u/report.zip"; when that
    // file already exists it becomes the proposed selection and the widget dialog asks before
    // replacing it.
    if (m_fileMode == SaveFile && !m_defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
        path += QLatin1Char('.') + m_defaultSuffix;
        url = QUrl::fromLocalFile(path);
        // The portal asked about the name without the suffix; replacing a file under the suffixed
        // name needs the user's word, which the widget dialog asks for.
        if (QFileInfo::exists(path)) {
            m_selection = url;
            openWidgetDialog(QStringLiteral("Confirm suffixed save target"));
            return;
        }
    }
    finish(url);
}

} // namespace orvanel
