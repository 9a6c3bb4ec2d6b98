#include "svgimages.h"

#include "svgimageprovider.h"

#include <QQmlEngine>

namespace orvanel {

namespace {

const QString kProvider = QStringLiteral("svg");

} // namespace

SvgImages *SvgImages::create(QQmlEngine *engine, QJSEngine *scriptEngine)
{
    Q_UNUSED(scriptEngine)
    // The engine owns the provider.
    if (!engine->imageProvider(kProvider))
        engine->addImageProvider(kProvider, new SvgImageProvider);
    return new SvgImages;
}

QUrl SvgImages::address(const QString &document) const
{
    if (document.isEmpty())
        return QUrl();
    return QUrl(QStringLiteral("image://") + kProvider + QLatin1Char('/')
                + QString::fromLatin1(QUrl::toPercentEncoding(document)));
}

QUrl SvgImages::resource(const QString &path) const
{
    return address(QStringLiteral(":/") + path);
}

} // namespace orvanel
