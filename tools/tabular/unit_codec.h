// A unit's rows as bytes, for a front end that turns answers into table rows in another process
// than the one that read the extract (the grouping workers of `tessel group --csv`): everything
// of a SpellUnit that AnswerTables reads, its request left out, since that travels on its own.
// Both ends are one program on one machine, so numbers are native integers; decoding still
// checks every length, so that bytes that are not a unit are refused rather than read past.
#ifndef TESSEL_TOOLS_TABULAR_UNIT_CODEC_H_
#define TESSEL_TOOLS_TABULAR_UNIT_CODEC_H_

#include <string>
#include <string_view>

#include "tabular/spell_assembler.h"

namespace tessel::tabular {

// Appends the bytes of `unit` (but its request) to `*out`.
void EncodeUnitRows(const SpellUnit& unit, std::string* out);

// Fills `*unit` (but its request, which is left as it is) from bytes of EncodeUnitRows, reusing
// its room. False, with `*unit` in some state, for bytes that are not one whole unit.
bool DecodeUnitRows(std::string_view bytes, SpellUnit* unit);

// A unit as a scan-only assembler gives it (its raw parts, the rows before it, its key error),
// for it to be made whole where it is grouped: appended to `*out`.
void EncodeScannedUnit(const SpellUnit& unit, std::string* out);

// Fills those members of `*unit` from bytes of EncodeScannedUnit, leaving the rest as they are;
// false for bytes that are not one whole scanned unit, or parts that do not add up to its raw
// bytes.
bool DecodeScannedUnit(std::string_view bytes, SpellUnit* unit);

}  // namespace tessel::tabular

#endif  // TESSEL_TOOLS_TABULAR_UNIT_CODEC_H_
