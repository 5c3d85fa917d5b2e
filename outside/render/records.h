// The records the driver hands the rendering library: offsets, widths and readers (little-endian,
// 64-bit pointers). Read field by field, never through a struct, so padding cannot move anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace kervo::render {

template <typename T>
T field_at(const void* record, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
  return v;
}
inline uint16_t u16_at(const void* r, size_t off) { return field_at<uint16_t>(r, off); }
inline int32_t i32_at(const void* r, size_t off) { return field_at<int32_t>(r, off); }
inline int64_t i64_at(const void* r, size_t off) { return field_at<int64_t>(r, off); }
inline const void* ptr_at(const void* r, size_t off) { return field_at<const void*>(r, off); }
inline const char* text_at(const void* r, size_t off) { return static_cast<const char*>(ptr_at(r, off)); }

using Write_Callback = int (*)(void* context, const uint8_t* data, int length);

namespace job_settings {
inline constexpr size_t kVersion = 0x00, kPrintMode = 0x04, kColourMode = 0x08, kResolution = 0x0C,
                        kGeometry = 0x1C, kMediaType = 0x3C, kModeSource = 0x40, kPrintFlags = 0x48,
                        kMediaFlags = 0x4C, kMediaSource = 0x54, kPaperCode = 0x58, kColourMode2 = 0x68,
                        kBorderless = 0x70, kBorderlessExtension = 0x78, kPaper = 0x88, kIdentity = 0x90,
                        kLibraryPath = 0xB8;
// The resolutions after kResolution, and the geometry field by field, as the job header takes them.
inline constexpr size_t kResolutionY = 0x10, kOutputResolutionX = 0x14, kOutputResolutionY = 0x18;
inline constexpr size_t kPaperWidth = 0x1C, kPaperLength = 0x20, kPrintableWidth = 0x24, kPrintableLength = 0x28,
                        kAreaWidth = 0x2C, kAreaLength = 0x30, kOffset = 0x34, kMargin = 0x38;
// Fields the library only traces: 0, but kReserved5C, a uint16, is 0xFFFF.
inline constexpr size_t kReserved44 = 0x44, kReserved50 = 0x50, kReserved5C = 0x5C;
inline constexpr uint16_t kExpectedVersion = 8;
}  // namespace job_settings

namespace paper_settings {
inline constexpr size_t kVersion = 0x00, kPaperId = 0x04, kInkDensity = 0x08, kFeedOffset = 0x0C,
                        kThickness = 0x10, kSuction = 0x12, kDryingTime = 0x18, kPlatenGap = 0x1A,
                        kRollTension = 0x20;
inline constexpr uint16_t kExpectedVersion = 3;
}  // namespace paper_settings

namespace job_identity {
// Each text is a pointer followed, 8 bytes on, by its length.
inline constexpr size_t kVersion = 0x00, kUserName = 0x18, kJobName = 0x28, kComputerName = 0x38,
                        kDriverName = 0x50, kOsText = 0x60, kLengthAfter = 0x08;
// Fields the library only traces: 0 (64-bit at kReserved08), null pointers at kReserved70 and kReserved80.
inline constexpr size_t kReserved08 = 0x08, kReserved10 = 0x10, kReserved44 = 0x44, kReserved48 = 0x48,
                        kReserved70 = 0x70, kReserved78 = 0x78, kReserved80 = 0x80, kReserved88 = 0x88;
inline constexpr uint16_t kExpectedVersion = 5;
}  // namespace job_identity

namespace module_list {
inline constexpr size_t kFirstPath = 0x00, kSecondPath = 0x08, kPathList = 0x10, kCount = 0x18,
                        kCallback = 0x20, kReserved28 = 0x28;
inline constexpr int32_t kExpectedCount = 1;
}  // namespace module_list

namespace page_settings {
inline constexpr size_t kVersion = 0x00, kModeCode = 0x04, kGamma = 0x28;
// Fields the library only traces: kReserved0C is 3; the rest, six int32 from kReserved10 and
// kZeroBlockBytes at kZeroBlock included, are 0.
inline constexpr size_t kReserved08 = 0x08, kReserved0C = 0x0C, kReserved10 = 0x10, kReserved2C = 0x2C,
                        kZeroBlock = 0x30;
inline constexpr uint16_t kExpectedVersion = 3;
}  // namespace page_settings

namespace borderless_settings {
inline constexpr size_t kWord = 0x00;
}

namespace band {
inline constexpr size_t kHeaderWidth = 0x08, kHeaderRows = 0x0C;
inline constexpr size_t kBufferRowBytes = 0x00, kBufferCells = 0x08;
inline constexpr size_t kRectLeft = 0x00, kRectTop = 0x04, kRectRight = 0x08, kRectBottom = 0x0C;
}  // namespace band

// Every field of every record, for the trace.
enum class Kind {
  U16,
  I32,
  I64,
  Text,       // pointer to a NUL-terminated UTF-8 text
  Path,       // pointer to a NUL-terminated code page 1252 path
  Path_List,  // pointer to two pointers to paths
  Pointer,    // any other pointer: shown as set or null
  Record,     // pointer to another record, traced beside this one
  Zero_Block  // 48 bytes, shown in hex
};

struct Layout;

struct Field {
  uint16_t offset;
  Kind kind;
  const Layout* record = nullptr;
};

struct Layout {
  const char* name;
  std::span<const Field> fields;
};

extern const Layout kJobSettings, kPaperSettings, kJobIdentity, kBorderlessSettings, kModuleList, kPageSettings,
    kBandHeader, kBandBuffer, kBandRect, kBandResult;

inline constexpr size_t kPathBufferBytes = 1024;
inline constexpr size_t kZeroBlockBytes = 48;

}  // namespace kervo::render
