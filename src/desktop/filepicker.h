#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>

#include <functional>

namespace orvanel {

// The one file and folder chooser of the interface, the element FilePicker of "Orvanel.Models".
// A page sets the title, filters and mode, calls open() and reads selectedFile, selectedPath or
// selectedFolder on accepted(). Never blocks: an open request ends in exactly one of accepted()
// (after selectionChanged()), rejected(), or a silent close(). Behind it stands Qt's file dialog
// with default options, so a platform dialog (a desktop portal's among them) is used where the
// platform theme offers one. GUI thread only.
class FilePicker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters)
    Q_PROPERTY(QString defaultSuffix READ defaultSuffix WRITE setDefaultSuffix)
    Q_PROPERTY(QString defaultFileName READ defaultFileName WRITE setDefaultFileName)
    Q_PROPERTY(QUrl currentFolder READ currentFolder WRITE setCurrentFolder)
    Q_PROPERTY(Mode fileMode READ fileMode WRITE setFileMode)
    Q_PROPERTY(QUrl selectedFile READ selectedFile NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedPath READ selectedPath NOTIFY selectionChanged)
    Q_PROPERTY(QUrl selectedFolder READ selectedFolder NOTIFY selectionChanged)

public:
    enum Mode {
        OpenFile = 0,  // an existing file
        SaveFile = 1,  // a file to write, which may not exist yet
        Directory = 2, // an existing folder
    };
    Q_ENUM(Mode)

    // Asks a desktop portal's file chooser for this picker's request; true when the request went
    // out and its answer will reach portalResponse. Without one, or when it returns false, open()
    // shows the widget dialog at once.
    using PortalRequest = std::function<bool(const FilePicker &picker)>;

    explicit FilePicker(QObject *parent = nullptr);
    ~FilePicker() override;

    void setPortalRequest(PortalRequest request) { m_portalRequest = std::move(request); }

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList &filters) { m_nameFilters = filters; }
    // Without the dot ("zip"); a save target without a suffix gets it.
    QString defaultSuffix() const { return m_defaultSuffix; }
    void setDefaultSuffix(const QString &suffix) { m_defaultSuffix = suffix; }
    // Proposed in save mode; only its file-name part is used.
    QString defaultFileName() const { return m_defaultFileName; }
    void setDefaultFileName(const QString &name) { m_defaultFileName = name; }
    // Where the dialog starts; used only when it is a local file URL.
    QUrl currentFolder() const { return m_currentFolder; }
    void setCurrentFolder(const QUrl &folder) { m_currentFolder = folder; }
    Mode fileMode() const { return m_fileMode; }
    void setFileMode(Mode mode) { m_fileMode = mode; }

    QUrl selectedFile() const { return m_selection; }
    QString selectedPath() const { return m_selection.toLocalFile(); }
    QUrl selectedFolder() const { return m_selection; }

    // Starts a request; while one is open, brings its dialog to the front instead.
    Q_INVOKABLE void open();
    // Ends the request without a signal and closes its dialog.
    Q_INVOKABLE void close();

    // The open dialog, for tests; null while none is shown.
    QFileDialog *dialog() const { return m_dialog; }

signals:
    void accepted();
    void rejected();
    void selectionChanged();

private slots:
    // The answer of a desktop portal's file chooser: response 0 with "uris", 1 cancelled, any
    // other a failure. An answer that cannot be used falls back to the widget dialog.
    void portalResponse(uint response, const QVariantMap &results);

private:
    void openWidgetDialog(const QString &reason);
    void finish(const QUrl &selected);
    bool usableLocalPath(const QString &path) const;

    QString m_title;
    QStringList m_nameFilters;
    QString m_defaultSuffix;
    QString m_defaultFileName;
    QUrl m_currentFolder;
    Mode m_fileMode = OpenFile;
    QUrl m_selection;
    bool m_pending = false;
    QPointer<QFileDialog> m_dialog;
    QPointer<QWindow> m_parentWindow;
    PortalRequest m_portalRequest;
};

} // namespace orvanel
