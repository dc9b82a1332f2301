#pragma once
// Threads for work that may block on the disk: listing, sorting, looking up
// file types. Each job runs on a thread of its own, so that one stuck on a
// dead mount holds up nothing else.
#include <chrono>
#include <functional>

// Starts `work` on a thread of its own. The application's shutdown waits a
// few seconds for the workers still running.
void StartWorker(std::function<void()> work);
// Waits until no worker runs; false when `timeout` passed first.
bool WaitForWorkers(std::chrono::milliseconds timeout);
