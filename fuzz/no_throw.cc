// Turns every C++ exception thrown in a fuzz target into a failure. Nothing in the plug-in
// throws on purpose, and its exports catch everything, so an exception from bad input would
// otherwise be swallowed into an answer that looks orderly ("{}", or a failed preparation).
// Only memory exhaustion (std::bad_alloc) may still be thrown and caught at the exports.
#include <dlfcn.h>

#include <new>
#include <typeinfo>

#include "fuzz_inputs.h"

namespace {

using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));

}  // namespace

extern "C" {

// AddressSanitizer's wrapper of the runtime's throw, when linked in: it unpoisons the stack
// before unwinding, so it is called rather than the runtime's function itself.
void __interceptor___cxa_throw(void*, std::type_info*, void (*)(void*)) __attribute__((weak));

void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  if (*type != typeid(std::bad_alloc)) {
    tessel::fuzz::Fail("an exception was thrown inside the plug-in", type->name());
  }
  static const ThrowFunction next =
      __interceptor___cxa_throw
          ? __interceptor___cxa_throw
          : reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
  next(object, type, destroy);
  __builtin_unreachable();
}

}  // extern "C"
