// How many cores this process may run on: the default number of grouping processes of every
// command that starts workers. A taskset or a container may allow fewer cores than exist.
#ifndef TESSEL_TOOLS_AVAILABLE_CORES_H_
#define TESSEL_TOOLS_AVAILABLE_CORES_H_

namespace tessel::tools {

// At least 1.
int AvailableCores();

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_AVAILABLE_CORES_H_
