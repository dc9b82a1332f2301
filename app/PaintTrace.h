#pragma once
// For the benchmarks of the program: with HEXAPANE_TRACE_PAINT set, the
// program writes to stderr, with the monotonic clock in nanoseconds,
//   "HEXAPANE_TRACE mapped <ns>"          when its first window is exposed,
//   "HEXAPANE_TRACE accessible <0|1> <ns>" then: whether assistive
//                                          technology is being served,
//   "HEXAPANE_TRACE rows_painted <n> <ns>" when the n-th item view has
//                                          painted rows for the first time,
//   "HEXAPANE_TRACE rows_shown <ns>"      when a view has painted rows of a
//                                          listing begun since it last did,
//   "HEXAPANE_TRACE busy <ns>"            when a folder model starts work or
//                                          changes its rows after being idle,
//   "HEXAPANE_TRACE idle <ns> <cpu_ns>"   when every shown folder model is
//                                          idle and in order again and every
//                                          view on it has painted since its
//                                          last change; cpu_ns is the CPU
//                                          time of the process so far,
//   "HEXAPANE_TRACE key <Qt::Key> <ns> <cpu_ns>"  when a key press reaches
//                                          a widget,
//   "HEXAPANE_TRACE stall <us> <ns>"      when the GUI thread answered a
//                                          ping (one every few ms from a
//                                          thread of the trace) only after
//                                          <us> microseconds (above 4 ms).
// Without the variable nothing is installed.
void InstallPaintTraceFromEnvironment();
