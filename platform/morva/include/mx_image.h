// Images handed to the device's image actions. Ordinary images hold their rows, top row first;
// an image of kind 8 holds only the record through which the host hands its rows out.
#pragma once
#include <cstdint>
#include <vector>

#include "mx_deferred.h"
#include "mx_object.h"
#include "mx_types.h"

enum MX_Image_Kind : int {
  MX_Image_Bitonal = 1,   // 1 bit per pixel in its MX_Bitonal_Format
  MX_Image_Index8 = 2,    // palette indices of the renderer's palette
  MX_Image_RGB32 = 4,     // 32-bit colours: blue bits 0-7, green 8-15, red 16-23, alpha 24-31
  MX_Image_Deferred = 8,  // rows on demand through a Deferred_Image
};

struct MX_Image_Data : MX_Counted {
  MX_Image_Kind kind = MX_Image_RGB32;
  int width = 0;
  int height = 0;
  int row_stride = 0;  // bytes from one row to the next
  MX_Bitonal_Format bitonal_format = MX_Bitonal_Msb_Black;
  std::vector<uint8_t> pixels;
  Deferred_Image* deferred = nullptr;  // not owned
};

// A counted handle: copies share the image.
class MORVA_API MX_Shared_Image : public MX_Object {
 public:
  MX_Shared_Image();
  MX_Shared_Image(const MX_Shared_Image& other);
  MX_Shared_Image& operator=(const MX_Shared_Image& other);
  ~MX_Shared_Image() override;

  // Rows are copied; stride is the distance between source rows in bytes.
  static MX_Shared_Image index8(int width, int height, int stride, const uint8_t* rows);
  static MX_Shared_Image rgb32(int width, int height, int stride, const uint32_t* rows);
  static MX_Shared_Image bitonal(int width, int height, int stride, const uint8_t* rows, MX_Bitonal_Format format);
  // Width and height come from the record's source rectangle; the record must outlive the image.
  static MX_Shared_Image deferred(Deferred_Image* record);

  MX_Image_Kind kind() const { return m_data->kind; }
  int width() const { return m_data->width; }
  int height() const { return m_data->height; }
  int row_stride() const { return m_data->row_stride; }
  const uint8_t* rows() const { return m_data->pixels.data(); }
  MX_Bitonal_Format bitonal_format() const { return m_data->bitonal_format; }
  Deferred_Image* deferred_record() const { return m_data->deferred; }

 private:
  explicit MX_Shared_Image(MX_Image_Data* data);
  MX_Image_Data* m_data;
};
