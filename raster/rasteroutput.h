// Picture output through the maker's rendering library: the process-wide texts and paths handed to
// it, the write callback, and the conversion of page-raster rows into band cells.
#pragma once
#include <cstdint>
#include <string>

#include "pixa.h"

class RASTER_Driver;

// Texts the library reads until the job is destroyed; process-wide, one job at a time.
inline constexpr int record_text_size = 260;
extern char User_Name_Text[record_text_size];
extern char Computer_Name_Text[record_text_size];
extern char Driver_Name_Text[record_text_size];
extern char System_Text[record_text_size];
extern char Job_Name_Text[record_text_size];
extern char Utf8_Scratch[record_text_size];
// `text` (8 bits) in UTF-8, cut to at most `limit` bytes on a character boundary; the result is
// Utf8_Scratch, valid until the next conversion.
const char* utf8_cut(RASTER_Driver& device, const char* text, int limit);

inline constexpr int library_path_size = 1024;
extern char Rendering_Library_Path[library_path_size];
extern char Module_Paths[3][library_path_size];
extern const char* Module_Path_List[2];

inline constexpr char16_t rendering_library_name[] = u"K_RBN4Q2.DLL";

// Maker_DLL_Folder in 8 bits followed by `name`, into a buffer of library_path_size bytes; false
// (and an empty text) when it does not fit.
bool maker_library_path(const char* name, char* path);
// The four library paths all fit their buffers.
bool maker_library_paths_fit();

// UTF-16 to 8 bits through the code page of the rendering library's texts; at most `size` - 1
// bytes and a NUL (a longer text is cut).
void to_8bit(const char16_t* text, char* out, int size);

// The library's write callback; blocks go to the device running end_picture.
int spool_write_callback(void* context, const uint8_t* data, int length);

// The text of a rendering-library result code, in the driver's language.
void printer_error_text(int code, std::u16string& text);

// Pure white and pure black exchange places; any other colour stays.
inline void swap_black_white(uint8_t& red, uint8_t& green, uint8_t& blue) {
  const unsigned sum = 0u + red + green + blue;
  if (sum == 0 || sum == 765) red = green = blue = static_cast<uint8_t>(255 - red);
}

// Reads the reader's next row into `row_data` and converts its first `pixels` pixels into cells of
// red, green, blue, 0 at `cells`. False when no row is left.
bool fetch_band_row(Pixa::RowReader& reader, Pixa::DataBuffer& row_data, int bits_per_pixel, bool grey,
                    int64_t pixels, uint8_t* cells);
