// The grouping methods the processor owns, by value, in their construction order: renal, NCC,
// NAC, ACC, APC, EM, PCC. Destroyed in the reverse order with the processor.
#ifndef TESSEL_PLUGIN_MODE_SET_H_
#define TESSEL_PLUGIN_MODE_SET_H_

#include <vector>

#include "apc/apc_processor.h"
#include "criticalcare/acc_processor.h"
#include "criticalcare/ncc_processor.h"
#include "criticalcare/pcc_processor.h"
#include "method/mode_processor.h"
#include "outpatient/em_processor.h"
#include "outpatient/nac_processor.h"
#include "renal/renal_processor.h"

namespace tessel {

struct ModeSet {
  RenalProcessor renal;
  NCCProcessor ncc;
  NACProcessor nac;
  ACCProcessor acc;
  APCProcessor apc;
  EMProcessor em;
  PCCProcessor pcc;

  // The order in which the methods are entered in the registry.
  std::vector<IModeProcessor*> InRegistrationOrder() {
    return {&renal, &nac, &apc, &ncc, &acc, &em, &pcc};
  }
};

}  // namespace tessel

#endif  // TESSEL_PLUGIN_MODE_SET_H_
