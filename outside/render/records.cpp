/*
 * Describes the driver's records as tables of offset and kind, so that a trace can walk any of
 * them without code of its own. Each Layout joins a name to one table, and a Record entry points
 * to the Layout of the record it refers to. The tables are separate from the offset constants that
 * the library reads by, so a changed field has to be changed in both.
 */
#include "records.h"

namespace kervo::render {
namespace {

using K = Kind;

// offset   width
constexpr Field job_settings_fields[] = {
    {0x00, K::U16},  {0x04, K::I32},  {0x08, K::I32},  {0x0C, K::I32},  {0x10, K::I32},
    {0x14, K::I32},  {0x18, K::I32},  {0x1C, K::I32},  {0x20, K::I32},  {0x24, K::I32},
    {0x28, K::I32},  {0x2C, K::I32},  {0x30, K::I32},  {0x34, K::I32},  {0x38, K::I32},
    {0x3C, K::I32},  {0x40, K::I32},  {0x44, K::I32},  {0x48, K::I32},  {0x4C, K::I32},
    {0x50, K::I32},  {0x54, K::I32},  {0x58, K::I32},  {0x5C, K::U16},  {0x60, K::I64},
    {0x68, K::I32},  {0x70, K::Record, &kBorderlessSettings},           {0x78, K::I32},
    {0x80, K::I64},  {0x88, K::Record, &kPaperSettings},                {0x90, K::Record, &kJobIdentity},
    {0x98, K::I64},  {0xA0, K::I32},  {0xA8, K::I64},  {0xB0, K::I32},  {0xB8, K::Path},
};

constexpr Field paper_settings_fields[] = {
    {0x00, K::U16}, {0x04, K::I32}, {0x08, K::I32}, {0x0C, K::U16}, {0x0E, K::U16}, {0x10, K::U16},
    {0x12, K::U16}, {0x18, K::U16}, {0x1A, K::U16}, {0x1E, K::U16}, {0x20, K::U16},
};

// Each Text is followed 8 bytes on by an I32, its length: the text at 0x18 has its length at 0x20.
constexpr Field job_identity_fields[] = {
    {0x00, K::U16},  {0x08, K::I64},  {0x10, K::I32},     {0x18, K::Text}, {0x20, K::I32},
    {0x28, K::Text}, {0x30, K::I32},  {0x38, K::Text},    {0x40, K::I32},  {0x44, K::I32},
    {0x48, K::I32},  {0x50, K::Text}, {0x58, K::I32},     {0x60, K::Text}, {0x68, K::I32},
    {0x70, K::Pointer}, {0x78, K::I32}, {0x80, K::Pointer}, {0x88, K::I32},
};

constexpr Field borderless_settings_fields[] = {{0x00, K::I32}, {0x04, K::I32}, {0x08, K::I32}};

// The entry at 0x20 is the write callback, listed as a plain Pointer because there is no text or
// record behind it.
constexpr Field module_list_fields[] = {
    {0x00, K::Path}, {0x08, K::Path}, {0x10, K::Path_List}, {0x18, K::I32}, {0x20, K::Pointer}, {0x28, K::I64},
};

// The last entry covers 48 bytes, from 0x30 up to 0x60, not a single number.
constexpr Field page_settings_fields[] = {
    {0x00, K::U16}, {0x04, K::I32}, {0x08, K::I32}, {0x0C, K::I32}, {0x10, K::I32},
    {0x14, K::I32}, {0x18, K::I32}, {0x1C, K::I32}, {0x20, K::I32}, {0x24, K::I32},
    {0x28, K::I32}, {0x2C, K::I32}, {0x30, K::Zero_Block},
};

constexpr Field band_header_fields[] = {{0x00, K::I64}, {0x08, K::I32}, {0x0C, K::I32}};
constexpr Field band_buffer_fields[] = {{0x00, K::I32}, {0x08, K::Pointer}};
// Left, top, right, bottom, with right and bottom exclusive, as band_out checks them.
constexpr Field band_rect_fields[] = {{0x00, K::I32}, {0x04, K::I32}, {0x08, K::I32}, {0x0C, K::I32}};
constexpr Field band_result_fields[] = {{0x00, K::I64}, {0x08, K::I32}};

}  // namespace

// The tables above already hold addresses of these objects. That works in any order of definition,
// since the header declares them extern and an address is a constant.
const Layout kJobSettings{"Job_Settings", job_settings_fields};
const Layout kPaperSettings{"Paper_Settings", paper_settings_fields};
const Layout kJobIdentity{"Job_Identity", job_identity_fields};
const Layout kBorderlessSettings{"Borderless_Settings", borderless_settings_fields};
const Layout kModuleList{"Module_List", module_list_fields};
const Layout kPageSettings{"Page_Settings", page_settings_fields};
const Layout kBandHeader{"Band_Header", band_header_fields};
const Layout kBandBuffer{"Band_Buffer", band_buffer_fields};
const Layout kBandRect{"Band_Rect", band_rect_fields};
const Layout kBandResult{"Band_Result", band_result_fields};

}  // namespace kervo::render
