#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace orvanel {

// The one way the interface hands web links and local folders to the desktop. Every target is
// checked first; each open call ends in exactly one of dispatched() or failed(), carrying the URL
// as received, so the shell can offer the link or path for copying when nothing opened.
// Published to QML as "externalLinks". GUI thread only.
class ExternalLinks : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kDefaultOpener = "/usr/bin/xdg-open";

    // opener: the program that opens URLs on this desktop, kept for the object's life.
    explicit ExternalLinks(QString opener = QString::fromLatin1(kDefaultOpener), QObject *parent = nullptr);

    QString opener() const { return m_opener; }

    // Puts the target's text form (see displayTarget) on the clipboard. No check, no signal.
    Q_INVOKABLE void copyLink(const QUrl &url);
    // A local file URL as its local path, anything else as the fully encoded URL text.
    Q_INVOKABLE QString displayTarget(const QUrl &url) const;
    // Opens an existing local folder, given as an absolute file URL without query or fragment.
    Q_INVOKABLE void openDirectory(const QUrl &url);

public slots:
    // Opens an http or https link that names a host.
    void open(const QUrl &url);

signals:
    void dispatched(const QUrl &url);
    void failed(const QUrl &url);

private:
    void dispatch(const QUrl &url);

    QString m_opener;
};

} // namespace orvanel
