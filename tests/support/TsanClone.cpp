// Only in the ThreadSanitizer build's test programs. Its runtime (gcc 12)
// takes every clone() for a fork and, in the child, resets its state as
// after one. Qt 6.4's QProcess starts programs with clone(CLONE_VM |
// CLONE_VFORK), whose child runs in the parent's memory until it execs: the
// reset lands in the parent, which then dies at its next thread ("starting
// new threads after multi-threaded fork") or stops seeing races. These
// programs take clone() from the C library as it is.
#include <dlfcn.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept {
  va_list rest;
  va_start(rest, arg);
  pid_t* parentTid = va_arg(rest, pid_t*);
  void* tls = va_arg(rest, void*);
  pid_t* childTid = va_arg(rest, pid_t*);
  va_end(rest);
  using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
  static const Clone libc =
      reinterpret_cast<Clone>(::dlsym(::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD), "clone"));
  return libc(fn, stack, flags, arg, parentTid, tls, childTid);
}
