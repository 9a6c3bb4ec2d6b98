// The download cache gate: shared leases for users of cached files, one exclusive lease for the
// cleanup, never both, and no waiting.
#include "packages/downloadcacheaccess.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using orvanel::DownloadCacheAccess;

class tst_DownloadCacheAccess : public QObject
{
    Q_OBJECT

private slots:
    void sharedAndExclusiveExcludeEachOther()
    {
        {
            const auto cleanup = DownloadCacheAccess::acquireExclusive();
            QVERIFY(cleanup);
            QVERIFY(cleanup->exclusive);
            QVERIFY(!DownloadCacheAccess::acquireShared());
            QVERIFY(!DownloadCacheAccess::acquireExclusive());
        }
        auto inspection = DownloadCacheAccess::acquireShared();
        QVERIFY(inspection);
        QVERIFY(!inspection->exclusive);
        auto refresh = DownloadCacheAccess::acquireShared();
        QVERIFY(refresh);
        QVERIFY(!DownloadCacheAccess::acquireExclusive());

        auto copy = inspection; // copies share the one lease
        inspection.reset();
        QVERIFY(!DownloadCacheAccess::acquireExclusive());

        // A holder that replaces its lease counts two for a moment, then one again.
        refresh = DownloadCacheAccess::acquireShared();
        QVERIFY(refresh);
        QVERIFY(!DownloadCacheAccess::acquireExclusive());
        refresh.reset();
        QVERIFY(!DownloadCacheAccess::acquireExclusive());
        copy.reset();
        QVERIFY(DownloadCacheAccess::acquireExclusive()); // both gone: the cleanup may run
        QVERIFY(DownloadCacheAccess::acquireShared());     // and after it, users again
    }

    // Leases taken and dropped on several threads at once: an exclusive holder never sees a shared
    // one beside it, and every lease is given back.
    void threadsNeverOverlap()
    {
        std::atomic<int> sharedHolders{0};
        std::atomic<int> exclusiveHolders{0};
        std::atomic<bool> overlap{false};
        std::atomic<int> exclusiveGrants{0};
        const auto check = [&] {
            if (exclusiveHolders.load() > 1 || (exclusiveHolders.load() > 0 && sharedHolders.load() > 0))
                overlap = true;
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 20000; ++i) {
                    if ((i + t) % 3 == 0) {
                        if (const auto lease = DownloadCacheAccess::acquireExclusive()) {
                            ++exclusiveHolders;
                            ++exclusiveGrants;
                            check();
                            --exclusiveHolders;
                        }
                    } else if (const auto lease = DownloadCacheAccess::acquireShared()) {
                        ++sharedHolders;
                        check();
                        --sharedHolders;
                    }
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QVERIFY(!overlap);
        QVERIFY(exclusiveGrants > 0);
        QVERIFY(DownloadCacheAccess::acquireExclusive());
    }

    // A lease taken on one thread and released on another, as a worker drops the last pointer.
    void releasedOnAnotherThread()
    {
        auto lease = DownloadCacheAccess::acquireShared();
        QVERIFY(lease);
        std::thread([held = std::move(lease)]() mutable { held.reset(); }).join();
        QVERIFY(DownloadCacheAccess::acquireExclusive());
    }
};

QTEST_GUILESS_MAIN(tst_DownloadCacheAccess)
#include "tst_downloadcacheaccess.moc"
