/*
 * Turns the window's visible item tree into a flat QML text, and replays such a text. Writer walks
 * from the content item depth first, multiplying opacity down the tree, and appends one Rectangle,
 * Text or Image line per recognised item at its scene position. Canvases are cut from a single
 * window grab into PNG files. firstFrameDocument wraps those lines in a Window of the window's
 * size and colour, and imports the program's module only when an image from its SVG provider was
 * written. exitOnFirstFrame hooks the frame swap to write the document and end the loop, and
 * replayFirstFrame loads a document and ends at its first frame through the same hook.
 */
#include "firstframereplay.h"

#include "runcontext.h"

#include <QColor>
#include <QImage>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace orvanel::startup {

namespace {

// Escapes the backslash first, so the backslashes added for quotes and line breaks are not doubled
// again; U+2028 and U+2029 are escaped too, being line terminators in JavaScript source. Example:
// a"b becomes "a\"b".
QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QChar(0x2028), QLatin1String("\\u2028"))
        .replace(QChar(0x2029), QLatin1String("\\u2029"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString colour(const QVariant &value)
{
    // HexArgb keeps the alpha, so half-transparent red is written as "#80ff0000" rather than
    // losing its transparency.
    return quoted(value.value<QColor>().name(QColor::HexArgb));
}

QString number(qreal value)
{
    // Up to ten significant digits in the shortest form, so 0.5 stays "0.5" and 1e-12 becomes
    // "1e-12".
    return QString::number(value, 'g', 10);
}

// An enumeration property as QML writes it: the type's name and the value's key ("Text.AlignLeft").
QString enumeration(const QObject *object, const char *name, const char *qmlType)
{
    const QMetaObject *meta = object->metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(name));
    const int value = property.read(object).toInt();
    // With no key for the value, or a property that is not an enumeration, the plain integer is
    // written instead.
    const char *key = property.isEnumType() ? property.enumerator().valueToKey(value) : nullptr;
    return key ? QLatin1String(qmlType) + QLatin1Char('.') + QLatin1String(key) : QString::number(value);
}

// Image sources the replay can load by itself: files, the program's resources, data and the SVG
// images of the program's own provider. Other providers belong to the back end, which a replay
// does not build.
bool replayableSource(const QUrl &source)
{
    const QString scheme = source.scheme();
    // The host of an image: address names the provider; only the program's "svg" provider is kept.
    if (scheme == QLatin1String("image"))
        return source.host() == QLatin1String("svg");
    return scheme == QLatin1String("file") || scheme == QLatin1String("qrc") || scheme == QLatin1String("data");
}

// State of one walk: the grab is taken once and shared by every canvas, pictures numbers their
// files, items gathers the QML lines, svgImages records whether the module import is needed, and
// skipped counts the items left out.
struct Writer
{
    QQuickWindow *window = nullptr;
    QDir pictureFolder;
    int pictures = 0;
    QImage shown;
    QString items;
    bool svgImages = false;
    int skipped = 0;

    // The window's pixels under a canvas, saved beside the document: a file loads as the item is
    // made, where a data address would load only after the first frame.
    QUrl canvasPicture(const QQuickItem *item)
    {
        // Grabbed only on the first canvas and reused, so several canvases cost a single grab.
        if (shown.isNull())
            shown = window->grabWindow();
        const qreal ratio = shown.devicePixelRatio();
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // The scene rectangle is in logical pixels and the grab in device pixels, so corner and
        // size are scaled by the ratio: at ratio 2, an item at (10, 20) sized 30 by 40 is cut from
        // (20, 40), 60 by 80; toAlignedRect rounds outward to whole pixels.
        const QImage part = shown.copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect());
        // Numbered from 1, so each canvas of this walk gets its own file.
        const QString path = pictureFolder.filePath(QStringLiteral("first-frame-canvas-%1.png").arg(++pictures));
        // An empty address tells walk to count the canvas as skipped.
        if (part.isNull() || !part.save(path, "PNG"))
            return QUrl();
        return QUrl::fromLocalFile(path);
    }

    void image(const QString &placement, const QUrl &source, QSize sourceSize, const QString &fillMode, bool smooth)
    {
        // No source means nothing is drawn, so the item is neither written nor counted.
        if (source.isEmpty())
            return;
        if (!replayableSource(source)) {
            ++skipped;
            return;
        }
        svgImages = svgImages || source.scheme() == QLatin1String("image");
        items += QStringLiteral("    Image { %1; source: %2; fillMode: %3; smooth: %4")
                     .arg(placement, quoted(source.toString()), fillMode, smooth ? QStringLiteral("true") : QStringLiteral("false"));
        // Canvas pictures pass an invalid size, so their line carries no sourceSize.
        if (sourceSize.isValid())
            items += QStringLiteral("; sourceSize.width: %1; sourceSize.height: %2").arg(sourceSize.width()).arg(sourceSize.height());
        items += QStringLiteral(" }\n");
    }

    void text(const QString &placement, const QQuickItem *item)
    {
        const QFont font = item->property("font").value<QFont>();
        // Text, TextInput and TextEdit share font, colour and alignment; wrapping, eliding,
        // format, line count and line height are written only for plain Text items.
        const bool plainText = item->inherits("QQuickText");
        items += QStringLiteral("    Text { %1; text: %2; color: %3; font.family: %4; font.weight: %5")
                     .arg(placement, quoted(item->property("text").toString()), colour(item->property("color")),
                          quoted(font.family()))
                     .arg(font.weight());
        // A font set in points reports a pixel size of -1, so exactly one of the two sizes is
        // written.
        if (font.pixelSize() > 0)
            items += QStringLiteral("; font.pixelSize: %1").arg(font.pixelSize());
        else
            items += QStringLiteral("; font.pointSize: %1").arg(number(font.pointSizeF()));
        if (font.italic())
            items += QStringLiteral("; font.italic: true");
        if (font.letterSpacing() != 0)
            items += QStringLiteral("; font.letterSpacing: %1").arg(number(font.letterSpacing()));
        items += QStringLiteral("; horizontalAlignment: %1; verticalAlignment: %2")
                     .arg(enumeration(item, "horizontalAlignment", "Text"), enumeration(item, "verticalAlignment", "Text"));
        if (plainText) {
            items += QStringLiteral("; wrapMode: %1; elide: %2; textFormat: %3")
                         .arg(enumeration(item, "wrapMode", "Text"), enumeration(item, "elide", "Text"),
                              enumeration(item, "textFormat", "Text"));
            const int lines = item->property("maximumLineCount").toInt();
            // The largest int is the unlimited default, so a count is written only when one was
            // set.
            if (lines < std::numeric_limits<int>::max())
                items += QStringLiteral("; maximumLineCount: %1").arg(lines);
            const qreal lineHeight = item->property("lineHeight").toReal();
            const QString lineHeightMode = enumeration(item, "lineHeightMode", "Text");
            // Written only away from the default pair of 1 and proportional height.
            if (lineHeight != 1 || lineHeightMode != QLatin1String("Text.ProportionalHeight"))
                items += QStringLiteral("; lineHeightMode: %1; lineHeight: %2").arg(lineHeightMode, number(lineHeight));
        }
        items += QStringLiteral(" }\n");
    }

    void rectangle(const QString &placement, const QQuickItem *item)
    {
        items += QStringLiteral("    Rectangle { %1; color: %2; radius: %3")
                     .arg(placement, colour(item->property("color")), number(item->property("radius").toReal()));
        // An unset border reads as one black pixel but is not drawn; a set one differs from it.
        if (const QObject *border = item->property("border").value<QObject *>()) {
            const qreal width = border->property("width").toReal();
            const QColor color = border->property("color").value<QColor>();
            // Example: a border of width 1 in black is dropped as indistinguishable from an unset
            // one, while width 2 in black is written.
            if (width > 0 && color.alpha() > 0 && (width != 1 || color != QColor(Qt::black)))
                items += QStringLiteral("; border.width: %1; border.color: %2").arg(number(width), colour(color));
        }
        items += QStringLiteral(" }\n");
    }

    // Returns on an invisible item before its children, so a hidden item drops its whole subtree.
    void walk(QQuickItem *item, qreal opacity)
    {
        if (!item->isVisible())
            return;
        // Opacity accumulates down the tree: 0.5 under 0.5 is written as 0.25, and a subtree at
        // zero is cut off.
        opacity *= item->opacity();
        if (opacity <= 0)
            return;
        const QPointF at = item->mapToScene(QPointF(0, 0));
        const QString placement = QStringLiteral("x: %1; y: %2; width: %3; height: %4; opacity: %5")
                                      .arg(number(at.x()), number(at.y()), number(item->width()), number(item->height()), number(opacity));
        if (item->inherits("QQuickRectangle")) {
            rectangle(placement, item);
        } else if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
            text(placement, item);
        } else if (item->inherits("QQuickImageBase")) {
            image(placement, item->property("source").toUrl(), item->property("sourceSize").toSize(),
                  enumeration(item, "fillMode", "Image"), item->smooth());
        } else if (item->inherits("QQuickCanvasItem")) {
            // A canvas paints in script; it becomes the picture the window shows in its place.
            if (const QUrl picture = canvasPicture(item); !picture.isEmpty())
                image(placement, picture, QSize(), QStringLiteral("Image.Stretch"), item->smooth());
            else
                ++skipped;
        } else if (item->flags() & QQuickItem::ItemHasContents) {
            // Drawn items of other kinds are counted; items without content, such as plain
            // containers, are neither written nor counted, but their children are still walked.
            ++skipped;
        }
        // Siblings draw in the order of their z values, equal ones in the order they were made.
        QList<QQuickItem *> children = item->childItems();
        std::stable_sort(children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
        for (QQuickItem *child : children)
            walk(child, opacity);
    }
};

} // namespace

QString firstFrameDocument(QQuickWindow *window, const QString &pictureFolder, int *skipped)
{
    Writer writer;
    writer.window = window;
    writer.pictureFolder = QDir(pictureFolder);
    // The walk runs before the header is built, because the header depends on svgImages.
    writer.walk(window->contentItem(), 1.0);
    if (skipped)
        *skipped = writer.skipped;
    QString document = QStringLiteral("import QtQuick\nimport QtQuick.Window\n");
    if (writer.svgImages)
        document += QStringLiteral("import Orvanel\n");
    document += QStringLiteral("Window {\n    width: %1; height: %2; visible: true; color: %3\n")
                    .arg(window->width())
                    .arg(window->height())
                    .arg(colour(window->color()));
    // The program's SVG image provider comes with its singleton.
    if (writer.svgImages)
        document += QStringLiteral("    readonly property QtObject svgImages: SvgImages\n");
    // Lines stay in walk order, which is the drawing order, so a later item draws over an earlier
    // one.
    return document + writer.items + QStringLiteral("}\n");
}

bool writeFirstFrameDocument(QQuickWindow *window, const QString &path)
{
    // QSaveFile replaces path only on commit, so a failed write leaves no partial document behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Canvas pictures go into the folder that holds the document.
    file.write(firstFrameDocument(window, QFileInfo(path).absolutePath()).toUtf8());
    return file.commit();
}

void exitOnFirstFrame(QQuickWindow *window, const QString &documentPath)
{
    // The queued connection runs the slot from qApp's event loop rather than inside the emission.
    QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [window, documentPath] {
        // Without a path the frame is only announced; a failed write ends with failure and without
        // the announcement.
        if (!documentPath.isEmpty() && !writeFirstFrameDocument(window, documentPath)) {
            QCoreApplication::exit(exitcode::kFailure);
            return;
        }
        std::fputs("first frame\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(exitcode::kSuccess);
    }, Qt::QueuedConnection);
}

int replayFirstFrame(QGuiApplication &app, const QString &path)
{
    QQmlApplicationEngine engine;
    engine.load(QUrl::fromLocalFile(path));
    // The document's root must be a window; a failed load or any other root gives failure.
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return exitcode::kFailure;
    // No document path is given, so the replay only announces its frame and exits.
    exitOnFirstFrame(window);
    return app.exec();
}

} // namespace orvanel::startup
