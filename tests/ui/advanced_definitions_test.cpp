// The advanced-definitions text: element search, value reading, what the reader accepts and what
// makes a text invalid, the buffer limits, the default file, the slots and their values.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "advanced_definitions.h"
#include "definitions_support.h"

namespace {

using namespace kervo::test;

// The nine fields stand in the order of the elements in plain_line, so the seventh value, 1, is
// paperthick. The reader tests take this record as the expected result wherever a text leaves
// paper 1 at its defaults.
constexpr PaperValues plain = {1, 1, 0, 0, 0, 0, 1, 0, 0};  // default record of paper 1
const std::string plain_line =
    "<gamma>1</gamma><bothway>1</bothway><inkdensity>0</inkdensity><feedoffset>0</feedoffset><vacuum>0</vacuum>"
    "<rolltension>0</rolltension><paperthick>1</paperthick><gap>0</gap><pagedrying>0</pagedrying>";

// Reads paper 1 through the checking path: it cuts out the content of the dpi360 section and has
// CheckPaperElement fill the record. A missing element gives nullopt, so a failed read can't be
// mistaken for a record of zeros.
std::optional<PaperValues> paper01_360(const std::string& text) {
  PaperValues values{};
  if (!CheckPaperElement(section_of(text, "dpi360"), 0, 1, values)) return std::nullopt;
  return values;
}

// ---------------------------------------------------------------------------------------------
struct Find_Case {
  const char* what;
  std::string text, start, end;
  size_t from;
  int result;
  // Offsets from the start of the text, the end one past the content: "<a>x</a>" gives 3 and 4.
  // Cases that fail expect 99, the value the test puts there beforehand.
  size_t content_start, content_end;
};

TEST(FindElement, FirstStartTagThenFirstEndTagAfterIt) {
  // The search from offset 1 misses the tag at 0 and finds the one at 8, so the content starts at
  // 8 + 3 = 11 and ends at 12. Without nesting, the first "</a>" closes the outer "<a>", and the
  // content 3 to 7 is "<a>x".
  const Find_Case cases[] = {
      {"element", "<a>x</a>", "<a>", "</a>", 0, 0, 3, 4},
      {"empty content", "<a></a>", "<a>", "</a>", 0, 0, 3, 3},
      {"searched from an offset", "<a>1</a><a>2</a>", "<a>", "</a>", 1, 0, 11, 12},
      {"no nesting", "<a><a>x</a></a>", "<a>", "</a>", 0, 0, 3, 7},
      {"end tag only before the start", "</a><a>x", "<a>", "</a>", 0, -1, 99, 99},
      {"end tag cut by the text's end", "<a>x</a", "<a>", "</a>", 0, -1, 99, 99},
      {"start tag cut by the text's end", "x<a", "<a>", "</a>", 0, -1, 99, 99},
      {"start beyond the text", "<a>x</a>", "<a>", "</a>", 9, -1, 99, 99},
      {"a zero byte ends the text", std::string("<a>x\0</a>", 9), "<a>", "</a>", 0, -1, 99, 99},
  };
  for (const Find_Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The text exactly as long as it is, with nothing after it to read.
    const std::vector<char> bytes(c.text.begin(), c.text.end());
    // Neither output may change when the search fails; 99 lies outside these short texts and shows
    // it.
    size_t start = 99, end = 99;
    EXPECT_EQ(FindElement(std::string_view(bytes.data(), bytes.size()), c.start, c.end, c.from, start, end),
              c.result);
    EXPECT_EQ(start, c.content_start);
    EXPECT_EQ(end, c.content_end);
  }
}

TEST(ExtractElement, CopiesOnlyWhatFitsWithItsZero) {
  // Four bytes hold three characters and the closing zero, so "123" is the longest value that fits
  // and "1234" would need five.
  std::array<char, 4> room;
  room.fill('#');
  EXPECT_EQ(ExtractElement("<v>1234</v>", "<v>", "</v>", 0, room), element_too_long);
  EXPECT_EQ(std::string(room.data(), 4), "####") << "touched although too long";
  EXPECT_EQ(ExtractElement("<v>123</v>", "<v>", "</v>", 0, room), 0);
  EXPECT_EQ(std::string(room.data(), 4), std::string("123\0", 4));
  // The start tag is there but its end tag isn't, which counts as absent, and the buffer keeps the
  // "123" of the call before.
  EXPECT_EQ(ExtractElement("<v>1</w>", "<v>", "</v>", 0, room), element_absent);
  EXPECT_EQ(std::string(room.data(), 4), std::string("123\0", 4));
}

TEST(ReadDecimal, BlanksSignDigitsAndSaturation) {
  // Reading skips leading blanks, takes one sign directly before the digits and stops at the first
  // other character: "1 2" gives 1, and "- 1" gives 0 because a blank follows the sign. Values
  // past 32 bits stop at the nearest limit instead of wrapping round.
  const std::pair<std::string, int32_t> cases[] = {
      {"", 0},
      {" ", 0},
      {"7", 7},
      {" 1a", 1},
      {"-12", -12},
      {"+5", 5},
      {"\t\r\n 42", 42},
      {"00012", 12},
      {"a1", 0},
      {"- 1", 0},
      {"1 2", 1},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"99999999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999999", INT32_MIN},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadDecimal(text), value) << '"' << text << '"';
}

// ---------------------------------------------------------------------------------------------
TEST(DefaultFile, ComposedByteForByte) {
  // The composer writes into the shared DefinitionText, so the test copies the result out before
  // comparing it.
  ComposeDefinitionText(Definition_Source::defaults);
  const std::string composed(TextOf(DefinitionText));
  EXPECT_EQ(composed, default_file());
  // Each paper takes three lines (start tag, values, end tag), and each section and the root add
  // two: 2 x (20 x 3 + 2) + 2 = 126.
  EXPECT_EQ(std::count(composed.begin(), composed.end(), '\n'), 126);
  EXPECT_EQ(composed.find('\r'), std::string::npos);
  EXPECT_EQ(ValidateDefinitionText(composed), 1);
}

TEST(DefaultFile, RecordChoiceByPaperAndResolution) {
  // Paper p at 360 dpi: record p - 1 up to 12, p + 27 from 13; at 720 dpi 20 more.
  const std::tuple<int, bool, int> cases[] = {{1, false, 0},   {12, false, 11}, {13, false, 40}, {20, false, 47},
                                              {1, true, 20},   {9, true, 28},   {12, true, 31},  {13, true, 60},
                                              {20, true, 67}};
  // Compares addresses, not contents, so a wrong record is noticed even if its values happen to be
  // equal.
  for (const auto& [paper, at_720, record] : cases)
    EXPECT_EQ(&DefaultRecordOfPaper(paper, at_720), &DefaultPaperValues[record]) << paper << " " << at_720;
}

// ---------------------------------------------------------------------------------------------
struct Lenient_Case {
  const char* what;
  std::string text;
  PaperValues paper01;
};

// Each text goes through both ways of reading, the check with its direct read and the filling of
// the slots, and they must agree on paper 1 at 360 dpi.
TEST(Reader, AcceptsMoreThanTheWritersProduce) {
  PaperValues gamma_0 = plain, bothway_12 = plain;
  gamma_0.gamma = 0;
  bothway_12.bothway = -12;
  // The seven elements after gamma and bothway, at their defaults, so that with_value varies those
  // two alone and the element stays complete.
  const std::string rest =
      "<inkdensity>0</inkdensity><feedoffset>0</feedoffset><vacuum>0</vacuum><rolltension>0</rolltension>"
      "<paperthick>1</paperthick><gap>0</gap><pagedrying>0</pagedrying>";
  auto with_value = [&](const std::string& gamma, const std::string& bothway) {
    return with_paper01_360("<gamma>" + gamma + "</gamma><bothway>" + bothway + "</bothway>" + rest);
  };
  auto gamma_of = [](int32_t gamma) {
    PaperValues v = plain;
    v.gamma = gamma;
    return v;
  };
  // Some cases carry a decoy. The duplicate puts gamma 0 ahead of the gamma 1 in plain_line, and
  // <paper1> with gamma 5 stands before the real paper01 and must not be taken for it. The last
  // case shows that the root tags have to be present but needn't enclose the sections.
  const Lenient_Case cases[] = {
      {"CR LF line ends", replace_all(default_file(), "\n", "\r\n"), plain},
      {"blanks and other elements",
       with_paper01_360("\n\t <note>x</note> <gamma> 0 </gamma>\r\n<bothway>1</bothway><other/>" + rest + "  "),
       gamma_0},
      {"any order",
       with_paper01_360("<pagedrying>0</pagedrying><gap>0</gap><paperthick>1</paperthick><rolltension>0</rolltension>"
                        "<vacuum>0</vacuum><feedoffset>0</feedoffset><inkdensity>0</inkdensity><bothway>1</bothway>"
                        "<gamma>0</gamma>"),
       gamma_0},
      {"first duplicate wins", with_paper01_360("<gamma>0</gamma>" + plain_line), gamma_0},
      {"paper1 is not paper 1",
       with_content(default_file(), "dpi360",
                    "<paper1><gamma>5</gamma></paper1>" + section_of(default_file(), "dpi360")),
       plain},
      {"empty value reads 0", with_value("", "1"), gamma_0},
      {"blank, digit, letter reads 1", with_value(" 1a", "1"), plain},
      {"minus twelve", with_value("1", "-12"), bothway_12},
      {"out of range as it is", with_value("99", "1"), gamma_of(99)},
      {"past 32 bits saturates", with_value("99999999999", "1"), gamma_of(INT32_MAX)},
      {"sections outside the root", "<dpi360>" + section_of(default_file(), "dpi360") + "</dpi360><kervo></kervo>" +
                                        "<dpi720>" + section_of(default_file(), "dpi720") + "</dpi720>",
       plain},
  };
  for (const Lenient_Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ValidateDefinitionText(c.text), 1);
    const std::optional<PaperValues> values = paper01_360(c.text);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(*values, c.paper01);
    // The slots read the same values.
    FillPaperSlots(c.text);
    // Slot 0 holds paper 1 at 360 dpi, the same element that paper01_360 reads.
    PaperValues slot{};
    EXPECT_EQ(ParsePaperValues(slot_text(0), slot), 1);
    EXPECT_EQ(slot, c.paper01);
  }
}

TEST(Reader, InvalidTexts) {
  const std::string& good = default_file();
  // Each text spoils one thing in the default file, which is itself valid, so a result of 0 comes
  // from that change. Dropping everything up to the first line end removes the <kervo> line.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"no <kervo>", good.substr(good.find('\n') + 1)},
      {"no </kervo>", replace_all(good, "</kervo>", "")},
      {"paper 1 written paper1", replace_all(good, "paper01>", "paper1>")},
      {"no dpi360 section", replace_all(good, "dpi360>", "dpi36>")},
      {"dpi720 section never closed", replace_all(good, "</dpi720>", "")},
      {"paper 13 at 720 dpi missing",
       with_content(good, "dpi720", replace_all(section_of(good, "dpi720"), "paper13>", "paper31>"))},
      {"empty text", ""},
  };
  // Any one of the nine value elements missing from any paper of the dpi720 section.
  for (const char* element : {"gamma", "bothway", "inkdensity", "feedoffset", "vacuum", "rolltension", "paperthick",
                              "gap", "pagedrying"}) {
    for (const char* paper : {"paper01", "paper12", "paper20"}) {
      const size_t at_720 = good.find("<dpi720>");
      const std::string open = std::string("<") + element + ">", close = std::string("</") + element + ">";
      std::string text = good;
      // The same paper also stands in the dpi360 section; starting at <dpi720> keeps the edit out
      // of it. The offset taken from the unedited file holds, because each round starts from a
      // fresh copy.
      const size_t paper_at = text.find(std::string("<") + paper + ">", at_720);
      const size_t s = text.find(open, paper_at), e = text.find(close, s);
      // Removes the element with both its tags: for "<gap>0</gap>" the end tag starts 6 bytes
      // after s and is 6 long, so 12 bytes go.
      text.erase(s, e + close.size() - s);
      cases.push_back({std::string(paper) + " at 720 dpi without " + element, text});
    }
  }
  for (const auto& [what, text] : cases) EXPECT_EQ(ValidateDefinitionText(text), 0) << what;
}

// Every buffer of the reader at its limit and one byte over: read whole, or invalid, never cut.
TEST(Reader, BufferLimits) {
  const std::string& good = default_file();
  // Pads with blanks up to the wanted length. The length must not be below that of the unpadded
  // text, or the unsigned subtraction wraps to a huge count; the same holds for the two helpers
  // that follow.
  auto whole_text = [&](size_t length) { return good + std::string(length - good.size(), ' '); };
  auto section_360 = [&](size_t length) {
    const std::string content = section_of(good, "dpi360");
    return with_content(good, "dpi360", content + std::string(length - content.size(), ' '));
  };
  auto paper01 = [&](size_t length) {
    return with_paper01_360(plain_line + std::string(length - plain_line.size(), ' '));
  };
  // Here the blanks come before the digit, so a value cut at the end would lose its 1 and read 0
  // instead of passing unnoticed.
  auto gamma_text = [&](size_t length) {
    return with_paper01_360(with_content(plain_line, "gamma", std::string(length - 1, ' ') + "1"));
  };
  struct Limit {
    const char* what;
    std::string text;
    int valid;
  };
  // Each size constant counts the closing zero, so the longest text accepted is one byte shorter
  // than the constant.
  const Limit cases[] = {
      {"whole text of 40,959 bytes", whole_text(definition_text_size - 1), 1},
      {"whole text of 40,960 bytes", whole_text(definition_text_size), 0},
      {"section of 8,191 bytes", section_360(checked_section_size - 1), 1},
      {"section of 8,192 bytes", section_360(checked_section_size), 0},
      {"paper content of 1,023 bytes", paper01(checked_paper_size - 1), 1},
      {"paper content of 1,024 bytes", paper01(checked_paper_size), 0},
      {"value text of 111 bytes", gamma_text(value_text_size - 1), 1},
      {"value text of 112 bytes", gamma_text(value_text_size), 0},
  };
  for (const Limit& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ValidateDefinitionText(c.text), c.valid);
    // Being valid isn't enough at the limit: both ways of reading must still deliver the values
    // unchanged.
    if (c.valid) {
      EXPECT_EQ(paper01_360(c.text), std::optional<PaperValues>(plain));
      FillPaperSlots(c.text);
      PaperValues slot{};
      EXPECT_EQ(ParsePaperValues(slot_text(0), slot), 1);
      EXPECT_EQ(slot, plain);
    }
  }
}

TEST(Reader, ParsePaperValuesStopsAtTheFirstMissingElement) {
  // Nines mark the fields the parser never reached.
  PaperValues values = {9, 9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(ParsePaperValues("<gamma>0</gamma><bothway>0</bothway><inkdensity>-5</inkdensity><vacuum>3</vacuum>",
                             values),
            0);
  const PaperValues expected = {0, 0, -5, 9, 9, 9, 9, 9, 9};  // vacuum lies after the missing feedoffset
  EXPECT_EQ(values, expected);
}

TEST(Reader, FormatThenParseKeepsEveryValue) {
  // Both 32-bit limits are included, because they must come back exactly and not merely as the
  // result of saturation further out.
  const PaperValues values = {INT32_MIN, -1, 50, -70, 4, 3, 15, 4, INT32_MAX};
  const std::string line = FormatPaperValues(values);
  EXPECT_EQ(FormatPaperValues(plain), plain_line);
  PaperValues read{};
  EXPECT_EQ(ParsePaperValues(line, read), 1);
  EXPECT_EQ(read, values);
}

// ---------------------------------------------------------------------------------------------
TEST(Slots, GetPaperSlot) {
  struct Case {
    float resolution;
    int cartridge, paper_index, color_mode, slot;  // -1: no slot
  };
  // In colour mode 1 the slot is 2 x index, plus 1 at 720 dpi, for indexes 0 to 11. Mode 0 starts
  // at 24 and takes indexes 0 to 7, so index 7 at 720 dpi gives 24 + 14 + 1 = 39. A resolution of
  // 720.5 isn't rounded and has no slot.
  const Case cases[] = {
      {360, 0, 0, 1, 0},   {720, 0, 0, 1, 1},   {360, 0, 11, 1, 22}, {720, 0, 11, 1, 23}, {360, 0, 0, 0, 24},
      {720, 0, 7, 0, 39},  {300, 0, 0, 1, -1},  {720.5f, 0, 0, 1, -1}, {360, 1, 0, 1, -1}, {720, 1, 0, 0, -1},
      {360, 0, 12, 1, -1}, {360, 0, 8, 0, -1},  {360, 0, -1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.resolution << " dpi, cartridge " << c.cartridge << ", paper index "
                                    << c.paper_index << ", colour mode " << c.color_mode);
    PaperSlot* slot = GetPaperSlot(c.resolution, c.cartridge, c.paper_index, c.color_mode);
    EXPECT_EQ(slot, c.slot < 0 ? nullptr : &PaperSlots[c.slot]);
  }
}

TEST(Slots, FilledFromTheTextPaperByPaper) {
  // Every paper at both resolutions with values of its own.
  std::string text = default_file();
  for (int paper = 1; paper <= paper_count; ++paper)
    for (int s = 0; s < 2; ++s) {
      // Looked up anew each round, since the replacement before may have changed the text's length
      // and moved the dpi720 section.
      const size_t section = text.find(s == 0 ? "<dpi360>" : "<dpi720>");
      PaperValues values{};
      // A number unique to paper and resolution, so that a swapped slot shows. Paper 13 at 720 dpi
      // gets 1301 and belongs in slot 25: 25 / 2 + 1 = 13, and 25 % 2 = 1.
      values.feedoffset = 100 * paper + s;
      text = with_content(text, PaperElementName(paper), "\n      " + FormatPaperValues(values) + "\n    ", section);
    }
  ASSERT_EQ(ValidateDefinitionText(text), 1);
  FillPaperSlots(text);
  for (int slot = 0; slot < paper_slot_count; ++slot) {
    PaperValues values{};
    EXPECT_EQ(ParsePaperValues(slot_text(slot), values), 1);
    EXPECT_EQ(values.feedoffset, 100 * (slot / 2 + 1) + slot % 2) << "slot " << slot;
  }
  // The slot holds the element's whole content, line ends and indentation included.
  EXPECT_EQ(slot_text(0), "\n      " + FormatPaperValues(PaperValues{0, 0, 0, 100, 0, 0, 0, 0, 0}) + "\n    ");
}

TEST(Slots, StoreAndLoadTheCurrentPaper) {
  // The slots are shared by the whole program; filling them first makes the test independent of
  // what ran before.
  FillPaperSlots(default_file());
  const Paper_Adjustments adjustments = {3, -70, 50, 60, 15, 4, 2};
  // Paper index 3 in colour mode at 720 dpi is paper 4, slot 7.
  EXPECT_TRUE(StorePaperValues(3, 720, 0, 0, 0, adjustments, 1));
  // The adjustments have an order of their own: the first, 3, is written as the sixth value and
  // the fourth, 60, as the ninth. The two zeros in front are the gamma and bothway passed
  // separately.
  EXPECT_EQ(slot_text(7), FormatPaperValues({0, 0, 50, -70, 4, 3, 15, 2, 60}));
  EXPECT_EQ(slot_text(6), section_of(section_of(default_file(), "dpi360"), "paper04")) << "other resolution changed";

  int32_t gamma = 7, bidirectional = 7;
  // Cleared so that the comparison after loading can succeed only with values that came out of the
  // slot.
  CurrentPaperValues = {};
  EXPECT_TRUE(LoadPaperValues(3, 720, 0, 1, gamma, bidirectional));
  EXPECT_EQ(gamma, 0);
  EXPECT_EQ(bidirectional, 0);
  EXPECT_EQ(CurrentPaperValues, adjustments);

  // No slot: nothing stored, nothing loaded.
  EXPECT_FALSE(StorePaperValues(3, 720, 1, 1, 1, Paper_Adjustments{}, 1));
  EXPECT_FALSE(LoadPaperValues(3, 300, 0, 1, gamma, bidirectional));
  EXPECT_EQ(gamma, 0);
  EXPECT_EQ(CurrentPaperValues, adjustments);
  EXPECT_EQ(slot_text(7), FormatPaperValues({0, 0, 50, -70, 4, 3, 15, 2, 60}));
}

TEST(Slots, LoadKeepsWhatTheSlotLacks) {
  const std::string text = with_paper01_360("<gamma>0</gamma><bothway>0</bothway><inkdensity>-5</inkdensity>");
  FillPaperSlots(text);  // an invalid text still fills what it has
  int32_t gamma = 1, bidirectional = 1;
  // Seven different values, so that it shows which one is replaced: only the third, the ink
  // density, is in the slot. Loading still reports success though six elements are missing.
  CurrentPaperValues = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_TRUE(LoadPaperValues(0, 360, 0, 1, gamma, bidirectional));
  EXPECT_EQ(gamma, 0);
  EXPECT_EQ(bidirectional, 0);
  EXPECT_EQ(CurrentPaperValues, (Paper_Adjustments{1, 2, -5, 4, 5, 6, 7}));
}

TEST(Slots, ComposedFromSlotsInTheWrittenLayout) {
  // A lenient file read and written back comes out in the writers' layout.
  FillPaperSlots(replace_all(with_paper01_360(" <gamma>0</gamma>" + plain_line), "\n", "\r\n"));
  // Composing parses the slots and formats them again rather than copying their text, so the
  // second gamma, the stray blank and the CR LF ends disappear while the first gamma, 0, stays.
  ComposeDefinitionText(Definition_Source::slots);
  PaperValues gamma_0 = plain;
  gamma_0.gamma = 0;
  EXPECT_EQ(std::string(TextOf(DefinitionText)),
            with_paper01_360("\n      " + FormatPaperValues(gamma_0) + "\n    "));

  // Extreme values in every slot still make a valid text.
  const PaperValues widest = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN,
                              INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
  for (int slot = 0; slot < paper_slot_count; ++slot) {
    const std::string line = FormatPaperValues(widest);
    std::copy(line.begin(), line.end(), PaperSlots[slot].begin());
    // The copy brings no zero of its own; without this one, the rest of the slot's former text
    // could follow the line.
    PaperSlots[slot][line.size()] = '\0';
  }
  ComposeDefinitionText(Definition_Source::slots);
  EXPECT_EQ(ValidateDefinitionText(TextOf(DefinitionText)), 1);
  FillPaperSlots(TextOf(DefinitionText));
  PaperValues read{};
  // Slot 39 is the last, paper 20 at 720 dpi, so reading it back shows that the long text wasn't
  // cut at its end.
  EXPECT_EQ(ParsePaperValues(slot_text(39), read), 1);
  EXPECT_EQ(read, widest);
}

}  // namespace
