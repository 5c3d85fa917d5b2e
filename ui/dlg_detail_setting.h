// "Paper Config": the seven media adjustments of the paper type the Custom Properties dialog shows,
// edited in CurrentPaperValues, with Reset To Defaults from the record DefaultsRecordIndex names.
#pragma once
#include <cstdint>

#include "afxwin.h"

// The values are the working state; the edits, sliders and lists only show them. They reach
// CurrentPaperValues only through OK.
class CDlgDetailSetting : public CDialog {
 public:
  explicit CDlgDetailSetting(CWnd* parent = nullptr);
  ~CDlgDetailSetting() override;

  CString m_feedOffsetText;
  int32_t m_feedOffset;  // 0.01 %, -70 to 70
  CString m_dryingTimeText;
  int32_t m_dryingTime;  // s, 0 to 60
  CString m_paperThicknessText;
  int32_t m_paperThickness;  // 0.1 mm, 1 to 15
  CString m_rollTensionText;
  int32_t m_rollTension;  // roll-tension list index
  CString m_platenGapText;
  int32_t m_platenGap;  // platen-gap list index
  int32_t m_paperSuction;  // 0 "Standard" to 4
  CSliderCtrl m_inkDensitySlider;
  CSliderCtrl m_dryingTimeSlider;
  CSliderCtrl m_feedOffsetSlider;
  CSliderCtrl m_paperSuctionSlider;
  CString m_inkDensityText;
  int32_t m_inkDensity;  // %, -50 to 50

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnResetToDefaults();
  afx_msg void OnEditchangeRollTension();
  afx_msg void OnEditupdateRollTension();
  afx_msg void OnSelchangeRollTension();
  afx_msg void OnOutofmemoryInkDensity(NMHDR* header, LRESULT* result);
  afx_msg void OnOutofmemoryDryingTime(NMHDR* header, LRESULT* result);
  afx_msg void OnOutofmemoryFeedOffset(NMHDR* header, LRESULT* result);
  afx_msg void OnOutofmemoryVacuum(NMHDR* header, LRESULT* result);
  afx_msg void OnReleasedcaptureInkDensity(NMHDR* header, LRESULT* result);
  afx_msg void OnReleasedcaptureDryingTime(NMHDR* header, LRESULT* result);
  afx_msg void OnReleasedcaptureFeedOffset(NMHDR* header, LRESULT* result);
  afx_msg void OnReleasedcaptureVacuum(NMHDR* header, LRESULT* result);
  afx_msg LRESULT OnHScrollSlider(WPARAM code, LPARAM slider);
  afx_msg void OnUpdateInkDensity();
  afx_msg void OnUpdateDryingTime();
  afx_msg void OnUpdateFeedOffset();
  afx_msg void OnUpdatePaperThickness();
  afx_msg void OnCustomdrawInkDensity(NMHDR* header, LRESULT* result);
  afx_msg void OnCustomdrawDryingTime(NMHDR* header, LRESULT* result);
  afx_msg void OnCustomdrawFeedOffset(NMHDR* header, LRESULT* result);
  afx_msg void OnEditchangePlatenGap();
  afx_msg void OnEditupdatePlatenGap();
  afx_msg void OnSelchangePlatenGap();
  DECLARE_MESSAGE_MAP()

 private:
  struct Edit_Rule;
  enum Edit_Index { ink_density, drying_time, feed_offset, paper_thickness };
  static const Edit_Rule edit_rules[4];

  // Puts the values into the controls, each brought inside what its control can show.
  void ShowValues(bool edit_before_slider);
  void ShowSliderValue(const Edit_Rule& rule, int tick_frequency, bool edit_before_slider);
  void FillList(int id, LPCWSTR names, int32_t& index);
  void UpdateValueFromEdit(const Edit_Rule& rule);
  void FollowSlider(const Edit_Rule& rule, LRESULT* result);
};
