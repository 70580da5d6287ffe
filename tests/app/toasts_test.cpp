#include "app/toasts.h"

#include <gtest/gtest.h>

namespace vesperine {
namespace {

TEST(Toasts, LifetimesOrderAndExpiry) {
  std::vector<Toast> toasts;
  push_toast(toasts, "Saved", false, 100.0);
  push_toast(toasts, "Could not save", true, 101.0);
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0].text, "Saved");  // push order is kept: the newest is drawn lowest
  EXPECT_DOUBLE_EQ(toasts[0].expires, 103.5);
  EXPECT_DOUBLE_EQ(toasts[1].expires, 108.0);  // outlives the first by 4.5 s

  expire_toasts(toasts, 103.4);
  EXPECT_EQ(toasts.size(), 2u);
  expire_toasts(toasts, 103.5);  // an expiry equal to now removes it
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_TRUE(toasts[0].error);
  expire_toasts(toasts, 200.0);
  EXPECT_TRUE(toasts.empty());
}

}  // namespace
}  // namespace vesperine
