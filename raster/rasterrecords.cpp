#include "raster.h"

void RASTER_Driver::fill_job_settings(Job_Settings&) {}
void RASTER_Driver::fill_paper_settings(Paper_Settings&) {}
int RASTER_Driver::convert_to_utf8(const char*) { return 0; }
void RASTER_Driver::truncate_utf8(char*, int, int) {}
void RASTER_Driver::fill_job_identity(Job_Identity&) {}
void RASTER_Driver::fill_module_list(Module_List&) {}
void RASTER_Driver::fill_page_settings(Page_Settings&) {}
