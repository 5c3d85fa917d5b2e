// Layouts of the records handed to the maker's rendering library, one line a field:
//
//   width    the field's type, the only type put() takes for it: uint16_t, int32_t, uint64_t (a
//            64-bit zero), a pointer (64 bits), or an array of them
//   name     what the driver writes it by: record.put(paper_settings::thickness, value)
//   offset   in bytes from the start of the record
//   meaning  the value sent; pm_... is that column of the page's print-mode row (print_modes.h)
//   unit     of a quantity; codes, flags and texts have none
//
// Integers are little-endian. A field that would end past its record does not compile.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

struct Job_Settings;
struct Paper_Settings;
struct Job_Identity;
struct Module_List;
struct Page_Settings;
struct Borderless_Settings;
struct Band_Header;
struct Band_Buffer;
struct Band_Rect;
struct Band_Result;

// Each record's size in bytes.
template <class Record>
inline constexpr size_t record_size = 0;
template <> inline constexpr size_t record_size<Job_Settings> = 192;
template <> inline constexpr size_t record_size<Paper_Settings> = 40;
template <> inline constexpr size_t record_size<Job_Identity> = 144;
template <> inline constexpr size_t record_size<Module_List> = 48;
template <> inline constexpr size_t record_size<Page_Settings> = 96;
template <> inline constexpr size_t record_size<Borderless_Settings> = 12;
template <> inline constexpr size_t record_size<Band_Header> = 16;
template <> inline constexpr size_t record_size<Band_Buffer> = 16;
template <> inline constexpr size_t record_size<Band_Rect> = 16;
template <> inline constexpr size_t record_size<Band_Result> = 12;

template <class Record, class T>
struct Record_Field {
  consteval Record_Field(size_t at) : offset(at) {
    if (at + sizeof(T) > record_size<Record>) throw "field ends past its record";
  }
  size_t offset;
};

// The library's write callback: every block of printer data goes through it.
using Write_Callback = int (*)(void* context, const uint8_t* data, int length);

// InitJob's first record.
namespace job_settings {
template <class T>
using Field = Record_Field<Job_Settings, T>;
//               width              name                   offset      meaning                     unit
inline constexpr Field<uint16_t>    version                {0x00};  // 8
inline constexpr Field<int32_t>     print_mode             {0x04};  // pm_fixed_7
inline constexpr Field<int32_t>     color_mode             {0x08};  // pm_color_mode; 0 for grey or 1 bit
inline constexpr Field<int32_t>     resolution_1           {0x0C};  // pm_resolution_1             dpi
inline constexpr Field<int32_t>     resolution_2           {0x10};  // pm_resolution_2             dpi
inline constexpr Field<int32_t>     resolution_3           {0x14};  // pm_resolution_3             dpi
inline constexpr Field<int32_t>     resolution_4           {0x18};  // pm_resolution_4             dpi
inline constexpr Field<int32_t>     paper_width            {0x1C};  // paper width                 dots
inline constexpr Field<int32_t>     paper_length           {0x20};  // paper length                dots
inline constexpr Field<int32_t>     printable_width        {0x24};  // printable width             dots
inline constexpr Field<int32_t>     printable_length       {0x28};  // printable length            dots
inline constexpr Field<int32_t>     printable_width_again  {0x2C};  // printable width             dots
inline constexpr Field<int32_t>     printable_length_again {0x30};  // printable length            dots
inline constexpr Field<int32_t>     reserved_34            {0x34};  // 0
inline constexpr Field<int32_t>     margin                 {0x38};  // margin of the media source  dots
inline constexpr Field<int32_t>     media_type             {0x3C};  // pm_media_type
inline constexpr Field<int32_t>     mode_source            {0x40};  // pm_mode_source
inline constexpr Field<int32_t>     reserved_44            {0x44};  // 0
inline constexpr Field<int32_t>     print_flags            {0x48};  // pm_print_flags, 4 ORed in: both ways
inline constexpr Field<int32_t>     media_flags            {0x4C};  // media flags of the media source
inline constexpr Field<int32_t>     reserved_50            {0x50};  // 0
inline constexpr Field<int32_t>     media_source           {0x54};  // media source code
inline constexpr Field<int32_t>     paper_code             {0x58};  // paper code of the media size
inline constexpr Field<uint16_t>    reserved_5C            {0x5C};  // 0xFFFF
inline constexpr Field<uint64_t>    reserved_60            {0x60};  // 0
inline constexpr Field<int32_t>     color_mode_2           {0x68};  // pm_color_mode_2
inline constexpr Field<const void*> borderless             {0x70};  // Borderless_Settings or null
inline constexpr Field<int32_t>     borderless_extension   {0x78};  // borderless extension        dots
inline constexpr Field<uint64_t>    reserved_80            {0x80};  // 0
inline constexpr Field<const void*> paper                  {0x88};  // Paper_Settings
inline constexpr Field<const void*> identity               {0x90};  // Job_Identity
inline constexpr Field<uint64_t>    reserved_98            {0x98};  // 0
inline constexpr Field<int32_t>     reserved_A0            {0xA0};  // 0
inline constexpr Field<uint64_t>    reserved_A8            {0xA8};  // 0
inline constexpr Field<int32_t>     reserved_B0            {0xB0};  // 0
inline constexpr Field<const char*> library_path           {0xB8};  // K_RBN4Q2.DLL: folder and name, 8 bits
}  // namespace job_settings

// Reached from Job_Settings.
namespace paper_settings {
template <class T>
using Field = Record_Field<Paper_Settings, T>;
//               width           name              offset      meaning                            unit
inline constexpr Field<uint16_t> version           {0x00};  // 3
inline constexpr Field<int32_t>  paper_id          {0x04};  // 1759
inline constexpr Field<int32_t>  ink_density_scale {0x08};  // (ink density / 100 + 1) x 1024     1/1024
inline constexpr Field<uint16_t> feed_offset       {0x0C};  // feed adjustment, two's complement  0.01 %
inline constexpr Field<uint16_t> reserved_0E       {0x0E};  // 0
inline constexpr Field<uint16_t> thickness         {0x10};  // paper thickness                    0.1 mm
inline constexpr Field<uint16_t> suction           {0x12};  // suction level of the VacuumIndex   %
inline constexpr Field<uint16_t> drying_time       {0x18};  // drying time per page               s
inline constexpr Field<uint16_t> platen_gap        {0x1A};  // platen-gap code
inline constexpr Field<uint16_t> reserved_1E       {0x1E};  // 0
inline constexpr Field<uint16_t> roll_tension      {0x20};  // roll-tension code
}  // namespace paper_settings

// Reached from Job_Settings. Each text is UTF-8 in a process-wide buffer; its length leaves out the NUL.
namespace job_identity {
template <class T>
using Field = Record_Field<Job_Identity, T>;
//               width              name                 offset      meaning                     unit
inline constexpr Field<uint16_t>    version              {0x00};  // 5
inline constexpr Field<uint64_t>    reserved_08          {0x08};  // 0, written with Color4Mode only
inline constexpr Field<int32_t>     reserved_10          {0x10};  // 0
inline constexpr Field<const char*> user_name            {0x18};  // user name
inline constexpr Field<int32_t>     user_name_length     {0x20};  // its length                  bytes
inline constexpr Field<const char*> job_name             {0x28};  // drawing name with ".vdk"
inline constexpr Field<int32_t>     job_name_length      {0x30};  // its length                  bytes
inline constexpr Field<const char*> computer_name        {0x38};  // computer name
inline constexpr Field<int32_t>     computer_name_length {0x40};  // its length                  bytes
inline constexpr Field<int32_t>     reserved_44          {0x44};  // 0
inline constexpr Field<int32_t>     reserved_48          {0x48};  // 0
inline constexpr Field<const char*> driver_name          {0x50};  // "KERVO MVX 1.00"
inline constexpr Field<int32_t>     driver_name_length   {0x58};  // its length                  bytes
inline constexpr Field<const char*> system_text          {0x60};  // operating system: "WinNT.6.1"
inline constexpr Field<int32_t>     system_text_length   {0x68};  // its length                  bytes
inline constexpr Field<const void*> reserved_70          {0x70};  // null
inline constexpr Field<int32_t>     reserved_78          {0x78};  // 0
inline constexpr Field<const void*> reserved_80          {0x80};  // null
inline constexpr Field<int32_t>     reserved_88          {0x88};  // 0
}  // namespace job_identity

// InitJob's second record. Each path is 8-bit, folder and name, in a process-wide buffer.
namespace module_list {
template <class T>
using Field = Record_Field<Module_List, T>;
//               width                     name           offset      meaning
inline constexpr Field<const char*>        first_module   {0x00};  // K_RBT8D1.DLL
inline constexpr Field<const char*>        second_module  {0x08};  // K_RUPY3C.DLL
inline constexpr Field<const char* const*> path_list      {0x10};  // K_FZL5MV.DLL or the bare folder; null
inline constexpr Field<int32_t>            count          {0x18};  // 1
inline constexpr Field<Write_Callback>     write_callback {0x20};  // receives the printer data
inline constexpr Field<uint64_t>           reserved_28    {0x28};  // 0
}  // namespace module_list

// InitPage's record.
namespace page_settings {
template <class T>
using Field = Record_Field<Page_Settings, T>;
//               width                          name        offset      meaning                     unit
inline constexpr Field<uint16_t>                version     {0x00};  // 3
inline constexpr Field<int32_t>                 mode_code   {0x04};  // pm_mode_code or the colour correction
inline constexpr Field<int32_t>                 reserved_08 {0x08};  // 0
inline constexpr Field<int32_t>                 reserved_0C {0x0C};  // 3
inline constexpr Field<std::array<int32_t, 6>>  reserved_10 {0x10};  // 0, up to 0x27
inline constexpr Field<int32_t>                 gamma       {0x28};  // gamma code: 180 or 220      0.01
inline constexpr Field<int32_t>                 reserved_2C {0x2C};  // 0
inline constexpr Field<std::array<uint8_t, 48>> reserved_30 {0x30};  // 0, up to 0x5F
}  // namespace page_settings

// Reached from Job_Settings on the borderless roll only.
namespace borderless_settings {
template <class T>
using Field = Record_Field<Borderless_Settings, T>;
//               width          name        offset      meaning
inline constexpr Field<int32_t> settings    {0x00};  // 0x20001: bytes 01 00 02 00
inline constexpr Field<int32_t> reserved_04 {0x04};  // 0
inline constexpr Field<int32_t> reserved_08 {0x08};  // 0
}  // namespace borderless_settings

// BandOut's records, a set for each band of one or two rows.
namespace band_header {
template <class T>
using Field = Record_Field<Band_Header, T>;
//               width           name        offset      meaning                        unit
inline constexpr Field<uint64_t> reserved_00 {0x00};  // 0
inline constexpr Field<int32_t>  row_width   {0x08};  // row width                      pixels
inline constexpr Field<int32_t>  rows        {0x0C};  // 2, or 1 for a last single row  rows
}  // namespace band_header

namespace band_buffer {
template <class T>
using Field = Record_Field<Band_Buffer, T>;
//               width                 name      offset      meaning                     unit
inline constexpr Field<int32_t>        row_bytes {0x00};  // row width x 4               bytes
inline constexpr Field<const uint8_t*> cells     {0x08};  // the band's cells: red, green, blue, 0
}  // namespace band_buffer

namespace band_rect {
template <class T>
using Field = Record_Field<Band_Rect, T>;
//               width          name   offset      meaning                       unit
inline constexpr Field<int32_t> left   {0x00};  // 0                             pixels
inline constexpr Field<int32_t> top    {0x04};  // the band's first row, from 0  rows
inline constexpr Field<int32_t> right  {0x08};  // row width                     pixels
inline constexpr Field<int32_t> bottom {0x0C};  // top + rows in the band        rows
}  // namespace band_rect

namespace band_result {
template <class T>
using Field = Record_Field<Band_Result, T>;
//               width           name        offset      meaning
inline constexpr Field<uint64_t> reserved_00 {0x00};  // 0
inline constexpr Field<int32_t>  reserved_08 {0x08};  // 0
}  // namespace band_result
