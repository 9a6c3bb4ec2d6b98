#pragma once

#include "stepdriver.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

namespace orvanel::selftest {

// The delays of the file picker check, in milliseconds.
struct FilePickerTimings {
    // The first look for the button, then every pollMs until it is shown, at most buttonMs.
    int clickMs = 800;
    int pollMs = 100;
    int buttonMs = 8000;
    // How long a native picker is watched, and the most Qt's fallback dialog may take to show.
    int pickerMs = 6000;
    // The most the settings may take to keep the chosen folder.
    int persistMs = 2000;
};

// "--file-picker-ui-smoke": a real pointer click on the storage page's screenshot folder button,
// once it is shown; then either the native picker is closed 6 s later (no
// "ORVANEL_PICKER_TEST_PATH") or Qt's fallback dialog, once shown, is given that path and
// accepted, and the capture folder must become that path.
class FilePickerCheck : public QObject
{
    Q_OBJECT

public:
    using Timings = FilePickerTimings;

    // `captureDirectory` reads the settings' capture folder.
    FilePickerCheck(DriverContext context, std::function<QString()> captureDirectory, SelfTestExit &exit,
                    QObject *parent = nullptr, Timings timings = {});

    void start();

private:
    // Calls `step` every pollMs, from pollMs on, until it returns true; each step reads the time
    // since its wait began.
    void poll(std::function<bool()> step);
    bool clickChooser();
    bool answerPicker();
    bool judge();

    DriverContext m_context;
    std::function<QString()> m_captureDirectory;
    SelfTestExit &m_exit;
    Timings m_timings;
    QString m_path;
    QElapsedTimer m_waited;
};

} // namespace orvanel::selftest
