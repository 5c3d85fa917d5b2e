// What the device tests share: the host's plotter definition as the platform hands it to the device,
// custom items, and a look at the driver's exceptions.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "kervo_plotcfg.h"
#include "mfcdll1.h"
#include "mxhost.h"
#include "raster.h"
#include "rasterdrcld.h"
#include "rasterpldef.h"
#include "test_support.h"
#include "written_texts.h"

namespace kervo::test {

inline fs::path sample_config(int device) {
  return fs::path(KERVO_SOURCE_DIR) / "samples" / "config" / ("KERVO_Durnv_Device_" + std::to_string(device) + ".pcfg");
}

// Entries of the capabilities file's resolution, colour and memory list, one for each colour system.
inline int entry_of(MX_Color_System system) {
  switch (system) {
    case MX_Palette_Color_System: return 2;
    case MX_True_Color_System: return 0;
    default: return 4;
  }
}

// The host's definition of a plot: the driver's definition filled from its capabilities file, the
// saved configuration read over it, and the given resolution, colour and memory entry selected.
inline MX_Smart_Pointer<MX_Plotter_Definition> host_definition(MX_Smart_Pointer<MX_Error_Handler> handler,
                                                               const fs::path& config_file, int entry) {
  MX_Smart_Pointer<MX_Plotter_Definition> definition(new MX_RASTER_Plotter_Definition(handler));
  RASTER_DRC_Caps_Loader loader(handler);
  EXPECT_TRUE(loader.Load(definition, MX_Caps_Loader::Load_Capabilities_And_Defaults));
  auto config = definition->get_plotter_configuration();
  kervo::plotcfg::read_configuration(config_file.string(), *config);
  config->get_res_color_mem_configuration()->set_entry_index(entry);
  return definition;
}

using Item_Value = std::variant<bool, int32_t>;
struct Item {
  const char16_t* name;
  Item_Value value;
};

// Replaces the custom configuration items of a definition's configuration.
inline void set_items(MX_Plotter_Definition& definition, const std::vector<Item>& items) {
  MX_Custom_Configurations custom;
  for (const Item& item : items) {
    if (std::holds_alternative<bool>(item.value))
      custom.add(item.name, MX_Std_Boolean_Custom_Data(std::get<bool>(item.value)));
    else
      custom.add(item.name, MX_Std_Long_Custom_Data(std::get<int32_t>(item.value)));
  }
  definition.get_plotter_configuration()->set_custom_configuration(&custom);
}

inline std::u16string text_of(const char16_t* text) { return text ? text : u"(null)"; }

// The driver's exception form.
inline void expect_driver_error(const MX_Exception& e, int code, const std::u16string& where,
                                const std::u16string& detail, const std::u16string& revision = written_revision_raster) {
  EXPECT_EQ(e.m_module, get_resource_handle());
  EXPECT_EQ(e.m_code, code);
  EXPECT_EQ(e.m_context_count, 0);
  EXPECT_EQ(text_of(e.m_where), where);
  EXPECT_EQ(e.m_value, 0);
  EXPECT_EQ(text_of(e.m_detail), detail);
  EXPECT_EQ(text_of(e.m_revision), revision);
}

// Runs `call`, which must throw the exception class E; answers it.
template <class E, class Call>
E thrown_by(Call&& call) {
  try {
    call();
  } catch (const E& e) {
    return e;
  } catch (const MX_Exception& e) {
    ADD_FAILURE() << "other exception: " << kervo::plotcfg::describe(e);
  }
  ADD_FAILURE() << "no exception";
  return E(nullptr, 0, nullptr, 0, nullptr, nullptr);
}

// Every device test starts with the host language the driver reads its capabilities file by and
// ends with the platform's switches off.
class Device_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    kervo::mxhost::set_language(u16(KERVO_TEST_LANGUAGE_FOLDER));
    MX_Palette::default_palette();  // made once for the process, before any test counts memory
  }
  void TearDown() override {
    kervo::plotcfg::clear_faults();
    kervo::plotcfg::clear_output_faults();
    kervo::morva::fail_object_allocation(-1);
  }
  MX_Smart_Pointer<MX_Error_Handler> handler{new MX_Error_Handler};
};

}  // namespace kervo::test
