// SPDX-License-Identifier: GPL-3.0-or-later
#include "FirstFrame.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

namespace {

std::int64_t fileTimeTicks(const FILETIME &time)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

} // namespace

std::int64_t MonotonicNanoseconds()
{
    LARGE_INTEGER count{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    // The product is formed in double because count times 1e9 would overflow 64 bits: at 10 MHz,
    // after about 15 minutes of counting.
    return static_cast<std::int64_t>(static_cast<double>(count.QuadPart) * 1e9 /
                                     static_cast<double>(frequency.QuadPart));
}

std::int64_t NanosecondsSinceProcessStart()
{
    FILETIME creation{};
    FILETIME exit{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return -1;
    FILETIME now{};
    // The creation time is a system time, so now has to come from that clock too; the performance
    // counter has another origin.
    GetSystemTimePreciseAsFileTime(&now);
    return (fileTimeTicks(now) - fileTimeTicks(creation)) * 100; // FILETIME counts 100 ns
}

std::int64_t PeakResidentKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<std::int64_t>(counters.PeakWorkingSetSize / 1024);
}
#else
std::int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at position 0 tests only the start of the line. For "VmHWM:   5120 kB", substr(6)
        // drops the key, and stoll skips the blanks and stops before the unit, giving 5120.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    }
    return -1;
}

std::int64_t NanosecondsSinceProcessStart() { return -1; }
#endif

namespace {

// Waits for the first expose of one window and calls back once the expose
// has been handled, which is when the widgets have painted the frame.
class FirstExpose : public QObject
{
public:
    FirstExpose(const QWidget &window, std::function<void()> shown)
        : m_window(window),
          m_shown(std::move(shown))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application and so sees the events of every object. Until the
        // native window exists windowHandle() is null, which watched never equals, so isExposed()
        // is not reached. An expose event also announces that a window got hidden, hence that
        // check.
        if (!m_seen && event->type() == QEvent::Expose && watched == m_window.windowHandle() &&
            m_window.windowHandle()->isExposed()) {
            m_seen = true;
            // A filter runs before the window handles the event, so a direct call would come ahead
            // of the painting. Queued, it runs once control is back in the event loop.
            QMetaObject::invokeMethod(this, m_shown, Qt::QueuedConnection);
        }
        return false;
    }

private:
    const QWidget &m_window;
    std::function<void()> m_shown;
    bool m_seen = false;
};

} // namespace

int RunUntilFirstFrame(QWidget &window, const std::function<int()> &then)
{
    // A box or a lost expose would leave the program waiting: end it instead,
    // even from inside a modal loop.
    QTimer::singleShot(60'000, [] {
        std::fputs("no frame within a minute\n", stderr);
        std::_Exit(2);
    });
    FirstExpose watcher(window, [&then] { QCoreApplication::exit(then()); });
    // Installed before show(), which may already deliver the expose. The queued callback then
    // waits for exec(), so its exit() finds a running loop.
    qApp->installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}

int WindowProgramMain(int argc, char **argv, const std::function<QWidget *()> &makeWindow,
                      const std::function<bool(QWidget &)> &work)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "startup" && mode != "memory") {
        std::fprintf(stderr, "usage: %s startup|memory\n", argc > 0 ? argv[0] : "window");
        return 64;
    }
    QApplication application(argc, argv);
    // Built after the application, which widgets require, and declared after it, so destroyed
    // first.
    const std::unique_ptr<QWidget> window(makeWindow());
    const int code = RunUntilFirstFrame(*window, [&] {
        if (mode == "startup") {
            std::printf("frame %lld\n", static_cast<long long>(MonotonicNanoseconds()));
            std::printf("since-start %lld\n", static_cast<long long>(NanosecondsSinceProcessStart()));
            return 0;
        }
        if (!work(*window))
            return 3;
        QCoreApplication::processEvents(); // paint what the work drew
        std::printf("peak %lld\n", static_cast<long long>(PeakResidentKiB()));
        return 0;
    });
    std::fflush(stdout);
    return code;
}
