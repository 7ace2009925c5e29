// The grouping methods the processor owns, by value, declared (and so built) in the one order
// of methods; destroyed in the reverse order with the processor. InOrder() hands them out in
// that order, which is kMethodOrder's.
#ifndef TESSEL_PLUGIN_MODE_SET_H_
#define TESSEL_PLUGIN_MODE_SET_H_

#include <array>
#include <string_view>

#include "apc/apc_processor.h"
#include "criticalcare/acc_processor.h"
#include "criticalcare/ncc_processor.h"
#include "criticalcare/pcc_processor.h"
#include "method/mode_processor.h"
#include "outpatient/em_processor.h"
#include "outpatient/nac_processor.h"
#include "plugin/method_order.h"
#include "renal/renal_processor.h"

namespace tessel {

struct ModeSet {
  APCProcessor apc;
  NACProcessor nac;
  EMProcessor em;
  ACCProcessor acc;
  NCCProcessor ncc;
  PCCProcessor pcc;
  RenalProcessor renal;

  std::array<IModeProcessor*, kMethodCount> InOrder() {
    return {&apc, &nac, &em, &acc, &ncc, &pcc, &renal};
  }
  std::array<const IModeProcessor*, kMethodCount> InOrder() const {
    return {&apc, &nac, &em, &acc, &ncc, &pcc, &renal};
  }
  // The method of that name, or nullptr.
  IModeProcessor* Find(std::string_view name) {
    for (IModeProcessor* mode : InOrder()) {
      if (name == mode->Name()) return mode;
    }
    return nullptr;
  }
};

}  // namespace tessel

#endif  // TESSEL_PLUGIN_MODE_SET_H_
