#pragma once
// Results that make views lay out many rows again, handed to the GUI thread
// one per pass of its event loop. Six panes of a big folder finishing
// together would otherwise re-lay out and repaint all six before the loop
// turns once; one per pass keeps each pause short, and input and paints go
// between them. Calls run in the order they were queued.
#include <QObject>
#include <functional>

namespace passqueue {

// Runs `fn` in a later pass of the GUI thread's event loop, after every call
// queued before it, unless `receiver` is gone by then. GUI thread only.
void Enqueue(QObject* receiver, std::function<void()> fn);

// True while a call for `receiver` waits: what follows for it must queue
// too, to keep the order.
bool HasWaiting(const QObject* receiver);

}  // namespace passqueue
