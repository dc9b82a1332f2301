#pragma once
// Ports on 127.0.0.1 for the servers the location tests start.

// A port no one listens on now (the kernel's pick).
int FreeLoopbackPort();
// Whether something listens on the port.
bool ListensOnLoopback(int port);
