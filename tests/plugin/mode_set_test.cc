// The methods are built, found and prepared in the one order of methods, and each is found by
// the name a request gives in "Group".
#include "plugin/mode_set.h"

#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(ModeSetTest, MethodsComeInTheOneOrderAndAreFoundByName) {
  ModeSet modes;
  const auto in_order = modes.InOrder();
  ASSERT_EQ(in_order.size(), kMethodCount);
  for (std::size_t i = 0; i < kMethodCount; ++i) {
    EXPECT_STREQ(in_order[i]->Name(), kMethodOrder[i]);
    EXPECT_EQ(modes.Find(kMethodOrder[i]), in_order[i]);
  }
  // Names are matched exactly: the unknown-method message's "RENAL" is no method's name.
  for (const char* name : {"RENAL", "apc", "AP", "APCX", ""}) {
    EXPECT_EQ(modes.Find(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace tessel
