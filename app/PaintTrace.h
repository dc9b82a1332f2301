#pragma once
// For the launch benchmark: with HEXAPANE_TRACE_PAINT set, the program
// writes to stderr, with the monotonic clock in nanoseconds,
//   "HEXAPANE_TRACE mapped <ns>"          when its first window is exposed,
//   "HEXAPANE_TRACE rows_painted <n> <ns>" when the n-th item view has
//                                          painted rows for the first time.
// Without the variable nothing is installed.
void InstallPaintTraceFromEnvironment();
