#pragma once
#include <QtGlobal>

// Ports on 127.0.0.1 for the servers the location tests start.

// A port no one listens on now (the kernel's pick).
int FreeLoopbackPort();
// Whether something listens on the port.
bool ListensOnLoopback(int port);
// Sends `signal` to the server `root` and every process below it (its
// connections): SIGSTOP makes a server that no longer answers, SIGCONT
// brings it back.
void SignalServer(qint64 root, int signal);
