#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace orvanel {

// The front end's persistent store: JSON objects by key in one SQLite file ("orvanel.db").
// A cheap value type that holds only the database path; every operation opens its own connection,
// so a store may be used from any thread. Writers are serialised by SQLite's write lock, taken
// before the current document is read, so read-modify-write cycles never interleave, neither
// between threads nor between processes.
class FrontendDocumentStore
{
public:
    static constexpr qint64 kMaxPayloadBytes = 8 * 1024 * 1024;
    static constexpr int kMaxKeyLength = 512;

    // An empty path means the default database (platform::frontendDatabasePath).
    explicit FrontendDocumentStore(QString path = QString());

    QString path() const { return m_path; }

    // The document under key, or an empty object when there is none or reading failed. A missing
    // database file is not an error and is not created. *error (when given) is cleared first and
    // receives the failure's message.
    QJsonObject read(const QString &key, QString *error = nullptr) const;

    // Runs mutator on the current document (empty when missing) and stores the result, always
    // writing, inside one write transaction. On failure nothing is changed and false is returned.
    // The mutator runs while the write lock is held: keep it short and never use the store in it.
    bool update(const QString &key, const std::function<void(QJsonObject &)> &mutator,
                QString *error = nullptr) const;

private:
    QString m_path;
};

} // namespace orvanel
