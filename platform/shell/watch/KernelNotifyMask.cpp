/*
 * Translates between the kinds of change that controls ask for and inotify event masks: the
 * watcher arms a folder with one direction, sorts incoming events with the other and then drops
 * the kinds nobody wanted, so a mask may ask for too much but not too little.
 */
#include "platform/shell/watch/KernelNotifyMask.h"

#include <sys/inotify.h>

namespace {
constexpr TKindBits kNames = KindBit(vkneFileName) | KindBit(vkneDirName);
// A re-dated file (touch, utime) shows up only as IN_ATTRIB, so the last write
// time travels with the attributes as well as with the writes.
constexpr TKindBits kAttrib =
    KindBit(vkneAttributes) | KindBit(vkneSecurity) | KindBit(vkneLastWrite);
constexpr TKindBits kWrite = KindBit(vkneSize) | KindBit(vkneLastWrite);
}  // namespace

TKindBits KindBits(const TVirtualKernelNotifyEvents& events) {
  TKindBits bits = 0;
  for (int e = vkneFileName; e <= vkneSecurity; ++e) {
    const auto member = TVirtualKernelNotifyEvent(e);
    if (events.Contains(member)) bits |= KindBit(member);
  }
  return bits;
}

uint32_t InotifyMaskFor(TKindBits kinds) {
  uint32_t mask = 0;
  // inotify cannot be asked for files or folders alone, so either name kind requests both. With
  // only vkneFileName wanted, a new folder comes back as vkneDirName and vkneCreation, and the
  // watcher skips it.
  if (kinds & kNames) mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (kinds & KindBit(vkneCreation)) mask |= IN_CREATE;
  if (kinds & kAttrib) mask |= IN_ATTRIB;
  if (kinds & kWrite) mask |= IN_MODIFY | IN_CLOSE_WRITE;
  return mask;
}

TKindBits KindsOfInotifyEvent(uint32_t mask) {
  TKindBits kinds = 0;
  const TKindBits name = (mask & IN_ISDIR) ? KindBit(vkneDirName) : KindBit(vkneFileName);
  if (mask & IN_CREATE) kinds |= name | KindBit(vkneCreation);
  if (mask & (IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) kinds |= name;
  if (mask & IN_ATTRIB) kinds |= kAttrib;
  if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) kinds |= kWrite;
  return kinds;
}
