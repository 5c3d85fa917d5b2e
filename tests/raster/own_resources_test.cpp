// The driver reads text tables from its own module, not from its language resource library.
#include <gtest/gtest.h>

#include "mfcdll1.h"
#include "own_resources.h"
#include "tables_support.h"

namespace {

using namespace kervo::test;

TEST(OwnResources, OwnModuleIsTheDriverLibraryNotItsResourceLibrary) {
  // The host's main program and this module are expected to be one and the same here, so the
  // driver's own handle must equal it.
  EXPECT_EQ(own_module(), kervo::win32::main_program_module());
  EXPECT_NE(own_module(), get_resource_handle());
}

TEST(OwnResources, OwnTableHoldsTheSameTextsAsTheResourceLibrarys) {
  std::span<const char16_t* const> own = own_text_table(u"PaperSizeNames_Roll");
  std::span<const char16_t* const> library = text_table(get_resource_handle(), u"PaperSizeNames_Roll");
  ASSERT_EQ(own.size(), 27u);
  ASSERT_EQ(library.size(), own.size());
  // Different addresses show there are two separate tables, so the loop below does not compare one
  // table with itself.
  EXPECT_NE(own.data(), library.data());
  for (size_t i = 0; i < own.size(); ++i) EXPECT_EQ(std::u16string(own[i]), std::u16string(library[i]));
}

TEST(OwnResources, MissingTableOrModuleGivesNoTexts) {
  EXPECT_TRUE(own_text_table(u"NoSuchTable").empty());
  // Only the letter case differs from the name that exists, so the lookup must be case-sensitive.
  EXPECT_TRUE(own_text_table(u"papersizenames_roll").empty());
  EXPECT_TRUE(text_table(nullptr, u"PaperSizeNames_Roll").empty());
}

}  // namespace
