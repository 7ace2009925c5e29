// The weight band of a newborn's critical care day, made from the weight text "PerWt"
// (kilograms, at most three digits on either side of the point). Plain functions; no state.
#ifndef TESSEL_CRITICALCARE_WEIGHT_BAND_H_
#define TESSEL_CRITICALCARE_WEIGHT_BAND_H_

#include <string>
#include <string_view>

namespace tessel {

// Digits and at most one point, with at most three digits before and three after it.
// The empty text passes (and then cannot be read as a weight).
bool IsWeightText(std::string_view text);

// Reads the weight as a single-precision number, accepting exactly what the standard
// string-to-float conversion accepts. False for a text without a number or out of range.
bool ReadWeight(std::string_view text, float* weight);

// "0001_2000" for a weight above 0 and up to 2, "2001_9999" above 2 and below 10; in every
// other case (not a weight text, unreadable, out of the bands) the text itself, so that the
// validation of the band reports the weight as it was given.
std::string WeightBand(std::string_view text);

}  // namespace tessel

#endif  // TESSEL_CRITICALCARE_WEIGHT_BAND_H_
