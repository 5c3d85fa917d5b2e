/*
 * Runs the dialog on template 133, which edits the seven advanced values of one paper.
 * OnInitDialog copies CurrentPaperValues into members, ShowValues brings them into range and fills
 * the controls, and OnOK copies the members back, so the caller has to fill CurrentPaperValues
 * before opening the dialog. In between, edits and sliders update each other: UpdateValueFromEdit
 * carries typed text to the value and slider, and FollowSlider carries a slider position to the
 * value and edit. Both work from the shared edit_rules table. The reset button loads the record at
 * DefaultsRecordIndex into the same members.
 */
#include "dlg_detail_setting.h"

#include <algorithm>
#include <string_view>

#include "advanced_definitions.h"
#include "own_resources.h"

namespace {
constexpr UINT paper_config_template = 133;

// Controls of template 133.
constexpr int reset_button = 1031;
constexpr int roll_tension_list = 1032;
constexpr int paper_thickness_edit = 1033;
constexpr int ink_density_slider = 1034;
constexpr int feed_offset_edit = 1035;
constexpr int ink_density_edit = 1036;
constexpr int feed_offset_slider = 1039;
constexpr int paper_suction_slider = 1040;
constexpr int platen_gap_list = 1041;
constexpr int drying_time_slider = 1043;
constexpr int drying_time_edit = 1044;

constexpr int32_t suction_low = 0, suction_high = 4;

// Only the ten ASCII digits pass, because read_number subtracts u'0' from each character.
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The number of an optional sign and decimal digits; far past any bound it stops growing.
int32_t read_number(std::u16string_view text) {
  // The caller must already have checked that only digits follow the sign. An empty text or a lone
  // sign gives 0; "-70" loses its sign, builds 7 and then 70, and returns -70.
  bool negative = !text.empty() && text[0] == u'-';
  if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) text.remove_prefix(1);
  int64_t value = 0;
  // The cap is applied at each step, so the product before it is at most 10,000,000,009, which
  // fits 64 bits, and the final value fits 32.
  for (char16_t c : text) value = std::min<int64_t>(value * 10 + (c - u'0'), 1'000'000'000);
  return static_cast<int32_t>(negative ? -value : value);
}

// Writes no plus sign, so a typed "+5" turns into "5" once the slider rewrites the edit.
CString decimal(int32_t value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}
}  // namespace

// An edit with its value: what it accepts, where it clamps, the slider that follows it.
struct CDlgDetailSetting::Edit_Rule {
  int edit;
  // Pointers to members let one static table serve every instance; this->* picks the dialog's own
  // field.
  CString CDlgDetailSetting::*text;
  int32_t CDlgDetailSetting::*value;
  bool signed_value;  // a leading "+" or "-" is accepted
  // Both bounds are allowed values.
  int32_t low, high;
  CSliderCtrl CDlgDetailSetting::*slider;  // null: none
  bool caret_to_end;  // the slider rewrites the text as the user types, so the caret is put back
};

using D = CDlgDetailSetting;
// clang-format off
const D::Edit_Rule D::edit_rules[] = {
  // edit                text                      value                 signed low high slider                  caret to end
  {ink_density_edit,     &D::m_inkDensityText,     &D::m_inkDensity,     true,  -50, 50, &D::m_inkDensitySlider, true},
  {drying_time_edit,     &D::m_dryingTimeText,     &D::m_dryingTime,     false,   0, 60, &D::m_dryingTimeSlider, true},
  {feed_offset_edit,     &D::m_feedOffsetText,     &D::m_feedOffset,     true,  -70, 70, &D::m_feedOffsetSlider, true},
  {paper_thickness_edit, &D::m_paperThicknessText, &D::m_paperThickness, false,   1, 15, nullptr,                false},
};
// clang-format on

CDlgDetailSetting::CDlgDetailSetting(CWnd* parent)
    : CDialog(paper_config_template, parent),
      m_feedOffset(0),
      m_dryingTime(0),
      m_paperThickness(0),
      m_rollTension(0),
      m_platenGap(0),
      m_paperSuction(0),
      m_inkDensity(0) {}

CDlgDetailSetting::~CDlgDetailSetting() = default;

// Only texts and slider objects are exchanged here; the numeric members are kept up to date by the
// handlers. Each length check has to follow the DDX_Text of its own edit directly, because it
// applies to the control exchanged last. Three characters hold a sign and two digits, as in "-70";
// two are enough for 60 and 15.
void CDlgDetailSetting::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, feed_offset_edit, m_feedOffsetText);
  DDV_MaxChars(dx, m_feedOffsetText, 3);
  DDX_Text(dx, drying_time_edit, m_dryingTimeText);
  DDV_MaxChars(dx, m_dryingTimeText, 2);
  DDX_Text(dx, paper_thickness_edit, m_paperThicknessText);
  DDV_MaxChars(dx, m_paperThicknessText, 2);
  DDX_CBString(dx, roll_tension_list, m_rollTensionText);
  DDX_CBString(dx, platen_gap_list, m_platenGapText);
  DDX_Control(dx, ink_density_slider, m_inkDensitySlider);
  DDX_Control(dx, drying_time_slider, m_dryingTimeSlider);
  DDX_Control(dx, feed_offset_slider, m_feedOffsetSlider);
  DDX_Control(dx, paper_suction_slider, m_paperSuctionSlider);
  DDX_Text(dx, ink_density_edit, m_inkDensityText);
  DDV_MaxChars(dx, m_inkDensityText, 3);
}

// clang-format off
BEGIN_MESSAGE_MAP(CDlgDetailSetting, CDialog)
  ON_BN_CLICKED(reset_button, &CDlgDetailSetting::OnResetToDefaults)
  ON_CBN_EDITCHANGE(roll_tension_list, &CDlgDetailSetting::OnEditchangeRollTension)
  ON_CBN_EDITUPDATE(roll_tension_list, &CDlgDetailSetting::OnEditupdateRollTension)
  ON_CBN_SELCHANGE(roll_tension_list, &CDlgDetailSetting::OnSelchangeRollTension)
  ON_NOTIFY(NM_OUTOFMEMORY, ink_density_slider, &CDlgDetailSetting::OnOutofmemoryInkDensity)
  ON_NOTIFY(NM_OUTOFMEMORY, drying_time_slider, &CDlgDetailSetting::OnOutofmemoryDryingTime)
  ON_NOTIFY(NM_OUTOFMEMORY, feed_offset_slider, &CDlgDetailSetting::OnOutofmemoryFeedOffset)
  ON_NOTIFY(NM_OUTOFMEMORY, paper_suction_slider, &CDlgDetailSetting::OnOutofmemoryVacuum)
  ON_NOTIFY(NM_RELEASEDCAPTURE, ink_density_slider, &CDlgDetailSetting::OnReleasedcaptureInkDensity)
  ON_NOTIFY(NM_RELEASEDCAPTURE, drying_time_slider, &CDlgDetailSetting::OnReleasedcaptureDryingTime)
  ON_NOTIFY(NM_RELEASEDCAPTURE, feed_offset_slider, &CDlgDetailSetting::OnReleasedcaptureFeedOffset)
  ON_NOTIFY(NM_RELEASEDCAPTURE, paper_suction_slider, &CDlgDetailSetting::OnReleasedcaptureVacuum)
  ON_MESSAGE(WM_HSCROLL, &CDlgDetailSetting::OnHScrollSlider)
  ON_EN_UPDATE(ink_density_edit, &CDlgDetailSetting::OnUpdateInkDensity)
  ON_EN_UPDATE(drying_time_edit, &CDlgDetailSetting::OnUpdateDryingTime)
  ON_EN_UPDATE(feed_offset_edit, &CDlgDetailSetting::OnUpdateFeedOffset)
  ON_EN_UPDATE(paper_thickness_edit, &CDlgDetailSetting::OnUpdatePaperThickness)
  ON_NOTIFY(NM_CUSTOMDRAW, ink_density_slider, &CDlgDetailSetting::OnCustomdrawInkDensity)
  ON_NOTIFY(NM_CUSTOMDRAW, drying_time_slider, &CDlgDetailSetting::OnCustomdrawDryingTime)
  ON_NOTIFY(NM_CUSTOMDRAW, feed_offset_slider, &CDlgDetailSetting::OnCustomdrawFeedOffset)
  ON_CBN_EDITCHANGE(platen_gap_list, &CDlgDetailSetting::OnEditchangePlatenGap)
  ON_CBN_EDITUPDATE(platen_gap_list, &CDlgDetailSetting::OnEditupdatePlatenGap)
  ON_CBN_SELCHANGE(platen_gap_list, &CDlgDetailSetting::OnSelchangePlatenGap)
END_MESSAGE_MAP()
// clang-format on

BOOL CDlgDetailSetting::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the slider objects to their windows.
  // ShowValues uses them, so it cannot come earlier.
  if (!CDialog::OnInitDialog()) return FALSE;
  // Editing works on these copies, so CurrentPaperValues stays unchanged until OK.
  m_inkDensity = CurrentPaperValues.ink_density;
  m_dryingTime = CurrentPaperValues.drying_time;
  m_feedOffset = CurrentPaperValues.feed_offset;
  m_paperSuction = CurrentPaperValues.suction;
  m_rollTension = CurrentPaperValues.roll_tension;
  m_paperThickness = CurrentPaperValues.paper_thickness;
  m_platenGap = CurrentPaperValues.platen_gap;
  ShowValues(false);
  return TRUE;
}

// Values from an imported file or an item set by hand may lie outside what the controls show; they
// are brought inside, so that what OK stores is what the user saw. An index outside a list is its
// first entry, as the driver prints it. A suction outside the slider's range is kept until the
// slider is moved: the driver sends no suction level for it, which no position shows, and the
// slider stands at its nearer end.
void CDlgDetailSetting::ShowValues(bool edit_before_slider) {
  // The second argument is the tick spacing: 50 over -50 to 50 marks both ends and the zero, as 70
  // does for the feed offset, while 1 marks every step. The names used as indexes must match the
  // row order of edit_rules.
  ShowSliderValue(edit_rules[ink_density], 50, edit_before_slider);
  ShowSliderValue(edit_rules[drying_time], 1, edit_before_slider);
  ShowSliderValue(edit_rules[feed_offset], 70, edit_before_slider);

  m_paperSuctionSlider.SetRange(suction_low, suction_high, TRUE);
  m_paperSuctionSlider.SetTicFreq(1);
  m_paperSuctionSlider.SetPageSize(1);
  // Only the position is clamped: a stored 7 shows at 4 while m_paperSuction remains 7.
  m_paperSuctionSlider.SetPos(std::clamp(m_paperSuction, suction_low, suction_high));

  FillList(roll_tension_list, u"NameCodeList_RollTension", m_rollTension);

  const Edit_Rule& thickness = edit_rules[paper_thickness];
  // This rule has no slider, so ShowSliderValue cannot be used for it. A stored 0 becomes 1 and a
  // stored 20 becomes 15.
  m_paperThickness = std::clamp(m_paperThickness, thickness.low, thickness.high);
  m_paperThicknessText = decimal(m_paperThickness);
  SetDlgItemText(paper_thickness_edit, m_paperThicknessText);

  FillList(platen_gap_list, u"NameCodeList_PlatenGap", m_platenGap);
}

// Needs a rule whose slider is not null. The value is a reference to the dialog's member, so the
// clamp changes what OK stores: an ink density of 65 becomes 50.
void CDlgDetailSetting::ShowSliderValue(const Edit_Rule& rule, int tick_frequency, bool edit_before_slider) {
  int32_t& value = this->*rule.value;
  CSliderCtrl& slider = this->*rule.slider;
  value = std::clamp(value, rule.low, rule.high);
  // The range has to be set before the position, because a trackbar keeps its position within the
  // current range; with the default 0 to 100, a value of -30 would end up at 0.
  slider.SetRange(rule.low, rule.high, TRUE);
  slider.SetTicFreq(tick_frequency);
  slider.SetPageSize(1);
  CString& text = this->*rule.text;
  text = decimal(value);
  if (edit_before_slider) SetDlgItemText(rule.edit, text);
  slider.SetPos(value);
  if (!edit_before_slider) SetDlgItemText(rule.edit, text);
}

// The names of a text table up to the first empty one; the value is the selected position.
void CDlgDetailSetting::FillList(int id, LPCWSTR names, int32_t& index) {
  // The reset button fills the lists again, and without this the names would appear twice.
  SendDlgItemMessage(id, CB_RESETCONTENT);
  int count = 0;
  for (const char16_t* name : own_text_table(names)) {
    if (!name || !*name) break;
    // Inserting at an explicit position keeps list order equal to table order, which matters
    // because the stored value is that position.
    SendDlgItemMessage(id, CB_INSERTSTRING, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(name));
    ++count;
  }
  // With three names, an index of 5 or -1 becomes 0, also in the member behind the reference. With
  // no names the index is left as it was.
  if (count > 0 && (index < 0 || index >= count)) index = 0;
  SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(index));
}

void CDlgDetailSetting::OnResetToDefaults() {
  // An index outside the four blocks of records makes the button do nothing, rather than read past
  // the table.
  if (DefaultsRecordIndex < 0 || DefaultsRecordIndex >= 4 * default_records_per_block) return;
  const PaperValues& defaults = DefaultPaperValues[DefaultsRecordIndex];
  m_inkDensity = defaults.inkdensity;
  m_feedOffset = defaults.feedoffset;
  m_paperSuction = defaults.vacuum;
  m_rollTension = defaults.rolltension;
  m_paperThickness = defaults.paperthick;
  m_platenGap = defaults.gap;
  m_dryingTime = defaults.pagedrying;
  // Only the members and controls have changed so far; Cancel still drops the defaults.
  ShowValues(true);
}

// Keeps the edit to an optional sign (signed values) and digits, and the value inside its bounds.
// Only this edit is rewritten: the other controls keep what the user sees.
void CDlgDetailSetting::UpdateValueFromEdit(const Edit_Rule& rule) {
  CString& member = this->*rule.text;
  GetDlgItemText(rule.edit, member);
  // The view points into the buffer of member, so it must not be read once member has been given a
  // new text.
  const std::u16string_view text(member.GetString(), static_cast<size_t>(member.GetLength()));
  // An empty edit, like a lone sign below, is left alone because the user may still be typing. The
  // value keeps the last number read, and that is what OK would store.
  if (text.empty()) return;
  const bool sign = text[0] == u'+' || text[0] == u'-';
  if (rule.signed_value && sign && text.size() == 1) return;
  // A wrong first character discards the whole text, so "a12" is emptied, and so is "-5" in an
  // edit without signed values.
  if (!is_digit(text[0]) && !(rule.signed_value && sign)) {
    member.Empty();
    SetDlgItemText(rule.edit, member);
    return;
  }
  // The first character has been checked already, and the text is not empty here, so starting at
  // the second is valid. "12a4" is cut to "12".
  const auto stray = std::find_if_not(text.begin() + 1, text.end(), is_digit);
  if (stray != text.end()) {
    // The temporary string copies the digits before member, whose buffer they lie in, is
    // overwritten.
    member = CString(std::u16string(text.begin(), stray));
    SetDlgItemText(rule.edit, member);
    return;
  }
  // Only an optional sign and digits are left by now, as read_number requires. In the thickness
  // edit "20" is replaced by 15 and "0" by 1.
  int32_t value = read_number(text);
  if (value < rule.low || value > rule.high) {
    value = std::clamp(value, rule.low, rule.high);
    member = decimal(value);
    SetDlgItemText(rule.edit, member);
  }
  // The value is stored before the slider moves, so the paint that follows reads back the same
  // number.
  this->*rule.value = value;
  if (rule.slider) (this->*rule.slider).SetPos(value);
  if (rule.caret_to_end) {
    const int length = member.GetLength();
    SendDlgItemMessage(rule.edit, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendDlgItemMessage(rule.edit, EM_SCROLLCARET);
  }
}

// EN_UPDATE arrives before the edit redraws, so a rejected character is removed before it is
// displayed.
void CDlgDetailSetting::OnUpdateInkDensity() { UpdateValueFromEdit(edit_rules[ink_density]); }
void CDlgDetailSetting::OnUpdateDryingTime() { UpdateValueFromEdit(edit_rules[drying_time]); }
void CDlgDetailSetting::OnUpdateFeedOffset() { UpdateValueFromEdit(edit_rules[feed_offset]); }
void CDlgDetailSetting::OnUpdatePaperThickness() { UpdateValueFromEdit(edit_rules[paper_thickness]); }

// A slider paints on every change of its position, so its value and edit follow each one.
void CDlgDetailSetting::FollowSlider(const Edit_Rule& rule, LRESULT* result) {
  // The position needs no clamp, since ShowSliderValue gave the slider the bounds of the same
  // rule.
  const int32_t value = (this->*rule.slider).GetPos();
  this->*rule.value = value;
  const CString text = decimal(value);
  SetDlgItemText(rule.edit, text);
  this->*rule.text = text;
  // For a custom draw notification, zero tells the trackbar to draw itself as usual.
  if (result) *result = 0;
}

void CDlgDetailSetting::OnCustomdrawInkDensity(NMHDR*, LRESULT* result) {
  FollowSlider(edit_rules[ink_density], result);
}
void CDlgDetailSetting::OnCustomdrawDryingTime(NMHDR*, LRESULT* result) {
  FollowSlider(edit_rules[drying_time], result);
}
void CDlgDetailSetting::OnCustomdrawFeedOffset(NMHDR*, LRESULT* result) {
  FollowSlider(edit_rules[feed_offset], result);
}
void CDlgDetailSetting::OnReleasedcaptureInkDensity(NMHDR*, LRESULT* result) {
  FollowSlider(edit_rules[ink_density], result);
}
void CDlgDetailSetting::OnReleasedcaptureDryingTime(NMHDR*, LRESULT* result) {
  FollowSlider(edit_rules[drying_time], result);
}
void CDlgDetailSetting::OnReleasedcaptureFeedOffset(NMHDR*, LRESULT* result) {
  FollowSlider(edit_rules[feed_offset], result);
}

// The suction slider has no custom draw handler: reading its position on every paint would replace
// an out-of-range value with the clamped one, 7 with 4, before the user had touched it.
void CDlgDetailSetting::OnReleasedcaptureVacuum(NMHDR*, LRESULT* result) {
  m_paperSuction = m_paperSuctionSlider.GetPos();
  if (result) *result = 0;
}

// A slider moved with the keys is moved as much as one dragged, which releases its capture too.
LRESULT CDlgDetailSetting::OnHScrollSlider(WPARAM, LPARAM slider) {
  // Only suction is read here, as the other sliders follow their painting. The message carries the
  // trackbar's window handle, and the test for zero keeps a missing handle from matching a slider
  // object that has no window. Setting a position from code sends no scroll message, so ShowValues
  // does not trigger this.
  if (reinterpret_cast<HWND>(slider) == m_paperSuctionSlider.GetSafeHwnd() && slider != 0)
    m_paperSuction = m_paperSuctionSlider.GetPos();
  return 0;
}

// The four out-of-memory handlers clear the result and leave values and controls as they are.
void CDlgDetailSetting::OnOutofmemoryInkDensity(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
}
void CDlgDetailSetting::OnOutofmemoryDryingTime(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
}
void CDlgDetailSetting::OnOutofmemoryFeedOffset(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
}
void CDlgDetailSetting::OnOutofmemoryVacuum(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
}

// CB_GETCURSEL gives -1 when nothing is selected; the former index is then kept.
void CDlgDetailSetting::OnSelchangeRollTension() {
  const int selected = static_cast<int>(SendDlgItemMessage(roll_tension_list, CB_GETCURSEL));
  if (selected >= 0) m_rollTension = selected;
}
void CDlgDetailSetting::OnSelchangePlatenGap() {
  const int selected = static_cast<int>(SendDlgItemMessage(platen_gap_list, CB_GETCURSEL));
  if (selected >= 0) m_platenGap = selected;
}

// These four refresh the text members only; the stored indexes change through the selection
// handlers.
void CDlgDetailSetting::OnEditchangeRollTension() { UpdateData(TRUE); }
void CDlgDetailSetting::OnEditupdateRollTension() { UpdateData(TRUE); }
void CDlgDetailSetting::OnEditchangePlatenGap() { UpdateData(TRUE); }
void CDlgDetailSetting::OnEditupdatePlatenGap() { UpdateData(TRUE); }

void CDlgDetailSetting::OnOK() {
  // A failed length check keeps the dialog open with nothing stored. The numbers written below
  // come from the members the handlers maintain, not from the texts just read.
  if (!UpdateData(TRUE)) return;
  CurrentPaperValues.roll_tension = m_rollTension;
  CurrentPaperValues.feed_offset = m_feedOffset;
  CurrentPaperValues.ink_density = m_inkDensity;
  CurrentPaperValues.paper_thickness = m_paperThickness;
  CurrentPaperValues.suction = m_paperSuction;
  CurrentPaperValues.platen_gap = m_platenGap;
  CurrentPaperValues.drying_time = m_dryingTime;
  // Closes directly, because the base OnOK would run the data exchange a second time.
  EndDialog(IDOK);
}

// Nothing has to be undone, since only OnOK writes to CurrentPaperValues.
void CDlgDetailSetting::OnCancel() { CDialog::OnCancel(); }
