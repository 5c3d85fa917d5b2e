#include "dlg_custom_settings.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "advanced_definitions.h"
#include "custom_items.h"
#include "definition_file.h"
#include "definition_parts.h"
#include "deliverable.h"
#include "dlg_detail_setting.h"
#include "kervo_series.h"
#include "mx_exception.h"
#include "mxhost.h"
#include "own_resources.h"
#include "ui_strings.h"

namespace {

constexpr UINT template_id = 101;
constexpr int apply_box_ids[3] = {1021, 1022, 1023};
// The two lists of each substitution row: Original Screen Color, Print Converted Color.
constexpr CDlgCustomSettings::Row row_lists[3][2] = {
    {CDlgCustomSettings::original_1, CDlgCustomSettings::converted_1},
    {CDlgCustomSettings::original_2, CDlgCustomSettings::converted_2},
    {CDlgCustomSettings::original_3, CDlgCustomSettings::converted_3}};
constexpr custom_item::Id row_items[CDlgCustomSettings::row_count] = {
    custom_item::compare_1, custom_item::compare_2, custom_item::compare_3,
    custom_item::swap_1,    custom_item::swap_2,    custom_item::swap_3};

// Column 9 of the first 24 colour rows of the print-mode table: 2 where the colour correction chosen
// in the dialog takes effect.
constexpr int32_t print_mode_correction_source[24] = {2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 2, 2,
                                                      1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2};

constexpr char16_t definition_file_pattern[] = u"*.px_";
constexpr char16_t definition_file_extension[] = u"px_";
constexpr char16_t file_dialog_folder[] = u"c:\\";
constexpr char16_t help_topic[] = u"html/menu02";

// The value of an item as the dialog reads it: a long, or a boolean as 0 or 1.
int32_t value_of(const MX_Custom_Config_Item& item) {
  const MX_Custom_Data* data = item.get_data();
  if (!data) return 0;
  if (data->get_type() == MX_Custom_Data::Boolean_Data)
    return static_cast<const MX_Std_Boolean_Custom_Data*>(data)->get_value() ? 1 : 0;
  return static_cast<const MX_Std_Long_Custom_Data*>(data)->get_value();
}

// Null when memory runs out, whichever way the platform's allocator says so.
template <class Data>
std::unique_ptr<Data> new_data() {
  try {
    return std::unique_ptr<Data>(new Data);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Out of memory, for the new data or for the item's own copy of it: the row is skipped, and the
// item keeps its value.
template <class Data, class Value>
void write_item(const MX_Smart_Pointer<MX_Custom_Config_Item>& item, Value value) {
  if (!item) return;
  auto data = new_data<Data>();
  if (!data) return;
  data->set_value(value);
  try {
    item->set_data(data.get());
  } catch (const std::bad_alloc&) {
  } catch (const MX_Exception&) {
  }
}

void write_long(const MX_Smart_Pointer<MX_Custom_Config_Item>& item, int32_t value) {
  write_item<MX_Std_Long_Custom_Data>(item, value);
}

void write_boolean(const MX_Smart_Pointer<MX_Custom_Config_Item>& item, int32_t value) {
  write_item<MX_Std_Boolean_Custom_Data>(item, value != 0);
}

int32_t in_range(custom_item::Id id, int32_t value) {
  return std::clamp(value, custom_item::table[id].min, custom_item::table[id].max);
}

// The entry of a list an index stands for: one outside the list is the first entry, which is also
// what the driver prints for it.
int32_t list_entry(custom_item::Id id, int32_t index) {
  const custom_item::Row& list = custom_item::table[id];
  return index >= list.min && index <= list.max ? index : 0;
}

// A paper's values as the items take them. The advanced-definitions text is read leniently, so an
// imported file can carry anything; Paper Config shows the same values, and list 1012 the same gamma.
// A suction outside its range is kept: the driver sends no suction level for it, and an untouched
// OK must not make one up. The _360 and _720 items of a pair have one range.
void keep_in_range(int32_t& gamma, int32_t& bidirectional, Paper_Adjustments& values) {
  using namespace custom_item;
  gamma = list_entry(gamma_360, gamma);
  bidirectional = in_range(both_side_360, bidirectional);
  values.roll_tension = list_entry(roll_tension_360, values.roll_tension);
  values.feed_offset = in_range(feed_offset_360, values.feed_offset);
  values.ink_density = in_range(ink_density_360, values.ink_density);
  values.drying_time = in_range(drying_time_360, values.drying_time);
  values.paper_thickness = in_range(paper_thick_360, values.paper_thickness);
  values.platen_gap = list_entry(platen_gap_360, values.platen_gap);
}

bool at_360(float resolution) { return resolution == 360.0f; }
bool at_720(float resolution) { return resolution == 720.0f; }

// The per-resolution item of the dialog's resolution: _360 at exactly 360 dpi, _720 otherwise.
custom_item::Id at_resolution(custom_item::Id id_360, float resolution) {
  return static_cast<custom_item::Id>(id_360 + (at_360(resolution) ? 0 : 1));
}

// The resolution whose slots hold a paper's values: 360 at exactly 360 dpi, 720 for every other,
// so that a resolution of neither keeps to its items' class.
float slot_resolution(float resolution) { return at_360(resolution) ? 360.0f : 720.0f; }

std::u16string help_file() { return std::u16string(u"drv_kervo_Durnv_") + kervo_deliverable_language + u".chm"; }

// The record of DefaultPaperValues for a paper; -1 when it lies outside the 80 records.
int defaults_record(int32_t color_mode, float resolution, int32_t cartridge_option, int32_t paper_kind,
                           int32_t second_paper_kind) {
  int64_t block = color_mode ? 0 : 2 * default_records_per_block;
  if (at_720(resolution)) block += default_records_per_block;
  const int64_t entry = cartridge_option ? int64_t{second_paper_kind} + (color_mode ? color_paper_count : mono_paper_count)
                                         : int64_t{paper_kind};
  const int64_t record = block + entry;
  return entry >= 0 && entry < default_records_per_block ? static_cast<int>(record) : -1;
}

}  // namespace

// ---- construction

CDlgCustomSettings::CDlgCustomSettings(MX_Smart_Pointer<MX_Plotter_Definition> definition, CWnd* parent)
    : CDialog(template_id, parent), m_definition(definition) {
  const CString white(own_string(first_color_name_id));
  for (Color_Row& row : m_rows) row.label = white;
}

CDlgCustomSettings::~CDlgCustomSettings() {
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) it->reset();
  for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it) it->item.reset();
  m_definition.reset();
}

BOOL CDlgCustomSettings::Create(LPCWSTR, LPCWSTR, DWORD, const RECT&, CWnd* parent, UINT, CCreateContext*) {
  return CDialog::Create(template_id, parent);
}

BOOL CDlgCustomSettings::PreCreateWindow(CREATESTRUCTW& cs) { return CWnd::PreCreateWindow(cs); }

INT_PTR CDlgCustomSettings::DoModal() { return CDialog::DoModal(); }

// clang-format off
BEGIN_MESSAGE_MAP(CDlgCustomSettings, CDialog)
  ON_BN_CLICKED(1003, &CDlgCustomSettings::OnHelpButton)
  ON_WM_HELPINFO()
  ON_BN_CLICKED(1001, &CDlgCustomSettings::OnApplyColorConversion)
  ON_BN_CLICKED(1005, &CDlgCustomSettings::OnConvertAllToBlack)
  ON_BN_CLICKED(1021, &CDlgCustomSettings::OnApplySubstitution1)
  ON_BN_CLICKED(1022, &CDlgCustomSettings::OnApplySubstitution2)
  ON_BN_CLICKED(1023, &CDlgCustomSettings::OnApplySubstitution3)
  ON_CBN_CLOSEUP(1004, &CDlgCustomSettings::OnCloseupOriginalColor1)
  ON_CBN_CLOSEUP(1006, &CDlgCustomSettings::OnCloseupOriginalColor2)
  ON_CBN_CLOSEUP(1007, &CDlgCustomSettings::OnCloseupOriginalColor3)
  ON_CBN_CLOSEUP(1008, &CDlgCustomSettings::OnCloseupConvertedColor1)
  ON_CBN_CLOSEUP(1009, &CDlgCustomSettings::OnCloseupConvertedColor2)
  ON_CBN_CLOSEUP(1010, &CDlgCustomSettings::OnCloseupConvertedColor3)
  ON_CBN_EDITCHANGE(1011, &CDlgCustomSettings::OnEditchangeColorCorrect)
  ON_CBN_EDITUPDATE(1011, &CDlgCustomSettings::OnEditupdateColorCorrect)
  ON_CBN_SELCHANGE(1011, &CDlgCustomSettings::OnSelchangeColorCorrect)
  ON_CBN_EDITCHANGE(1012, &CDlgCustomSettings::OnEditchangeGamma)
  ON_CBN_EDITUPDATE(1012, &CDlgCustomSettings::OnEditupdateGamma)
  ON_CBN_SELCHANGE(1012, &CDlgCustomSettings::OnSelchangeGamma)
  ON_CBN_EDITCHANGE(1002, &CDlgCustomSettings::OnEditchangePaperType)
  ON_CBN_EDITUPDATE(1002, &CDlgCustomSettings::OnEditupdatePaperType)
  ON_CBN_SELCHANGE(1002, &CDlgCustomSettings::OnSelchangePaperType)
  ON_BN_CLICKED(1032, &CDlgCustomSettings::OnPaperConfig)
  ON_BN_CLICKED(1034, &CDlgCustomSettings::OnExport)
  ON_BN_CLICKED(1033, &CDlgCustomSettings::OnImport)
  ON_BN_CLICKED(1028, &CDlgCustomSettings::OnBidirectional)
END_MESSAGE_MAP()
// clang-format on

void CDlgCustomSettings::DoDataExchange(CDataExchange* dx) {
  DDX_Check(dx, 1001, m_changeColor);
  DDX_Check(dx, 1005, m_drawToBlack);
  for (int i = 0; i < 3; ++i) DDX_Check(dx, apply_box_ids[i], m_applyRow[i]);
  for (int r = 0; r < row_count; ++r) {
    DDX_Control(dx, row_list_ids[r], m_rows[r].list);
    DDX_CBString(dx, row_list_ids[r], m_rows[r].label);
  }
  DDX_CBString(dx, 1011, m_colorCorrectText);
  DDX_CBString(dx, 1012, m_gammaText);
  DDX_CBString(dx, 1002, m_paperTypeText);
  for (Color_Row& row : m_rows)
    if (ColorListEntry(row.color_value) < 0 && ColorToPaletteIndex(row.color_value) != 0)
      row.list.m_customColor = row.color_value;
}

// ---- opening

BOOL CDlgCustomSettings::OnInitDialog() {
  const auto capabilities = capabilities_of(m_definition.get());
  const auto configuration = configuration_of(m_definition.get());
  const auto rcm = configuration ? configuration->get_res_color_mem_configuration()
                                 : MX_Smart_Pointer<MX_ResColorMem_Configuration>();
  const auto items = configuration ? configuration->get_custom_configuration()
                                   : MX_Smart_Pointer<MX_Custom_Configurations>();
  const auto item_capabilities = capabilities ? capabilities->get_custom_capabilities()
                                              : MX_Smart_Pointer<MX_Custom_Capabilities>();
  if (!rcm || !items || !item_capabilities) {
    // Nothing to show: leave before the working copy or anything else is touched.
    CDialog::OnInitDialog();
    EndDialog(IDCANCEL);
    return TRUE;
  }

  SetWorkingPaths();
  LoadWorkingCopy([this] { message(ui_string::definition_file_invalid); });
  CDialog::OnInitDialog();
  BuildDisplayPalette();

  const MX_Color_Depth& depth = rcm->get_color_depth();
  m_colorMode = depth.get_depth_code() == 4 || depth.get_depth_code() == 256 ? 1 : 0;
  m_resolution = depth.get_resolution().x;

  // Configuration rule: the value when the item is there, else the member keeps its value.
  auto configured = [&](custom_item::Id id, MX_Smart_Pointer<MX_Custom_Config_Item>& reference, int32_t& value) {
    reference = items->find(custom_item::name(id));
    if (reference) value = value_of(*reference);
  };
  // Capability rule: the value only when the printer offers the item and the configuration holds it.
  auto offered = [&](custom_item::Id id, MX_Smart_Pointer<MX_Custom_Config_Item>& reference, int32_t& value,
                     int32_t default_value = 0) {
    reference = items->find(custom_item::name(id));
    value = reference && item_capabilities->find(custom_item::name(id)) ? value_of(*reference) : default_value;
  };

  for (int r = 0; r < row_count; ++r) {
    Color_Row& row = m_rows[r];
    row.other_colors_position = 0;
    row.label = own_string(first_color_name_id).c_str();
    row.last_chosen = -1;
    row.list.m_customColor = -1;
    configured(row_items[r], row.item, row.color_value);
    if (!row.item) continue;
    if (r < converted_1)
      FillOriginalColorList(row.list, row.color_value, row.label);
    else
      FillConvertedColorList(row.list, row.color_value, row.label);
    row.other_colors_position = other_colors_position;
  }

  configured(custom_item::change_color, m_items[item_change_color], m_changeColor);
  configured(custom_item::draw_to_black, m_items[item_draw_to_black], m_drawToBlack);
  configured(custom_item::convert_1, m_items[item_convert_1], m_applyRow[0]);
  configured(custom_item::convert_2, m_items[item_convert_2], m_applyRow[1]);
  configured(custom_item::convert_3, m_items[item_convert_3], m_applyRow[2]);
  for (int i = 0; i < 3; ++i) CheckDlgButton(apply_box_ids[i], m_applyRow[i] ? BST_CHECKED : BST_UNCHECKED);
  if (!m_changeColor) {
    enable_color_rows(FALSE);
    GetDlgItem(1005)->EnableWindow(FALSE);
  } else if (m_drawToBlack) {
    GetDlgItem(1005)->EnableWindow(TRUE);
    enable_color_rows(FALSE);
  } else {
    GetDlgItem(1005)->EnableWindow(TRUE);
    enable_color_rows(TRUE);
  }

  offered(custom_item::device_id, m_items[item_device_id], m_deviceId);
  offered(custom_item::cartridge_option, m_items[item_cartridge], m_cartridgeOption);
  offered(custom_item::color4_mode, m_items[item_color4], m_color4Mode);
  offered(m_colorMode ? custom_item::paper_kind_mk_color : custom_item::paper_kind_mk_mono, m_items[item_paper_kind],
          m_paperKind);
  offered(m_colorMode ? custom_item::paper_kind_pk_color : custom_item::paper_kind_pk_mono,
          m_items[item_paper_kind_second], m_paperKindSecond);

  // Paper Type list: one of the four lists of names, each ended by an empty name.
  SendDlgItemMessage(1002, CB_RESETCONTENT);
  const std::span<const char16_t* const> names = own_text_table(u"PaperTypeNames");
  const int wanted = (m_cartridgeOption ? 2 : 0) + (m_colorMode ? 0 : 1);
  int list = 0, index = 0;
  for (const char16_t* name : names) {
    if (!name || !*name) {
      if (++list > wanted) break;
      continue;
    }
    if (list == wanted) insert_string(1002, index++, name);
  }
  SendDlgItemMessage(1002, CB_SETCURSEL, static_cast<WPARAM>(current_paper()));

  m_resolutionFlag = at_360(m_resolution) ? 0 : 1;
  const int64_t row = m_resolutionFlag + 2 * int64_t{current_paper()};
  m_printModeRow = row >= INT32_MIN && row <= INT32_MAX ? static_cast<int32_t>(row) : -1;

  offered(custom_item::color_correct_mode, m_items[item_color_correct], m_colorCorrectIndex);
  fill_color_correction_list();

  const std::span<const char16_t* const> quality = own_text_table(u"QualityTexts");
  const size_t quality_text = at_360(m_resolution) ? 1 : 0;  // "Fast" at 360 dpi, else "High"
  if (quality.size() > quality_text) SetDlgItemText(1031, quality[quality_text]);

  offered(at_resolution(custom_item::gamma_360, m_resolution), m_items[item_gamma], m_gammaIndex);
  fill_gamma_list();
  offered(at_resolution(custom_item::both_side_360, m_resolution), m_items[item_bidirectional], m_bidirectional);
  show_bidirectional();

  Paper_Adjustments& values = CurrentPaperValues;
  offered(at_resolution(custom_item::roll_tension_360, m_resolution), m_items[item_roll_tension], values.roll_tension);
  offered(at_resolution(custom_item::feed_offset_360, m_resolution), m_items[item_feed_offset], values.feed_offset);
  offered(at_resolution(custom_item::ink_density_360, m_resolution), m_items[item_ink_density], values.ink_density);
  offered(at_resolution(custom_item::drying_time_360, m_resolution), m_items[item_drying_time], values.drying_time);
  offered(at_resolution(custom_item::paper_thick_360, m_resolution), m_items[item_paper_thick],
          values.paper_thickness, 1);
  offered(at_resolution(custom_item::vacuum_360, m_resolution), m_items[item_suction], values.suction);
  offered(at_resolution(custom_item::platen_gap_360, m_resolution), m_items[item_platen_gap], values.platen_gap);

  DefaultsRecordIndex = defaults_record(m_colorMode, m_resolution, m_cartridgeOption, m_paperKind, m_paperKindSecond);
  UpdateData(FALSE);
  return TRUE;
}

void CDlgCustomSettings::insert_string(int list, int index, LPCWSTR text) {
  SendDlgItemMessage(list, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
}

void CDlgCustomSettings::fill_gamma_list() {
  SendDlgItemMessage(1012, CB_RESETCONTENT);
  int index = 0;
  for (const char16_t* name : own_text_table(u"NameCodeList_Gamma")) insert_string(1012, index++, name);
  SendDlgItemMessage(1012, CB_SETCURSEL, static_cast<WPARAM>(list_entry(custom_item::gamma_360, m_gammaIndex)));
}

// Enabled in colour mode with the second cartridge, or where the print-mode row lets the chosen colour
// correction take effect; a row outside the table enables nothing.
void CDlgCustomSettings::fill_color_correction_list() {
  m_colorCorrectEnabled = 0;
  if (m_colorMode) {
    const bool row_known = m_printModeRow >= 0 && m_printModeRow < static_cast<int32_t>(std::size(print_mode_correction_source));
    m_colorCorrectEnabled = m_cartridgeOption || (row_known && print_mode_correction_source[m_printModeRow] == 2) ? 1 : 0;
  }
  SendDlgItemMessage(1011, CB_RESETCONTENT);
  if (m_colorCorrectEnabled) {
    int index = 0;
    for (const char16_t* name : own_text_table(u"NameCodeList_ColorCorrection")) insert_string(1011, index++, name);
    SendDlgItemMessage(1011, CB_SETCURSEL, static_cast<WPARAM>(m_colorCorrectIndex));
  }
  GetDlgItem(1011)->EnableWindow(m_colorCorrectEnabled ? TRUE : FALSE);
}

// Check box 1028 shows 0 and 1; any other value leaves it as it is.
void CDlgCustomSettings::show_bidirectional() {
  if (m_bidirectional == 0) CheckDlgButton(1028, BST_UNCHECKED);
  if (m_bidirectional == 1) CheckDlgButton(1028, BST_CHECKED);
}

// ---- colour conversion

void CDlgCustomSettings::enable_row(int row, BOOL enable) {
  for (Row list : row_lists[row]) GetDlgItem(row_list_ids[list])->EnableWindow(enable);
}

// Rows by their apply flags (enable_boxes TRUE), or every row's box and lists off.
void CDlgCustomSettings::enable_color_rows(BOOL enable_boxes) {
  for (int row = 0; row < 3; ++row) {
    GetDlgItem(apply_box_ids[row])->EnableWindow(enable_boxes);
    enable_row(row, enable_boxes && m_applyRow[row] != 0);
  }
}

void CDlgCustomSettings::OnApplyColorConversion() {
  if (m_changeColor) {
    m_changeColor = 0;
    CheckDlgButton(1001, BST_UNCHECKED);
    enable_color_rows(FALSE);
    GetDlgItem(1005)->EnableWindow(FALSE);
  } else {
    m_changeColor = 1;
    CheckDlgButton(1001, BST_CHECKED);
    GetDlgItem(1005)->EnableWindow(TRUE);
    enable_color_rows(m_drawToBlack ? FALSE : TRUE);
  }
}

void CDlgCustomSettings::OnConvertAllToBlack() {
  m_drawToBlack = m_drawToBlack ? 0 : 1;
  CheckDlgButton(1005, m_drawToBlack ? BST_CHECKED : BST_UNCHECKED);
  enable_color_rows(m_drawToBlack ? FALSE : TRUE);
}

void CDlgCustomSettings::apply_substitution(int row) {
  m_applyRow[row] = m_applyRow[row] == 0 ? 1 : 0;
  SendDlgItemMessage(apply_box_ids[row], BM_SETCHECK, static_cast<WPARAM>(m_applyRow[row]));
  enable_row(row, m_applyRow[row] ? TRUE : FALSE);
}

void CDlgCustomSettings::OnApplySubstitution1() { apply_substitution(0); }
void CDlgCustomSettings::OnApplySubstitution2() { apply_substitution(1); }
void CDlgCustomSettings::OnApplySubstitution3() { apply_substitution(2); }

void CDlgCustomSettings::close_up(Row row) { CloseUpColorList(*this, m_definition.get(), m_rows[row], m_colorLibrary); }
void CDlgCustomSettings::OnCloseupOriginalColor1() { close_up(original_1); }
void CDlgCustomSettings::OnCloseupOriginalColor2() { close_up(original_2); }
void CDlgCustomSettings::OnCloseupOriginalColor3() { close_up(original_3); }
void CDlgCustomSettings::OnCloseupConvertedColor1() { close_up(converted_1); }
void CDlgCustomSettings::OnCloseupConvertedColor2() { close_up(converted_2); }
void CDlgCustomSettings::OnCloseupConvertedColor3() { close_up(converted_3); }

// ---- lists, Bidirectional Printing, Paper Config, help

void CDlgCustomSettings::OnBidirectional() {
  m_bidirectional = SendDlgItemMessage(1028, BM_GETCHECK) != 0 ? 1 : 0;
  UpdateData(TRUE);
  SettingsCommitted = 0;
}

void CDlgCustomSettings::OnEditchangeColorCorrect() { UpdateData(TRUE); }
void CDlgCustomSettings::OnEditupdateColorCorrect() { UpdateData(TRUE); }

void CDlgCustomSettings::OnEditchangeGamma() {
  UpdateData(TRUE);
  SettingsCommitted = 0;
}
void CDlgCustomSettings::OnEditupdateGamma() { OnEditchangeGamma(); }

void CDlgCustomSettings::OnEditchangePaperType() {
  UpdateData(TRUE);
  SettingsCommitted = 0;
}
void CDlgCustomSettings::OnEditupdatePaperType() { OnEditchangePaperType(); }

// No selection (CB_ERR) is no index: the state stays as it is.
void CDlgCustomSettings::OnSelchangeColorCorrect() {
  const int selection = static_cast<int>(SendDlgItemMessage(1011, CB_GETCURSEL));
  if (selection != CB_ERR) m_colorCorrectIndex = selection;
}

void CDlgCustomSettings::OnSelchangeGamma() {
  const int selection = static_cast<int>(SendDlgItemMessage(1012, CB_GETCURSEL));
  if (selection == CB_ERR) return;
  m_gammaIndex = selection;
  SettingsCommitted = 0;
}

void CDlgCustomSettings::OnSelchangePaperType() {
  const int selection = static_cast<int>(SendDlgItemMessage(1002, CB_GETCURSEL));
  if (selection == CB_ERR) return;
  const float resolution = slot_resolution(m_resolution);
  const int32_t old_paper = current_paper();
  if (selection != old_paper)
    StorePaperValues(old_paper, resolution, m_cartridgeOption, m_gammaIndex, m_bidirectional, CurrentPaperValues,
                     m_colorMode);
  (m_cartridgeOption ? m_paperKindSecond : m_paperKind) = selection;
  LoadPaperValues(selection, resolution, m_cartridgeOption, m_colorMode, m_gammaIndex, m_bidirectional);
  fill_gamma_list();
  m_printModeRow = m_resolutionFlag + 2 * selection;
  fill_color_correction_list();
  show_bidirectional();
  SettingsCommitted = 0;
}

void CDlgCustomSettings::OnPaperConfig() {
  DefaultsRecordIndex = defaults_record(m_colorMode, m_resolution, m_cartridgeOption, m_paperKind, m_paperKindSecond);
  CDlgDetailSetting paper_config(this);
  if (paper_config.DoModal() == IDOK) SettingsCommitted = 0;
}

void CDlgCustomSettings::OnHelpButton() { _DoHtmlHelp(m_hWnd, help_file().c_str(), help_topic, 0); }

BOOL CDlgCustomSettings::OnHelpInfo(HELPINFO*) { return TRUE; }

void CDlgCustomSettings::OnCancel() {
  SettingsCommitted = 0;
  CDialog::OnCancel();
}

// ---- commit

void CDlgCustomSettings::OnOK() {
  const auto configuration = configuration_of(m_definition.get());
  if (!UpdateData(TRUE)) return;
  SettingsCommitted = 1;
  // Bidirectional printing is what its box shows: a value it cannot show left the box as it was.
  if (m_bidirectional != 0 && m_bidirectional != 1) m_bidirectional = IsDlgButtonChecked(1028) == BST_CHECKED ? 1 : 0;
  keep_in_range(m_gammaIndex, m_bidirectional, CurrentPaperValues);

  for (Color_Row& row : m_rows) {
    row.list.m_customColor = row.last_chosen;
    // A list without a selection writes nothing: its error value is no colour.
    const int selection = row.list.m_hWnd ? row.list.GetCurSel() : CB_ERR;
    if (selection != CB_ERR) write_long(row.item, static_cast<int32_t>(row.list.GetItemData(selection)));
  }
  write_boolean(m_items[item_change_color], m_changeColor);
  write_boolean(m_items[item_draw_to_black], m_drawToBlack);
  write_boolean(m_items[item_convert_1], m_applyRow[0]);
  write_boolean(m_items[item_convert_2], m_applyRow[1]);
  write_boolean(m_items[item_convert_3], m_applyRow[2]);
  write_long(m_items[item_device_id], m_deviceId);
  write_long(m_items[item_paper_kind], m_paperKind);
  write_long(m_items[item_paper_kind_second], m_paperKindSecond);
  write_long(m_items[item_gamma], m_gammaIndex);
  write_long(m_items[item_color_correct], m_colorCorrectIndex);
  write_long(m_items[item_bidirectional], m_bidirectional);
  write_long(m_items[item_cartridge], m_cartridgeOption);
  write_long(m_items[item_color4], m_color4Mode);
  auto write_media_values = [this] {
    const Paper_Adjustments& values = CurrentPaperValues;
    write_long(m_items[item_roll_tension], values.roll_tension);
    write_long(m_items[item_feed_offset], values.feed_offset);
    write_long(m_items[item_ink_density], values.ink_density);
    write_long(m_items[item_drying_time], values.drying_time);
    write_long(m_items[item_paper_thick], values.paper_thickness);
    write_long(m_items[item_suction], values.suction);
    write_long(m_items[item_platen_gap], values.platen_gap);
  };
  write_media_values();

  const float resolution = slot_resolution(m_resolution);
  const bool has_slot = StorePaperValues(current_paper(), resolution, m_cartridgeOption, m_gammaIndex, m_bidirectional,
                                         CurrentPaperValues, m_colorMode);
  ComposeDefinitionText(Definition_Source::slots);
  const bool saved = WriteWorkingCopy();

  // The other resolution's items take the paper's values at that resolution; a paper without a
  // slot has none to give, and its items of the other resolution keep theirs.
  const auto items = configuration ? configuration->get_custom_configuration()
                                   : MX_Smart_Pointer<MX_Custom_Configurations>();
  if (has_slot && items) {
    const float other = at_360(m_resolution) ? 720.0f : 360.0f;
    LoadPaperValues(current_paper(), other, m_cartridgeOption, m_colorMode, m_gammaIndex, m_bidirectional);
    keep_in_range(m_gammaIndex, m_bidirectional, CurrentPaperValues);
    const bool other_is_360 = at_360(other);
    auto other_item = [&](Item item, custom_item::Id id_360) {
      m_items[item] = items->find(custom_item::name(static_cast<custom_item::Id>(id_360 + (other_is_360 ? 0 : 1))));
    };
    other_item(item_gamma, custom_item::gamma_360);
    other_item(item_bidirectional, custom_item::both_side_360);
    other_item(item_roll_tension, custom_item::roll_tension_360);
    other_item(item_feed_offset, custom_item::feed_offset_360);
    other_item(item_ink_density, custom_item::ink_density_360);
    other_item(item_paper_thick, custom_item::paper_thick_360);
    other_item(item_suction, custom_item::vacuum_360);
    other_item(item_platen_gap, custom_item::platen_gap_360);
    other_item(item_drying_time, custom_item::drying_time_360);
    write_long(m_items[item_gamma], m_gammaIndex);
    write_long(m_items[item_bidirectional], m_bidirectional);
    write_media_values();
  }
  // Every later opening would lose what was chosen: the user learns it now, with the place.
  if (!saved) report_unsaved_working_copy(ui_string::export_failed);
  EndDialog(IDOK);
}

// ---- Export and Import

int CDlgCustomSettings::message(UINT text_id, UINT type, LPCWSTR detail) {
  CString text(own_string(text_id));
  if (detail) {
    CString formatted;
    formatted.Format(text, detail);
    text = formatted;
  }
  const CString caption(own_string(ui_string::error_caption));
  return MessageBox(text, caption, type);
}

// A write of the working copy that failed, by its path; an opening without a working copy keeps
// the definitions in memory, and says where the working copy could not be used.
void CDlgCustomSettings::report_unsaved_working_copy(UINT text_id) {
  if (WorkingDefinitionPath[0] != 0) {
    message(text_id, MB_OK | MB_ICONHAND, WorkingDefinitionPath.data());
    return;
  }
  const std::u16string place = std::u16string(WorkingFolder.data()) + definition_file_name;
  message(ui_string::kept_in_memory, MB_OK | MB_ICONHAND, place.c_str());
}

// A path longer than the file dialog's buffer ends the dialog as a cancel would; the user learns why.
void CDlgCustomSettings::report_path_too_long() {
  if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) message(ui_string::path_too_long);
}

namespace {

CString file_filter() {
  CString filter;
  filter.Format(CString(own_string(ui_string::file_filter)), definition_file_name);
  return filter;
}

}  // namespace

void CDlgCustomSettings::OnExport() {
  if (SettingsCommitted == 0) {
    message(ui_string::export_before_commit);
    return;
  }
  const CString filter = file_filter();
  CFileDialog dialog(FALSE, definition_file_extension, definition_file_name, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                     filter, this, 0, kervo::series::vista_file_dialogs);
  const std::u16string title = own_string(ui_string::export_title);
  dialog.m_ofn.lpstrInitialDir = file_dialog_folder;
  dialog.m_ofn.lpstrTitle = title.c_str();
  if (dialog.DoModal() != IDOK) {
    report_path_too_long();
    return;
  }

  const CString chosen = dialog.GetPathName();
  // The folder part is never longer than the whole path: no folder is too long to split.
  const size_t chosen_length = static_cast<size_t>(lstrlenW(chosen));
  std::array<WCHAR, 3> drive{};
  std::vector<WCHAR> directory(chosen_length + 1);
  if (_wsplitpath_s(chosen, drive.data(), drive.size(), directory.data(), directory.size(), nullptr, 0, nullptr, 0) != 0) {
    message(ui_string::export_failed, MB_OK | MB_ICONHAND, chosen);
    return;
  }
  const std::u16string folder = std::u16string(drive.data()) + directory.data();
  const std::u16string target = folder + definition_file_name;
  if (lstrcmpiW(folder.c_str(), WorkingFolder.data()) == 0 || SameFile(target.c_str(), WorkingDefinitionPath.data())) {
    message(ui_string::export_folder_refused);
    return;
  }
  // The file dialog asked about the name typed, which is the file replaced only when both names
  // reach one file; anything else at the working copy's name (another spelling of it, a link, a
  // file that cannot be read) is asked about here.
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES && !SameFile(chosen, target.c_str())) {
    CString question;
    question.Format(CString(own_string(ui_string::replace_prompt)), target.c_str());
    if (MessageBox(question, title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  }
  switch (CopyDefinitionFile(WorkingDefinitionPath.data(), target.c_str())) {
    case Copy_Result::copied: break;
    case Copy_Result::not_read:
      if (WorkingDefinitionPath[0] != 0)
        message(ui_string::working_copy_unreadable, MB_OK | MB_ICONHAND, WorkingDefinitionPath.data());
      else
        report_unsaved_working_copy(ui_string::export_failed);
      break;
    case Copy_Result::not_written: message(ui_string::export_failed, MB_OK | MB_ICONHAND, target.c_str()); break;
  }
}

void CDlgCustomSettings::OnImport() {
  const CString filter = file_filter();
  CFileDialog dialog(TRUE, definition_file_extension, definition_file_pattern, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                     filter, this, 0, kervo::series::vista_file_dialogs);
  const std::u16string title = own_string(ui_string::import_title);
  dialog.m_ofn.lpstrInitialDir = file_dialog_folder;
  dialog.m_ofn.lpstrTitle = title.c_str();
  if (dialog.DoModal() != IDOK) {
    report_path_too_long();
    return;
  }

  const CString chosen = dialog.GetPathName();
  if (lstrcmpiW(chosen, WorkingDefinitionPath.data()) == 0 || SameFile(chosen, WorkingDefinitionPath.data())) {
    message(ui_string::import_working_copy);
    return;
  }
  if (lstrcmpiW(dialog.GetFileName(), definition_file_name) != 0) {
    message(ui_string::import_wrong_name);
    return;
  }
  std::vector<char> text(definition_text_size);
  size_t length = 0;
  switch (ReadDefinitionFile(chosen, text, &length)) {
    case File_Read::read: break;
    case File_Read::too_long: message(ui_string::import_invalid); return;
    default: message(ui_string::import_unreadable); return;
  }
  if (!ValidateDefinitionText(TextOf(text))) {
    message(ui_string::import_invalid);
    return;
  }
  // The imported values serve this opening even when the working copy cannot take them.
  if (!WriteDefinitionFile(WorkingDefinitionPath.data(), std::string_view(text.data(), length)))
    report_unsaved_working_copy(ui_string::import_failed);
  FillPaperSlots(TextOf(text));
  LoadPaperValues(current_paper(), slot_resolution(m_resolution), m_cartridgeOption, m_colorMode, m_gammaIndex,
                  m_bidirectional);
  SendDlgItemMessage(1012, CB_SETCURSEL, static_cast<WPARAM>(list_entry(custom_item::gamma_360, m_gammaIndex)));
  show_bidirectional();
}
