#include "request_answer.h"

#include <cstring>

namespace tessel::tools {

std::size_t AnswerRequest(const PluginLibrary& plugin, std::string_view request,
                          RawBuffer* buffer) {
  constexpr std::size_t kLeastRoom = 64 * 1024;
  const std::size_t room = kLeastRoom + 2 * request.size();
  // Without that much memory the answer still grows the buffer as far as it needs.
  if (buffer->size() < room && !buffer->TryResize(room) && buffer->size() < kLeastRoom) {
    buffer->resize(kLeastRoom);
  }
  if (std::memchr(request.data(), '\0', request.size()) != nullptr) {
    // The answer the plug-in gives any text that is not a request.
    std::memcpy(buffer->data(), "{}", 3);
    return 2;
  }
  return plugin.CallGrowing(*buffer, [&](char* data, std::size_t capacity) {
    return plugin.Process(0, request.data(), data, capacity);
  });
}

}  // namespace tessel::tools
