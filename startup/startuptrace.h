#pragma once

class QWidget;

// The start-up trace, for the start-up benchmark: with ZORVI_TRACE_STARTUP=1
// one line on stderr per moment,
//   zorvi-trace <moment> monotonic-ms=<ms> since-start-ms=<ms>
// with the monotonic clock in milliseconds (the benchmark compares it with
// the moment it started the process) and the milliseconds since the process
// started as the kernel counts them (to its clock tick). The benchmark parses
// these lines: their form is fixed. Off unless the variable is 1.
namespace startuptrace {

// Traces a moment now.
void moment(const char *name);

// Traces the moment the window is first painted.
void firstPaint(QWidget *window, const char *name);

// Traces the first paint of the main window ("main-window-painted"), which
// the hand-over has created and shown: it is found among the shown windows.
void mainWindowPaint();

}  // namespace startuptrace
