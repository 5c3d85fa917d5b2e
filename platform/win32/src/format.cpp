/*
 * Builds UTF-16 text from a printf-style pattern and its arguments. Numbers go through the narrow
 * snprintf and are widened one character at a time, while characters and strings are appended as
 * UTF-16, with string padding done by hand.
 */
#include <cstdarg>
#include <cstdio>
#include <string>

#include "internal.h"

std::u16string kervo::win32::vformat(const char16_t* pattern, va_list args) {
  std::u16string out;
  for (const char16_t* p = pattern; p && *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    ++p;
    if (*p == u'%') {
      out += u'%';
      continue;
    }
    std::string conversion = "%";
    // Flags and width are kept as typed: %-5d gives "%-5" here and reaches snprintf as "%-5ld".
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || (*p >= u'0' && *p <= u'9'))
      conversion += static_cast<char>(*p++);
    bool is_long = false;
    // An h changes nothing, because a short argument arrives promoted to int.
    while (*p == u'l' || *p == u'h') {
      is_long = is_long || *p == u'l';
      ++p;
    }
    char buffer[128];
    switch (*p) {
      case u'd': case u'i': {
        long v = is_long ? va_arg(args, long) : va_arg(args, int);
        std::snprintf(buffer, sizeof buffer, (conversion + "ld").c_str(), v);
        for (const char* b = buffer; *b; ++b) out += static_cast<char16_t>(*b);
        break;
      }
      case u'u': case u'x': case u'X': {
        unsigned long v = is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned);
        std::snprintf(buffer, sizeof buffer, (conversion + "l" + static_cast<char>(*p)).c_str(), v);
        for (const char* b = buffer; *b; ++b) out += static_cast<char16_t>(*b);
        break;
      }
      case u'c':
        out += static_cast<char16_t>(va_arg(args, int));
        break;
      case u's': {
        const char16_t* s = va_arg(args, const char16_t*);
        std::u16string text = s ? s : u"(null)";
        bool left = conversion.find('-') != std::string::npos;
        // Starting at 1 to 9 skips a leading 0 flag: %-08s has width 8, so "abc" gets five spaces
        // after it.
        size_t digits = conversion.find_first_of("123456789");
        size_t width = digits == std::string::npos ? 0 : std::stoul(conversion.substr(digits));
        std::u16string pad(width > text.size() ? width - text.size() : 0, u' ');
        out += left ? text + pad : pad + text;
        break;
      }
      case 0:
        // The pattern ended inside a conversion. Stepping back lets the loop's ++p land on the
        // terminator again instead of passing it.
        --p;
        break;
      default:
        out += *p;
    }
  }
  return out;
}
