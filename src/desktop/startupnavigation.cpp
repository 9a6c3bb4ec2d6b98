/*
 * Loads the stored start-up navigation document once and keeps in memory which hints were seen and
 * whether today's notice is due. Changes go back through the store's update, and the in-memory
 * state changes only after that write succeeds, so a failed save leaves the hint or notice due for
 * the rest of the run.
 */
#include "startupnavigation.h"

#include <QLoggingCategory>

namespace orvanel {
namespace {

Q_LOGGING_CATEGORY(lcStartupNavigation, "orvanel.desktop")

const QString kDocumentKey = QStringLiteral("navigation/startup");
const QString kHints = QStringLiteral("hints");
const QString kLastNoticeDate = QStringLiteral("lastNoticeDate");

bool isHintName(const QString &hint)
{
    return hint == QLatin1String("installation") || hint == QLatin1String("hotkeys")
        || hint == QLatin1String("aim-test");
}

} // namespace

StartupNavigation::StartupNavigation(FrontendDocumentStore store, QDate today)
    : m_store(std::move(store))
    , m_today(today)
{
    QString error;
    const QJsonObject document = m_store.read(kDocumentKey, &error);
    // A read error is only logged; the constructor goes on with whatever document read() returned.
    if (!error.isEmpty())
        qCWarning(lcStartupNavigation).noquote() << "Cannot read startup navigation:" << error;
    // An absent or non-object "hints" member gives an empty object, so every hint counts as due.
    m_hints = document.value(kHints).toObject();
    // An invalid today never makes the notice due; otherwise it is due whenever the stored ISO
    // date differs from today's, also when none is stored.
    m_noticeDue = m_today.isValid() && document.value(kLastNoticeDate).toString() != m_today.toString(Qt::ISODate);
}

bool StartupNavigation::hintDue(const QString &hint) const
{
    // Only a stored JSON true marks a hint as shown; any other value, such as 1 or "true", keeps
    // it due.
    return isHintName(hint) && m_hints.value(hint) != QJsonValue(true);
}

bool StartupNavigation::markHintShown(const QString &hint)
{
    // Already shown, or not a hint name: nothing to write, and the caller gets success.
    if (!hintDue(hint))
        return true;
    QString error;
    const bool stored = m_store.update(
        kDocumentKey,
        [&](QJsonObject &document) {
            // The hints are taken from the stored document inside the update, not from m_hints, so
            // hints stored since this object read the document are kept.
            QJsonObject hints = document.value(kHints).toObject();
            hints.insert(hint, true);
            document.insert(kHints, hints);
        },
        &error);
    if (!stored) {
        qCWarning(lcStartupNavigation).noquote() << "Cannot save first-use hint:" << error;
        return false;
    }
    m_hints.insert(hint, true);
    return true;
}

bool StartupNavigation::markNoticeShown()
{
    if (!m_noticeDue)
        return true;
    QString error;
    const bool stored = m_store.update(
        kDocumentKey,
        [&](QJsonObject &document) {
            document.insert(QStringLiteral("formatVersion"), 1);
            document.insert(kLastNoticeDate, m_today.toString(Qt::ISODate));
        },
        &error);
    if (!stored) {
        qCWarning(lcStartupNavigation).noquote() << "Cannot save startup navigation:" << error;
        return false;
    }
    m_noticeDue = false;
    return true;
}

} // namespace orvanel
