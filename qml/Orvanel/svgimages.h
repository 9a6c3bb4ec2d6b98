#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace orvanel {

// Gives QML the image address of an SVG document for the module's image provider, which it
// registers on the engine when the engine first asks (one singleton per engine), so that every
// engine that shows an icon has the provider.
class SvgImages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static SvgImages *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    // "image://svg/" and the document, percent-encoded whole; empty for an empty document.
    Q_INVOKABLE QUrl address(const QString &document) const;
    // The address of an SVG drawing compiled into the program, named by its resource path
    // without the leading ":/". An Image given the resource itself would first ask for every
    // format the image loader supports, which loads every image plugin.
    Q_INVOKABLE QUrl resource(const QString &path) const;

private:
    // Only through create(): the engine would make the singleton with a public default
    // constructor and skip the provider.
    SvgImages() = default;
};

} // namespace orvanel
