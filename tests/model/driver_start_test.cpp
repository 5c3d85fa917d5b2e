// The driver's code linked into a test program starts with its resource library.
#include <gtest/gtest.h>

#include "mfcdll1.h"

TEST(DriverStart, HoldsItsResourceLibraryWithTheErrorTexts) {
  ASSERT_NE(get_resource_handle(), nullptr);
  WCHAR text[128];
  ASSERT_GT(LoadStringW(get_resource_handle(), 116, text, 128), 0);
  EXPECT_EQ(std::u16string(text), u"Invalid color system or palette depth");
}
