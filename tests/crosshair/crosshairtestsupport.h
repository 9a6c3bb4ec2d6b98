#pragma once

// Fixtures shared by the crosshair tests: a library on a temporary store and folder, raw document
// seeding through SQLite, and PNG byte builders for hostile-file cases.

#include "storage/frontenddocumentstore.h"
#include "crosshairprofiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sqlite3.h>

#include <memory>
#include <utility>

namespace crosshairtest {

inline const QString kLibraryKey = QStringLiteral("crosshairs/library");

// Messages that several test classes expect.
inline const QString kNameForm = QStringLiteral("Enter a name of 1–80 characters.");
inline const QString kNameTaken = QStringLiteral("A crosshair profile with this name already exists.");

// A library object over a private store and state root, plus direct access to what it stores.
struct TempLibrary {
    QTemporaryDir dir;

    QString root() const { return dir.filePath(QStringLiteral("state")); }
    QString databasePath() const { return dir.filePath(QStringLiteral("config/orvanel.db")); }
    QString imagesFolder() const { return root() + QStringLiteral("/crosshairs/images"); }
    orvanel::FrontendDocumentStore store() const { return orvanel::FrontendDocumentStore(databasePath()); }

    std::unique_ptr<orvanel::CrosshairProfiles> make() const
    {
        return std::make_unique<orvanel::CrosshairProfiles>(nullptr, root(), databasePath());
    }

    QJsonObject document() const { return store().read(kLibraryKey); }

    // Replaces the whole stored document.
    void seed(const QJsonObject &document) const
    {
        QString error;
        QVERIFY2(store().update(kLibraryKey, [&](QJsonObject &stored) { stored = document; }, &error),
                 qPrintable(error));
    }

    // Stores payload text as it is, bypassing the store's JSON handling (damaged documents).
    void seedRaw(const QByteArray &payload) const
    {
        seed(QJsonObject());
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(databasePath()).constData(), &db), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "UPDATE documents SET payload=?1 WHERE key=?2;", -1, &statement, nullptr),
                 SQLITE_OK);
        sqlite3_bind_text(statement, 1, payload.constData(), int(payload.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, "crosshairs/library", -1, SQLITE_STATIC);
        const int step = sqlite3_step(statement);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        QCOMPARE(step, SQLITE_DONE);
    }

    QByteArray rawPayload() const
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(databasePath()).constData(), &db);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT payload FROM documents WHERE key='crosshairs/library';", -1, &statement,
                           nullptr);
        QByteArray payload;
        if (sqlite3_step(statement) == SQLITE_ROW)
            payload = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                 sqlite3_column_bytes(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return payload;
    }

    QStringList storedImages() const
    {
        return QDir(imagesFolder()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    }

    // Writes bytes to a file under the temporary folder and returns its URL.
    QUrl file(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write test file %s", qPrintable(path));
        return QUrl::fromLocalFile(path);
    }
};

inline QImage filledSquare(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

inline QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray pngBytes(int side, QColor colour = QColor(255, 255, 255))
{
    return pngBytes(filledSquare(side, side, colour));
}

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A chunk with a correct CRC.
inline QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = type + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + crc;
}

// Inserts a chunk right after the header chunk (signature 8 bytes, IHDR 25 bytes).
inline QByteArray withChunkAfterHeader(const QByteArray &png, const QByteArray &extra)
{
    return png.left(33) + extra + png.mid(33);
}

// Pads a PNG to exactly total bytes with an ancillary private chunk before IEND.
inline QByteArray paddedTo(const QByteArray &png, qint64 total)
{
    const qint64 fill = total - png.size() - 12;
    return png.left(png.size() - 12) + chunk("prVt", QByteArray(fill, 'x')) + png.right(12);
}

// The rows of a locked-store table: each operation (data tag, operation) while another process
// holds the store's write lock, then the same with readers kept out too.
inline void addLockedStoreRows(const QList<std::pair<const char *, QString>> &operations)
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("exclusive"); // readers kept out too
    for (const auto &[tag, operation] : operations)
        QTest::newRow(tag) << operation << false;
    for (const auto &[tag, operation] : operations)
        QTest::newRow(qPrintable(QString::fromLatin1(tag) + QStringLiteral(", readers kept out"))) << operation << true;
}

} // namespace crosshairtest
