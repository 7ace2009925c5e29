// The caller's side of the plug-in's buffer contract, for any caller of the exports (the tessel
// command, and bindings that hold the plug-in's functions themselves): call an export that
// writes into a caller-owned buffer, growing the buffer until the whole text fits.
#ifndef TESSEL_TOOLS_GROWING_CALL_H_
#define TESSEL_TOOLS_GROWING_CALL_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel::tools {

// Calls `call(buffer, capacity)` -> the count the export returns, growing `buffer` until the
// whole text fits, and returns the text's length (the text is buffer.data(), NUL-terminated).
// `Buffer` has data(), size() and resize(n), as std::vector<char> and RawBuffer do.
template <typename Buffer, typename Call>
std::size_t CallGrowing(Buffer& buffer, Call call) {
  // The plug-in answers nothing into a buffer below its minimum, which would look like an
  // empty answer rather than one that did not fit.
  constexpr std::size_t kMinimumCapacity = 256;
  if (buffer.size() < kMinimumCapacity) buffer.resize(kMinimumCapacity);
  for (;;) {
    int32_t count = call(buffer.data(), buffer.size());
    if (count <= 0) return 0;
    std::size_t needed = static_cast<std::size_t>(count);
    // A count below the capacity is the text plus its NUL; a count equal to the capacity may
    // be a text cut by one byte, so it is asked again with room to spare.
    if (needed < buffer.size()) return needed - 1;
    buffer.resize(needed + 2);
  }
}

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_GROWING_CALL_H_
