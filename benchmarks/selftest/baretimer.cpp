// The yardstick of the card performance run: the plainest Qt program with a 100 ms repeating
// timer. Each time the largest gap between two of its ticks grows, it writes "maxGapMs <value>" on
// stdout, so that whoever ends it reads the largest gap of its whole run from the last line.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTimer timer;
    timer.setInterval(100);
    QElapsedTimer clock;
    double largest = 0;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        if (clock.isValid()) {
            const double gap = double(clock.nsecsElapsed()) / 1e6;
            if (gap > largest) {
                largest = gap;
                std::printf("maxGapMs %.2f\n", largest);
                std::fflush(stdout);
            }
        }
        clock.restart();
    });
    timer.start();
    return app.exec();
}
