// Code pages 1252 and UTF-8 from our own tables, whatever the C locale says.
#include <cstdlib>

#include "internal.h"

namespace {

// Code page 1252 at 0x80 to 0x9F; 0 where the code page has no character. The rest is Latin-1.
constexpr char16_t cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Just CP_ACP is translated, once; other numbers pass through, and the callers' switches refuse
// those they have no case for.
UINT resolve(UINT code_page) { return code_page == CP_ACP ? GetACP() : code_page; }

// False means the page has no byte for c, and out is then left unset, so the caller must supply a
// substitute.
bool encode_1252(char16_t c, char& out) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out = static_cast<char>(c);
    return true;
  }
  // The table position gives the byte: U+2122 stands at index 25, so it becomes 0x80 + 25 = 0x99.
  for (int i = 0; i < 32; ++i)
    if (cp1252_high[i] && cp1252_high[i] == c) {
      out = static_cast<char>(0x80 + i);
      return true;
    }
  return false;
}

// An out_size of 0 asks for the length needed, in char16_t units, and out is not touched. No
// terminator is added here: the result ends in one only if the input brought it.
int finish(const std::u16string& result, LPWSTR out, int out_size) {
  if (out_size == 0) return static_cast<int>(result.size());
  // A result that fits exactly is accepted. One that doesn't leaves the buffer as it was, never
  // partly filled.
  if (static_cast<int>(result.size()) > out_size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  result.copy(out, result.size());
  return static_cast<int>(result.size());
}

int finish(const std::string& result, LPSTR out, int out_size) {
  if (out_size == 0) return static_cast<int>(result.size());
  if (static_cast<int>(result.size()) > out_size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  result.copy(out, result.size());
  return static_cast<int>(result.size());
}
}  // namespace

namespace kervo::win32 {

std::u16string from_utf8(std::string_view s) {
  std::u16string out;
  // Enough for the whole result, as no sequence gives more UTF-16 units than it has bytes.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t n;
    // The lead byte gives the length n and the top bits; each later byte adds six. E2 82 AC runs
    // 0x2, 0x82, 0x20AC.
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
    else { out += u'\xFFFD'; ++i; continue; }
    // Keeps s[i + k] below within the text. A cut-off tail such as E2 82 becomes a single U+FFFD.
    if (i + n > s.size()) { out += u'\xFFFD'; break; }
    bool bad = false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) { bad = true; break; }
      cp = (cp << 6) | (d & 0x3F);
    }
    // Steps over the lead byte alone, so the byte that broke the sequence is read afresh: C3 41
    // gives U+FFFD, then 'A'.
    if (bad) { out += u'\xFFFD'; ++i; continue; }
    i += n;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // The bounds test comes before s[i + 1] is read, so a high surrogate at the end falls to the
    // next branch as unpaired.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}
}  // namespace kervo::win32

UINT GetACP() {
  std::string set = kervo::win32::env("KERVO_ANSI_CODE_PAGE");
  // A setting that doesn't start with a number gives 0, which both conversions refuse when asked
  // for CP_ACP.
  return set.empty() ? 1252 : static_cast<UINT>(std::strtoul(set.c_str(), nullptr, 10));
}

int MultiByteToWideChar(UINT code_page, DWORD, LPCSTR text, int length, LPWSTR out, int out_size) {
  if (!text || out_size < 0 || (out_size > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative length takes in the terminator, so "abc" counts as 4 and the output is terminated
  // too.
  std::string_view in = length < 0 ? std::string_view(text, std::char_traits<char>::length(text) + 1)
                                   : std::string_view(text, static_cast<size_t>(length));
  std::u16string result;
  switch (resolve(code_page)) {
    case 1252:
      for (char ch : in) {
        unsigned char c = static_cast<unsigned char>(ch);
        char16_t w = (c >= 0x80 && c < 0xA0) ? cp1252_high[c - 0x80] : c;
        // A byte without a character keeps its own value, so 0x81 becomes U+0081.
        result += w ? w : static_cast<char16_t>(c);
      }
      break;
    case CP_UTF8:
      result = kervo::win32::from_utf8(in);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return finish(result, out, out_size);
}

int WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR text, int length, LPSTR out, int out_size,
                        LPCSTR default_char, BOOL* used_default) {
  if (!text || out_size < 0 || (out_size > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view in = length < 0 ? std::u16string_view(text, std::char_traits<char16_t>::length(text) + 1)
                                      : std::u16string_view(text, static_cast<size_t>(length));
  // Stays FALSE for UTF-8 even where an unpaired surrogate is replaced by U+FFFD.
  if (used_default) *used_default = FALSE;
  std::string result;
  switch (resolve(code_page)) {
    case 1252:
      // Works by UTF-16 unit, so a surrogate pair yields two substitute bytes.
      for (char16_t c : in) {
        char b;
        if (!encode_1252(c, b)) {
          b = default_char ? *default_char : '?';
          if (used_default) *used_default = TRUE;
        }
        result += b;
      }
      break;
    case CP_UTF8:
      result = kervo::win32::to_utf8(in);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return finish(result, out, out_size);
}
