#include "record/data_record.h"

namespace tessel {

void DataRecord::TellTouched() { trace->Touched(*this); }

}  // namespace tessel
