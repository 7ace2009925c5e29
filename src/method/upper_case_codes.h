// Code lists are compared with the tables in upper case. The letters are changed in the
// classic locale (ASCII only), whatever locale the host runs in, so a host's locale never
// changes an answer.
#ifndef TESSEL_METHOD_UPPER_CASE_CODES_H_
#define TESSEL_METHOD_UPPER_CASE_CODES_H_

#include "record/data_record.h"

namespace tessel {

// Upper-cases every code of `codes` in place.
void UpperCaseCodes(StringList& codes);

}  // namespace tessel

#endif  // TESSEL_METHOD_UPPER_CASE_CODES_H_
