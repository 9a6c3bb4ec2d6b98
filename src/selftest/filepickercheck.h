#pragma once

#include "stepdriver.h"

#include <QObject>

#include <functional>

namespace orvanel::selftest {

// The delays of the file picker check, in milliseconds.
struct FilePickerTimings {
    int clickMs = 800;
    int pickerMs = 6000;
    int persistMs = 200;
};

// "--file-picker-ui-smoke": a real pointer click on the storage page's screenshot folder button;
// 6 s later either the native picker is closed (no "ORVANEL_PICKER_TEST_PATH") or Qt's fallback
// dialog is given that path and accepted, and 200 ms later the capture folder must be that path.
class FilePickerCheck : public QObject
{
    Q_OBJECT

public:
    using Timings = FilePickerTimings;

    // `captureDirectory` reads the settings' capture folder.
    FilePickerCheck(DriverContext context, std::function<QString()> captureDirectory, SelfTestExit &exit,
                    QObject *parent = nullptr, Timings timings = {});

    void start();
    void clickChooser();
    void answerPicker();
    void judge();

private:
    DriverContext m_context;
    std::function<QString()> m_captureDirectory;
    SelfTestExit &m_exit;
    Timings m_timings;
    QString m_path;
};

} // namespace orvanel::selftest
