// "KERVO Custom Properties" (dialog 101): the printer's custom configuration items of one plotter
// definition, edited in the dialog and written back on OK, with the per-paper advanced definitions.
#pragma once
#include <array>
#include <cstdint>

#include "afxwin.h"
#include "color_combo.h"
#include "mx_plotter_def.h"

// Holds the state of a modal dialog that edits one MX_Plotter_Definition, handed over as a smart
// pointer at construction. Colour rows, list choices and flags sit in public members beside the
// references to the configuration items, and two enums give the positions in the fixed arrays.
// Message handlers react to the controls, while the private helpers take a row, a list id or a
// text id, so one routine can serve several controls. Two paper kinds are kept side by side, and
// current_paper() picks one by m_cartridgeOption.
class CDlgCustomSettings : public CDialog {
 public:
  CDlgCustomSettings(MX_Smart_Pointer<MX_Plotter_Definition> definition, CWnd* parent);
  ~CDlgCustomSettings() override;

  BOOL Create(LPCWSTR class_name, LPCWSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              CCreateContext* context = nullptr) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  INT_PTR DoModal() override;

  // Colour rows in the order of their lists.
  enum Row { original_1, original_2, original_3, converted_1, converted_2, converted_3, row_count };
  // Indexed by Row, so both must change together. The ids have a gap, since 1005 belongs to
  // m_drawToBlack: original_2 is row 1 but control 1006, and an id cannot be computed from its
  // row.
  static constexpr int row_list_ids[row_count] = {1004, 1006, 1007, 1008, 1009, 1010};

  // Item references besides the colour rows' own, in the order the dialog keeps them. The
  // per-resolution ones hold the item of the dialog's resolution; the two paper kinds those of its
  // colour mode.
  enum Item {
    // These values are positions in m_items. A new entry goes before item_count, which has to stay
    // last because it sizes that array.
    item_change_color, item_draw_to_black, item_convert_1, item_convert_2, item_convert_3,
    item_device_id, item_gamma, item_paper_kind, item_paper_kind_second, item_bidirectional,
    item_color_correct, item_feed_offset, item_ink_density, item_paper_thick, item_suction,
    item_cartridge, item_color4, item_drying_time, item_platen_gap, item_roll_tension,
    item_count
  };

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnApplyColorConversion();
  afx_msg void OnConvertAllToBlack();
  afx_msg void OnApplySubstitution1();
  afx_msg void OnApplySubstitution2();
  afx_msg void OnApplySubstitution3();
  afx_msg void OnCloseupOriginalColor1();
  afx_msg void OnCloseupOriginalColor2();
  afx_msg void OnCloseupOriginalColor3();
  afx_msg void OnCloseupConvertedColor1();
  afx_msg void OnCloseupConvertedColor2();
  afx_msg void OnCloseupConvertedColor3();
  afx_msg void OnEditchangeColorCorrect();
  afx_msg void OnEditupdateColorCorrect();
  afx_msg void OnSelchangeColorCorrect();
  afx_msg void OnEditchangeGamma();
  afx_msg void OnEditupdateGamma();
  afx_msg void OnSelchangeGamma();
  afx_msg void OnEditchangePaperType();
  afx_msg void OnEditupdatePaperType();
  afx_msg void OnSelchangePaperType();
  afx_msg void OnPaperConfig();
  afx_msg void OnExport();
  afx_msg void OnImport();
  afx_msg void OnBidirectional();
  DECLARE_MESSAGE_MAP()

 public:
  Color_Library m_colorLibrary;
  int32_t m_changeColor = 0;   // 1001
  int32_t m_drawToBlack = 0;   // 1005
  std::array<int32_t, 3> m_applyRow{};  // 1021, 1022, 1023
  std::array<Color_Row, row_count> m_rows;
  int32_t m_colorMode = 1;  // 1 colour, 0 monochrome
  CString m_colorCorrectText;
  int32_t m_colorCorrectIndex = 0;
  CString m_gammaText;
  int32_t m_gammaIndex = 0;
  CString m_paperTypeText;
  int32_t m_paperKind = 0;
  int32_t m_paperKindSecond = 0;
  int32_t m_bidirectional = 0;
  int32_t m_cartridgeOption = 0;
  int32_t m_color4Mode = 0;
  int32_t m_deviceId = 0;
  int32_t m_resolutionFlag = 0;  // 0 at exactly 360 dpi
  int32_t m_printModeRow = 0;
  int32_t m_colorCorrectEnabled = 0;
  float m_resolution = 0.0f;
  MX_Smart_Pointer<MX_Plotter_Definition> m_definition;
  std::array<MX_Smart_Pointer<MX_Custom_Config_Item>, item_count> m_items;

 private:
  // Any nonzero cartridge option selects the second kind: with m_paperKind 4 and m_paperKindSecond
  // 2, option 0 gives 4 and option 1 gives 2. The other kind stays stored, so switching the option
  // back loses nothing.
  int32_t current_paper() const { return m_cartridgeOption ? m_paperKindSecond : m_paperKind; }
  void apply_substitution(int row);
  void enable_row(int row, BOOL enable);
  void enable_color_rows(BOOL enable_boxes);
  void close_up(Row row);
  void insert_string(int list, int index, LPCWSTR text);
  void fill_gamma_list();
  void fill_color_correction_list();
  void show_bidirectional();
  // Without a type the box has a single OK button and the error icon; a caller that needs an
  // answer has to pass its own buttons.
  int message(UINT text_id, UINT type = MB_OK | MB_ICONHAND, LPCWSTR detail = nullptr);
  void report_unsaved_working_copy(UINT text_id);
  void report_path_too_long();
};
