// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the two window programs of the window benchmarks share: they report
// on standard output when their window's first frame has been shown, or how
// much memory they took at their peak, and then end.

#include <QWidget>

#include <cstdint>
#include <functional>

/** CLOCK_MONOTONIC in nanoseconds: the same clock in every process of the machine. */
std::int64_t MonotonicNanoseconds();

/**
 * Time since the operating system created this process, in nanoseconds;
 * -1 where it is not known (Linux, whose runner times the spawn itself).
 */
std::int64_t NanosecondsSinceProcessStart();

/** Peak resident memory of this process so far (VmHWM), in KiB; -1 if unknown. */
std::int64_t PeakResidentKiB();

/**
 * Shows @p window and runs the event loop until its first frame is on the
 * screen, that is until the window's first expose has been handled, then
 * calls @p then and ends the program with @p then's exit code. A program
 * that gets no frame within a minute ends with exit code 2.
 */
int RunUntilFirstFrame(QWidget &window, const std::function<int()> &then);

/**
 * The main of a window program: argv[1] is "startup" (print the time of the
 * first frame) or "memory" (call @p work after the first frame, then print
 * the peak resident memory). @p makeWindow builds the window to show.
 */
int WindowProgramMain(int argc, char **argv, const std::function<QWidget *()> &makeWindow,
                      const std::function<bool(QWidget &)> &work);
