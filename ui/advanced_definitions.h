// The advanced-definitions text: nine print values for each of 20 paper types at 360 and 720 dpi,
// in a small tagged 8-bit text (ADVANCED_DEFINITIONS_FORMAT.md). The Custom Properties dialog
// keeps it in memory as one whole text and as 40 per-paper slots.
//
// Papers are numbered 1 to 20: papers 1 to 12 are the colour-mode paper indices 0 to 11, papers
// 13 to 20 the monochrome indices 0 to 7. The second ink cartridge's papers have no element.
//
// The readers never cut a text to fit: a working copy, section, paper element, value or tag longer
// than its buffer below makes the text invalid.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Buffer sizes in bytes, each with room for the terminating zero.
inline constexpr size_t definition_text_size = 40960;    // the whole text
inline constexpr size_t checked_section_size = 8192;     // a resolution section, while validating
inline constexpr size_t extracted_section_size = 40960;  // a resolution section, while filling slots
inline constexpr size_t checked_paper_size = 1024;       // a paper element's content, while validating
inline constexpr size_t paper_slot_size = 8192;          // a paper element's content in its slot
inline constexpr size_t value_text_size = 112;           // a value element's content
inline constexpr size_t tag_size = 112;                  // a start or end tag

inline constexpr int paper_count = 20;
inline constexpr int color_paper_count = 12;
inline constexpr int mono_paper_count = 8;
inline constexpr int paper_slot_count = 2 * paper_count;

// One paper element's values, in the file's order. Units and ranges: ADVANCED_DEFINITIONS_FORMAT.md.
struct PaperValues {
  int32_t gamma;        // gamma list index
  int32_t bothway;      // bidirectional printing, 0 or 1
  int32_t inkdensity;   // %
  int32_t feedoffset;   // 0.01 %
  int32_t vacuum;       // paper suction, 0 "Standard" to 4
  int32_t rolltension;  // roll paper back tension list index
  int32_t paperthick;   // 0.1 mm
  int32_t gap;          // platen gap list index
  int32_t pagedrying;   // drying time per page, s
  bool operator==(const PaperValues&) const = default;
};

// Four blocks of 20 records: colour 360 dpi, colour 720 dpi, monochrome 360 dpi, monochrome 720 dpi.
// Entry i of a block is paper index i of its mode; the entries after the mode's list belong to the
// second cartridge's paper indices (colour: index + 12, monochrome: index + 8).
inline constexpr int default_records_per_block = 20;
extern const PaperValues DefaultPaperValues[4 * default_records_per_block];

// The media adjustments of the paper type and resolution the dialog shows; gamma and bidirectional
// printing of that paper are members of the dialog.
struct Paper_Adjustments {
  int32_t roll_tension;     // list index
  int32_t feed_offset;      // 0.01 %
  int32_t ink_density;      // %
  int32_t drying_time;      // s
  int32_t paper_thickness;  // 0.1 mm
  int32_t suction;          // 0 "Standard" to 4
  int32_t platen_gap;       // list index
  bool operator==(const Paper_Adjustments&) const = default;
};

using PaperSlot = std::array<char, paper_slot_size>;

// Process-wide, used by one Custom Properties dialog at a time.
extern std::array<PaperSlot, paper_slot_count> PaperSlots;  // slot 2 x (paper - 1), + 1 for 720 dpi
extern std::array<char, definition_text_size> DefinitionText;
extern Paper_Adjustments CurrentPaperValues;
// 1 once OK has written settings that nothing changed since; Export needs it.
extern int SettingsCommitted;
// The record of DefaultPaperValues that Reset To Defaults of Paper Config takes; one outside the 80
// records resets nothing.
extern int DefaultsRecordIndex;

// Text routines. Texts end at their first zero byte or at the end of the view, whichever comes
// first; offsets count bytes from the start of the text.

// The text held in a buffer: up to its first zero byte, never past the buffer.
std::string_view TextOf(std::span<const char> buffer);

// Finds the first start tag at or after `from` and the first end tag after it: 0 with the content's
// offsets, or -1 (offsets untouched). A tag matches only where it fits wholly inside the text.
int FindElement(std::string_view text, std::string_view start_tag, std::string_view end_tag, size_t from,
                size_t& content_start, size_t& content_end);

inline constexpr int element_absent = -1;
inline constexpr int element_too_long = -2;  // the content and its zero do not fit the destination
// As FindElement, and copies the content, zero-terminated, into the destination; it is touched only
// when the result is 0.
int ExtractElement(std::string_view text, std::string_view start_tag, std::string_view end_tag, size_t from,
                   std::span<char> destination);

// Reads a value text: optional white space, an optional sign, decimal digits. No digits read as 0;
// digits past what 32 bits hold saturate. Anything after the digits is ignored.
int32_t ReadDecimal(std::string_view text);

// "paper01" to "paper20"; empty for a number outside 1 to 20.
std::string PaperElementName(int paper);
// The paper number of a paper index in colour mode (color_mode not 0) or monochrome mode; 0 for an
// index outside the mode's list.
int PaperNumber(int paper_index, int color_mode);

// Checks the element of one paper in a resolution section's content: 1 with its nine values, else 0.
int CheckPaperElement(std::string_view section, int paper_index, int color_mode, PaperValues& values);
// 1 when the text is a valid advanced-definitions text, else 0. The values are not range-checked.
int ValidateDefinitionText(std::string_view text);
// Copies the content of a paper element ("paper07") of a resolution section ("dpi720") into the
// destination. False, destination untouched, when either is missing or too long.
bool ExtractPaperText(std::string_view text, std::string_view paper_name, std::string_view section_name,
                      std::span<char> destination);
// The nine values of a paper text, value elements in any order, the first of each counting: 1, or 0
// at the first one missing (or too long), the values before it delivered, the others left as they were.
int ParsePaperValues(std::string_view paper_text, PaperValues& values);
// The value line: the nine value elements in the file's order, nothing between them.
std::string FormatPaperValues(const PaperValues& values);

// The slot of a paper at a resolution of exactly 360 or 720 dpi; null for the second cartridge
// (cartridge option not 0), a paper index outside its mode's list or any other resolution.
PaperSlot* GetPaperSlot(float resolution, int cartridge_option, int paper_index, int color_mode);
// Gamma, bidirectional flag and CurrentPaperValues from the paper's slot; what the slot lacks keeps
// its value. False, nothing changed, when the paper has no slot.
bool LoadPaperValues(int paper_index, float resolution, int cartridge_option, int color_mode, int32_t& gamma,
                     int32_t& bidirectional);
// Replaces the paper's slot with the value line of these values. False when the paper has no slot.
bool StorePaperValues(int paper_index, float resolution, int cartridge_option, int32_t gamma, int32_t bidirectional,
                      const Paper_Adjustments& current, int color_mode);

// The default record of paper 1 to 20 at 360 dpi (at_720 false) or 720 dpi.
const PaperValues& DefaultRecordOfPaper(int paper, bool at_720);

enum class Definition_Source { defaults, slots };
// Composes DefinitionText in the written layout, every value line from DefaultPaperValues or from
// the papers' slots.
void ComposeDefinitionText(Definition_Source source);
// Fills the 40 slots from a text: the content of each paper element of each resolution section.
void FillPaperSlots(std::string_view text);
