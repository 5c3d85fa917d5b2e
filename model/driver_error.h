// The driver's exception form: resource library, code, where-text, 0, detail text, revision text.
#pragma once
#include "kervo_series.h"
#include "mx_exception.h"

#define KERVO_EXPORT __attribute__((visibility("default")))

// Where-texts that name a source file carry ".\" in interfaces 9 and 10.
inline constexpr const char16_t* where_rasterpldef = kervo::series::dotted_source_names ? u".\\rasterpldef" : u"rasterpldef";
inline constexpr const char16_t* where_rasterplcfg = kervo::series::dotted_source_names ? u".\\rasterplcfg" : u"rasterplcfg";

inline constexpr char16_t revision_rasterpldef[] = u"$Workfile: rasterpldef $ $Revision: 24 $";
inline constexpr char16_t revision_rasterplcaps[] = u"$Workfile: rasterplcaps $ $Revision: 5 $";
inline constexpr char16_t revision_rasterplcfg[] = u"$Workfile: rasterplcfg $ $Revision: 5 $";

// Throws MX_Error (MX_Severe_Error) with the language resource library as module and the integer 0.
[[noreturn]] void throw_mx_error(int code, const char16_t* where, const char16_t* detail, const char16_t* revision);
[[noreturn]] void throw_mx_severe_error(int code, const char16_t* where, const char16_t* detail, const char16_t* revision);

// Adds a routine text to a platform exception passing through, while its context list has room.
void add_routine_text(MX_Exception& e, const char16_t* routine);
