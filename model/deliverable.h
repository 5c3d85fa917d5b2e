// Fixed texts of the deliverable this driver library was linked as.
#pragma once

extern const char16_t kervo_deliverable_name[];      // "KERVO_Durnv_en18_64_14"
extern const char16_t kervo_deliverable_language[];  // "en": the language part of help-file names
