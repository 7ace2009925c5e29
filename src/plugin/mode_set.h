// The grouping methods the processor owns, by value, in their construction order. Destroyed in
// the reverse order with the processor.
#ifndef TESSEL_PLUGIN_MODE_SET_H_
#define TESSEL_PLUGIN_MODE_SET_H_

#include <vector>

#include "method/mode_processor.h"

namespace tessel {

struct ModeSet {
  // The order in which the methods are entered in the registry.
  std::vector<IModeProcessor*> InRegistrationOrder() { return {}; }
};

}  // namespace tessel

#endif  // TESSEL_PLUGIN_MODE_SET_H_
