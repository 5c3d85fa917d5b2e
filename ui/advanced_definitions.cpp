/*
 * Converts paper settings between one tagged text, a table of small text slots and plain numbers.
 * FillPaperSlots cuts a definition text into PaperSlots, LoadPaperValues reads one slot into the
 * caller's numbers and CurrentPaperValues, and StorePaperValues writes numbers back as a slot's
 * text. ComposeDefinitionText goes the other way, building DefinitionText from the slots or from
 * the default records. Filling does not check its text; ValidateDefinitionText is a separate step.
 * The slots and current values are globals used without locking.
 */
#include "advanced_definitions.h"

#include <algorithm>
#include <cstdio>

std::array<PaperSlot, paper_slot_count> PaperSlots{};
std::array<char, definition_text_size> DefinitionText{};
Paper_Adjustments CurrentPaperValues{};
int SettingsCommitted = 0;
int DefaultsRecordIndex = 0;

namespace {

// Ties a tag name to the member it fills. Reading and writing both walk the table of these, so a
// new value needs one entry there; the table's order matters for the written line, while reading
// finds elements by name.
struct Value_Element {
  const char* name;
  int32_t PaperValues::*field;
};
// The value line's order.
constexpr Value_Element value_elements[] = {
    {"gamma", &PaperValues::gamma},           {"bothway", &PaperValues::bothway},
    {"inkdensity", &PaperValues::inkdensity}, {"feedoffset", &PaperValues::feedoffset},
    {"vacuum", &PaperValues::vacuum},         {"rolltension", &PaperValues::rolltension},
    {"paperthick", &PaperValues::paperthick}, {"gap", &PaperValues::gap},
    {"pagedrying", &PaperValues::pagedrying},
};

// The index doubles as the slot offset within a paper's pair, 0 for 360 and 1 for 720, so this
// order must agree with GetPaperSlot.
constexpr const char* section_names[2] = {"dpi360", "dpi720"};

std::string_view until_zero(std::string_view text) { return text.substr(0, text.find('\0')); }

// "<name>" or "</name>"; empty when it would not fit a tag buffer.
std::string make_tag(std::string_view name, bool closing) {
  std::string tag(closing ? "</" : "<");
  tag += name;
  tag += '>';
  if (tag.size() + 1 > tag_size) return {};
  return tag;
}

// The first place at or after `from` where the whole tag lies inside the text.
size_t find_tag(std::string_view text, std::string_view tag, size_t from) {
  if (from >= text.size()) return std::string_view::npos;
  const size_t at = text.find(tag, from);
  return at < text.size() ? at : std::string_view::npos;
}

int extract_named(std::string_view text, std::string_view name, std::span<char> destination) {
  const std::string start = make_tag(name, false), end = make_tag(name, true);
  // An empty tag would match at any place, so a name too long for a tag is refused before the
  // search.
  if (start.empty() || end.empty()) return element_too_long;
  return ExtractElement(text, start, end, 0, destination);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Initialises by position: reordering the members of PaperValues would still compile but put
// numbers under the wrong tags.
PaperValues paper_values(int32_t gamma, int32_t bidirectional, const Paper_Adjustments& a) {
  return {gamma, bidirectional, a.ink_density, a.feed_offset, a.suction, a.roll_tension, a.paper_thickness,
          a.platen_gap, a.drying_time};
}

// Reverses paper_values except for gamma and bothway, which callers carry separately.
Paper_Adjustments adjustments_of(const PaperValues& v) {
  return {v.rolltension, v.feedoffset, v.inkdensity, v.pagedrying, v.paperthick, v.vacuum, v.gap};
}

}  // namespace

// The view points into the buffer, so it must not outlive it. A buffer without a zero is taken
// whole.
std::string_view TextOf(std::span<const char> buffer) {
  return until_zero(std::string_view(buffer.data(), buffer.size()));
}

// Takes the first end tag after the start tag, so elements of the same name cannot nest. The
// offsets count from the start of the text and are set only on success: "<gap>12</gap>" gives 5
// and 7.
int FindElement(std::string_view text, std::string_view start_tag, std::string_view end_tag, size_t from,
                size_t& content_start, size_t& content_end) {
  text = until_zero(text);
  const size_t start = find_tag(text, start_tag, from);
  if (start == std::string_view::npos) return element_absent;
  const size_t content = start + start_tag.size();
  const size_t end = find_tag(text, end_tag, content);
  if (end == std::string_view::npos) return element_absent;
  content_start = content;
  content_end = end;
  return 0;
}

int ExtractElement(std::string_view text, std::string_view start_tag, std::string_view end_tag, size_t from,
                   std::span<char> destination) {
  size_t start = 0, end = 0;
  if (FindElement(text, start_tag, end_tag, from, start, end) != 0) return element_absent;
  const size_t length = end - start;
  // The closing zero needs a place too: eight bytes hold at most seven characters. An element that
  // is too long is refused whole, leaving the destination untouched.
  if (length + 1 > destination.size()) return element_too_long;
  std::copy_n(text.data() + start, length, destination.data());
  destination[length] = '\0';
  return 0;
}

// Skips blanks, takes one optional sign and stops at the first non-digit: " -12x" gives -12, and
// text without digits gives 0. Numbers out of range stick at the nearest int32_t limit.
int32_t ReadDecimal(std::string_view text) {
  text = until_zero(text);
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The lowest int32_t is one further from zero than the highest, hence a 64-bit limit that
  // depends on the sign.
  const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX};
  // Clamping after each digit keeps the next multiplication by ten far inside 64 bits, however
  // many digits follow.
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), limit);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// Pads to two digits, so 7 becomes "paper07". A number out of range gives an empty name.
std::string PaperElementName(int paper) {
  if (paper < 1 || paper > paper_count) return {};
  char name[16];
  std::snprintf(name, sizeof name, "paper%02d", paper);
  return name;
}

// Colour papers are numbered first and mono papers follow, so mono index 0 becomes
// color_paper_count + 1. Zero means no such paper.
int PaperNumber(int paper_index, int color_mode) {
  if (color_mode != 0) return paper_index >= 0 && paper_index < color_paper_count ? paper_index + 1 : 0;
  return paper_index >= 0 && paper_index < mono_paper_count ? paper_index + color_paper_count + 1 : 0;
}

int CheckPaperElement(std::string_view section, int paper_index, int color_mode, PaperValues& values) {
  const std::string name = PaperElementName(PaperNumber(paper_index, color_mode));
  if (name.empty()) return 0;
  std::array<char, checked_paper_size> paper;
  if (extract_named(section, name, paper) != 0) return 0;
  // Parsing may stop halfway, so it fills a local copy; the caller's values change only once all
  // nine are read.
  PaperValues read{};
  if (!ParsePaperValues(TextOf(paper), read)) return 0;
  values = read;
  return 1;
}

// Accepts a text only if it fits DefinitionText with its zero and both sections hold every paper
// with all nine elements. The numbers themselves are not checked for range.
int ValidateDefinitionText(std::string_view text) {
  text = until_zero(text);
  if (text.size() + 1 > definition_text_size) return 0;
  size_t start = 0, end = 0;
  if (FindElement(text, "<kervo>", "</kervo>", 0, start, end) != 0) return 0;
  for (const char* section_name : section_names) {
    std::array<char, checked_section_size> section;
    if (extract_named(text, section_name, section) != 0) return 0;
    PaperValues values;
    for (int i = 0; i < color_paper_count; ++i)
      if (!CheckPaperElement(TextOf(section), i, 1, values)) return 0;
    for (int i = 0; i < mono_paper_count; ++i)
      if (!CheckPaperElement(TextOf(section), i, 0, values)) return 0;
  }
  return 1;
}

// The section is cut out first because both sections use the same paper names; searching the whole
// text would find the first section's paper for either.
bool ExtractPaperText(std::string_view text, std::string_view paper_name, std::string_view section_name,
                      std::span<char> destination) {
  std::array<char, extracted_section_size> section;
  if (extract_named(text, section_name, section) != 0) return false;
  return extract_named(TextOf(section), paper_name, destination) == 0;
}

// Stops at the first missing element with the earlier ones already written: without "vacuum", the
// first four values are new and the other five stay as they were.
int ParsePaperValues(std::string_view paper_text, PaperValues& values) {
  for (const Value_Element& element : value_elements) {
    std::array<char, value_text_size> value;
    if (extract_named(paper_text, element.name, value) != 0) return 0;
    values.*element.field = ReadDecimal(TextOf(value));
  }
  return 1;
}

std::string FormatPaperValues(const PaperValues& values) {
  std::string line;
  for (const Value_Element& element : value_elements) {
    line += make_tag(element.name, false);
    line += std::to_string(values.*element.field);
    line += make_tag(element.name, true);
  }
  return line;
}

// The resolution must be exactly 360 or 720, and only cartridge option 0 has slots. Paper number 3
// uses slot 4 at 360 and slot 5 at 720.
PaperSlot* GetPaperSlot(float resolution, int cartridge_option, int paper_index, int color_mode) {
  if (cartridge_option != 0) return nullptr;
  const int paper = PaperNumber(paper_index, color_mode);
  if (paper == 0) return nullptr;
  if (resolution == 720.0f) return &PaperSlots[2 * (paper - 1) + 1];
  if (resolution == 360.0f) return &PaperSlots[2 * (paper - 1)];
  return nullptr;
}

bool LoadPaperValues(int paper_index, float resolution, int cartridge_option, int color_mode, int32_t& gamma,
                     int32_t& bidirectional) {
  const PaperSlot* slot = GetPaperSlot(resolution, cartridge_option, paper_index, color_mode);
  if (!slot) return false;
  // The present numbers go in first, so an empty slot changes nothing and the call still returns
  // true.
  PaperValues values = paper_values(gamma, bidirectional, CurrentPaperValues);
  ParsePaperValues(TextOf(*slot), values);  // what the slot lacks keeps its value
  gamma = values.gamma;
  bidirectional = values.bothway;
  CurrentPaperValues = adjustments_of(values);
  return true;
}

bool StorePaperValues(int paper_index, float resolution, int cartridge_option, int32_t gamma, int32_t bidirectional,
                      const Paper_Adjustments& current, int color_mode) {
  PaperSlot* slot = GetPaperSlot(resolution, cartridge_option, paper_index, color_mode);
  if (!slot) return false;
  const std::string line = FormatPaperValues(paper_values(gamma, bidirectional, current));
  if (line.size() + 1 > slot->size()) return false;  // nine numbers never come near
  // Leftovers of a longer earlier text may stay behind the new zero; TextOf stops before them.
  std::copy(line.begin(), line.end(), slot->begin());
  (*slot)[line.size()] = '\0';
  return true;
}

const PaperValues& DefaultRecordOfPaper(int paper, bool at_720) {
  paper = std::clamp(paper, 1, paper_count);
  // Mono records do not follow the colour ones directly: 28 records lie between the last colour
  // paper's and the first mono paper's.
  const int record = paper <= color_paper_count ? paper - 1 : paper + 27;
  return DefaultPaperValues[record + (at_720 ? default_records_per_block : 0)];
}

void ComposeDefinitionText(Definition_Source source) {
  // Even with eleven-character values the text stays near 13,000 bytes.
  std::string text = "<kervo>\n";
  for (int s = 0; s < 2; ++s) {
    text += "  " + make_tag(section_names[s], false) + "\n";
    for (int paper = 1; paper <= paper_count; ++paper) {
      // Starting from zero for each paper makes values missing from a slot come out as 0, not as
      // the previous paper's numbers.
      PaperValues values{};
      if (source == Definition_Source::defaults)
        values = DefaultRecordOfPaper(paper, s == 1);
      else
        ParsePaperValues(TextOf(PaperSlots[2 * (paper - 1) + s]), values);
      const std::string name = PaperElementName(paper);
      text += "    " + make_tag(name, false) + "\n";
      text += "      " + FormatPaperValues(values) + "\n";
      text += "    " + make_tag(name, true) + "\n";
    }
    text += "  " + make_tag(section_names[s], true) + "\n";
  }
  text += "</kervo>\n";
  if (text.size() + 1 > DefinitionText.size()) text.clear();  // cannot happen; never a cut text
  std::copy(text.begin(), text.end(), DefinitionText.begin());
  DefinitionText[text.size()] = '\0';
}

// A paper that cannot be cut out leaves its slot with the former text. Slots filled here keep the
// line breaks and indentation around the values, which parsing ignores.
void FillPaperSlots(std::string_view text) {
  for (int paper = 1; paper <= paper_count; ++paper)
    for (int s = 0; s < 2; ++s)
      ExtractPaperText(text, PaperElementName(paper), section_names[s], PaperSlots[2 * (paper - 1) + s]);
}
