#pragma once
// The one thread that runs GIO's main loop for the program: GIO's
// asynchronous calls (mounting, monitors, the volume monitor) deliver
// their callbacks and signals there, never on the GUI thread, so that a
// server that stops answering holds up no window. Like the change
// notifier's inotify thread it is no job: it lives as long as the process
// and sleeps until GIO or a call below wakes it. What it learns reaches the
// GUI thread as plain values through a JobChannel.
#include <functional>

// Runs `work` on the GIO thread (started on first use), after what was
// asked before.
void RunOnGioThread(std::function<void()> work);
