// Only in the ThreadSanitizer build's test programs. Debian's Qt is not
// built with ThreadSanitizer, so what orders Qt's event queue (its mutex,
// the reference count of a queued call) is invisible to it: a value a
// worker hands to the GUI thread with QMetaObject::invokeMethod(...,
// Qt::QueuedConnection) looks raced, in the call and after it. Every queued
// call the program makes passes through invokeMethodImpl, which stands in
// for Qt's here and wraps the call so that its post, its delivery and its
// release are ordered for ThreadSanitizer as the queue orders them.
#include <dlfcn.h>

#include <QObject>

extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);

namespace {

class OrderedCall : public QtPrivate::QSlotObjectBase {
 public:
  explicit OrderedCall(QtPrivate::QSlotObjectBase* call) : QSlotObjectBase(&Impl), call_(call) {}

 private:
  static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret) {
    auto* call = static_cast<OrderedCall*>(self);
    __tsan_acquire(call);
    if (which == Destroy) {
      call->call_->destroyIfLastRef();
      delete call;
      return;
    }
    if (which == Call) call->call_->call(receiver, args);
    if (which == Compare) *ret = call->call_->compare(args);
    __tsan_release(call);
  }

  QtPrivate::QSlotObjectBase* call_;
};

using InvokeMethodImpl = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);

}  // namespace

// QMetaObject::invokeMethodImpl(QObject*, QtPrivate::QSlotObjectBase*,
// Qt::ConnectionType, void*), by its symbol: the program's calls come here.
extern "C" bool
HexapaneInvokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* call, Qt::ConnectionType type, void* ret) __asm__(
    "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionType"
    "EPv");
extern "C" bool HexapaneInvokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* call,
                                         Qt::ConnectionType type, void* ret) {
  static const auto qt = reinterpret_cast<InvokeMethodImpl>(
      ::dlvsym(RTLD_NEXT,
               "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14Con"
               "nectionTypeEPv",
               "Qt_6"));
  auto* ordered = new OrderedCall(call);
  __tsan_release(ordered);
  return qt(object, ordered, type, ret);
}
