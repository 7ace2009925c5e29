// The one order of the grouping methods. The plug-in builds its methods in it, looks them up
// among them, prepares them in it, and the schema and the preparation report list them in it.
#ifndef TESSEL_PLUGIN_METHOD_ORDER_H_
#define TESSEL_PLUGIN_METHOD_ORDER_H_

#include <cstddef>

namespace tessel {

inline constexpr const char* kMethodOrder[] = {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"};
inline constexpr std::size_t kMethodCount = sizeof(kMethodOrder) / sizeof(kMethodOrder[0]);

}  // namespace tessel

#endif  // TESSEL_PLUGIN_METHOD_ORDER_H_
