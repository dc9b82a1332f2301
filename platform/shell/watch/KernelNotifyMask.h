#pragma once
// The kinds of change a control asks for, as bits, and how they map to and
// from inotify's event masks.
#include <cstdint>

#include "platform/shell/watch/ChangeNotifier.h"

using TKindBits = uint32_t;  // bit (1 << TVirtualKernelNotifyEvent)

constexpr TKindBits KindBit(TVirtualKernelNotifyEvent e) {
  return TKindBits(1) << unsigned(e);
}
TKindBits KindBits(const TVirtualKernelNotifyEvents& events);

// The inotify events that report changes of these kinds in a directory's
// entries. Never IN_ACCESS: reading a file changes nothing a pane shows, and
// the kernel reports a change of the access time alone (utime) as IN_ACCESS.
uint32_t InotifyMaskFor(TKindBits kinds);

// The kinds of change an inotify event on an entry stands for.
TKindBits KindsOfInotifyEvent(uint32_t mask);
