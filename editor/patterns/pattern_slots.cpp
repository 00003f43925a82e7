/*
 * Maintains the refinement model's pattern slots and parameter numbers, and runs the dialog that
 * steps through, adds and deletes patterns. A code word combines a parameter number n and a
 * coefficient a as 10 * n + a, with the sign in front; the counting, numbering and gap-closing
 * functions all work on pointers to these words in the shared model. Values captured from a new
 * file's first pattern serve as the template for each slot added later. Deleting a pattern can
 * leave gaps in the numbers, so the dialog sets a flag asking for renumbering at the next save.
 */
#include "editor/patterns/pattern_slots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "refine/manage/pattern_management.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/symmetry_constraints.h"
#include "refine/pcr/resolution_file.h"

namespace cardel {

namespace {

// What a new pattern slot is filled with, taken from pattern 1 and phase 1 by
// Capture_New_File_Slots. While captured is false the other members hold nothing useful, and
// Fresh_Pattern_Slot falls back on default values.
struct New_File_Slots {
  bool captured = false;
  rivano::Pattern_Header pat;
  rivano::Pattern_Files files;
  rivano::Pattern_Instrument inst;
  std::vector<float> global;                 // NGL values of the pattern
  std::vector<float> phase;                  // MPAR values of phase 1 in pattern 1
  rivano::Phase_Record::Per_Pattern pp;
  int irf = 0;
  rivano::Phase_Record phase_record;
};
New_File_Slots& Template() {
  static New_File_Slots t;
  return t;
}

}  // namespace

// Hands out a reference to one shared flag, so callers both read and set it through the call. It
// starts false and is set when a pattern is deleted.
bool& Renumber_On_Save() {
  static bool r = false;
  return r;
}

namespace {

// The code words of the model's atoms, propagation vectors, phase-and-pattern and pattern
// parameters, phase by phase and pattern by pattern; with kept, also those of the phases
// in the patterns they do not contribute to (kept in the file as comments: they refine
// nothing), which alone are given without it.
std::vector<float*> Model_Code_Words(bool kept = true, bool active = true) {
  // The result points straight into the model, so writing through it changes the model. Use the
  // pointers at once: they do not outlive a change in the size of the arrays behind them.
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, rivano::lim::NPHT);
  const int npatt = std::clamp(m.Head.NPATT, 0, rivano::Editor_Max_Patterns);
  std::vector<float*> codes;
  int atom = 0;
  for (int p = 1; p <= nph && active; ++p) {
    rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    for (int j = 0; j < ph.Nat; ++j) {
      // Atoms are numbered through all phases in one run: with 3 atoms in phase 1, the first atom
      // of phase 2 is atom 4. The counter must therefore not restart with the phase.
      ++atom;
      for (int s = 1; s <= rivano::lim::NAT_P; ++s) codes.push_back(&m.Atom_Parameters.C(atom, s));
    }
    for (auto& v : ph.Propagation_Vector_Codes)
      for (float& c : v) codes.push_back(&c);
  }
  for (int q = 1; q <= npatt; ++q) {
    // The parameter arrays may have room for fewer patterns than the header counts, so each array
    // is tested on its own before it is indexed.
    if (q <= m.Phase_Pattern_Parameters.patterns)
      for (int p = 1; p <= nph; ++p) {
        const bool contributes = m.Phases[static_cast<std::size_t>(p - 1)].Phase_Contribution[static_cast<std::size_t>(q - 1)] != 0 ||
                                 m.Head.Single_Pattern_Layout;
        // The flags pick the two groups separately. (false, true) gives just the words that refine
        // something, (true, false) just the kept ones, and the default gives both. In the
        // single-pattern layout each phase counts as contributing, whatever its contribution entry
        // says.
        if (contributes ? !active : !kept) continue;
        for (int s = 1; s <= rivano::lim::MPAR; ++s) codes.push_back(&m.Phase_Pattern_Parameters.C(p, s, q));
      }
    if (q <= m.Pattern_Global_Parameters.patterns && active)
      for (int s = 1; s <= rivano::lim::NGL; ++s) codes.push_back(&m.Pattern_Global_Parameters.C(s, q));
  }
  return codes;
}

int Code_Number(float c) {
  const double q = std::fabs(static_cast<double>(c)) / 10.0;
  return q < 2.0e9 ? static_cast<int>(q) : 0;
}

}  // namespace

// Counts distinct numbers, but unnumbered words one by one, since each of those would become a
// parameter of its own. The words 11.0, 11.0, 21.0 and 1.0 give Numbered 2 and Unnumbered 1. Kept
// words are left out.
Refined_Codes Count_Refined_Codes() {
  Refined_Codes r;
  std::vector<int> used;
  for (float* c : Model_Code_Words(false)) {
    if (const int n = Code_Number(*c); n > 0) used.push_back(n);
    const float a = std::fabs(*c);
    if (a > 0.001f && a < 9.5f) ++r.Unnumbered;
  }
  std::sort(used.begin(), used.end());
  r.Numbered = static_cast<int>(std::unique(used.begin(), used.end()) - used.begin());
  return r;
}

// Sorted and without repeats, numbers that run from 1 without a gap end in their own count. 1, 2,
// 4 ends in 4 with 3 entries, so there is a gap. Kept words count here too; no numbers at all
// means no gap.
bool Parameter_Numbers_Have_Gaps() {
  std::vector<int> used;
  for (float* c : Model_Code_Words())
    if (const int n = Code_Number(*c); n > 0) used.push_back(n);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  return !used.empty() && used.back() != static_cast<int>(used.size());
}

// The numbers in this phase's words for pattern q that no refining word carries, sorted and
// without repeats. If the phase contributes to the pattern, its words are among the refining ones
// and the result is empty. It is also empty for a phase or pattern out of range.
std::vector<int> Kept_Numbers_Of_No_Refined_Value(int phase, int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  std::vector<int> active, stale;
  for (float* c : Model_Code_Words(false))
    if (const int n = Code_Number(*c); n > 0) active.push_back(n);
  // binary_search below needs this order.
  std::sort(active.begin(), active.end());
  if (phase < 1 || phase > rivano::lim::NPHT || q < 1 || q > m.Phase_Pattern_Parameters.patterns) return stale;
  for (int s = 1; s <= rivano::lim::MPAR; ++s)
    if (const int n = Code_Number(m.Phase_Pattern_Parameters.C(phase, s, q)); n > 0 && !std::binary_search(active.begin(), active.end(), n))
      stale.push_back(n);
  std::sort(stale.begin(), stale.end());
  stale.erase(std::unique(stale.begin(), stale.end()), stale.end());
  return stale;
}

int Number_Unnumbered_Codes() {
  const std::vector<float*> codes = Model_Code_Words(false);
  int last = 0;
  // The highest number has to be known before the first word is changed, hence a pass of its own.
  for (float* c : codes) last = std::max(last, Code_Number(*c));
  int next = last + 1;
  for (float* c : codes) {
    const float a = std::fabs(*c);
    if (!(a > 0.001f && a < 9.5f)) continue;
    *c = (*c < 0 ? -1.0f : 1.0f) * (10.0f * static_cast<float>(next++) + a);
  }
  return last + 1;
}

// Takes the number off kept words when no refining word shares it, leaving sign and coefficient:
// 51.0 becomes 1.0 if 5 is not refined anywhere. A number that is also refined stays, so the tie
// to that parameter is kept. Returns whether a word was changed.
bool Drop_Numbers_Only_Kept() {
  std::vector<int> active;
  for (float* c : Model_Code_Words(false))
    if (const int n = Code_Number(*c); n > 0) active.push_back(n);
  std::sort(active.begin(), active.end());
  bool dropped = false;
  for (float* c : Model_Code_Words(true, false)) {
    const int n = Code_Number(*c);
    if (n <= 0 || std::binary_search(active.begin(), active.end(), n)) continue;
    *c = (*c < 0 ? -1.0f : 1.0f) * (std::fabs(*c) - 10.0f * static_cast<float>(n));
    dropped = true;
  }
  return dropped;
}

// Renumbers all words, kept ones included, so that the numbers run from 1 without gaps. Words
// sharing a number still share one afterwards, and the order of the parameters stays the same.
void Close_Parameter_Number_Gaps() {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  const std::vector<float*> codes = Model_Code_Words();
  auto number = Code_Number;
  std::vector<int> used;
  for (float* c : codes)
    if (int n = number(*c); n > 0) used.push_back(n);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  for (float* c : codes) {
    const int n = number(*c);
    if (n <= 0) continue;
    // The new number is the old one's place in the sorted list. With 1, 2, 4, 7 in use, 4 becomes
    // 3 and 7 becomes 4, so 71.0 turns into 41.0. The list is complete before any word changes, so
    // words already rewritten do not disturb the lookup.
    const int k = static_cast<int>(std::lower_bound(used.begin(), used.end(), n) - used.begin()) + 1;
    if (k == n) continue;
    const float a = std::fabs(*c) - 10.0f * static_cast<float>(n);
    *c = (*c < 0 ? -1.0f : 1.0f) * (10.0f * static_cast<float>(k) + a);
  }
  // The header's count has to agree with the new highest number, which equals the size of the
  // list.
  m.Head.Refined_Parameter_Count = static_cast<int>(used.size());
}

// Takes the template from slot 1 of the model, so it must be called while the model holds a new
// file's untouched values. A later call replaces the earlier template.
void Capture_New_File_Slots() {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  New_File_Slots& t = Template();
  t.captured = true;
  t.pat = m.Head.Pat[0];
  t.files = m.Head.Files[0];
  // The file data is not taken from pattern 1: the template has default entries with weight 1 and
  // Flag 1.
  t.files = rivano::Pattern_Files{};
  t.files.W_PAT = 1.0f;
  t.files.Flag = 1;
  t.inst = m.Head.Inst[0];
  t.global.assign(rivano::lim::NGL, 0.0f);
  for (int s = 1; s <= rivano::lim::NGL; ++s) t.global[static_cast<std::size_t>(s - 1)] = m.Pattern_Global_Parameters.V(s, 1);
  t.phase.assign(rivano::lim::MPAR, 0.0f);
  for (int s = 1; s <= rivano::lim::MPAR; ++s) t.phase[static_cast<std::size_t>(s - 1)] = m.Phase_Pattern_Parameters.V(1, s, 1);
  t.pp = m.Phases[0].Pp[0];
  t.irf = m.Phases[0].Irf[0];
  t.phase_record = m.Phases[0];
}

// Both references point into the shared template, so a later capture changes what they show.
// Before the first capture the list of phase values is empty.
const rivano::Phase_Record& New_File_Phase() { return Template().phase_record; }
const std::vector<float>& New_File_Phase_Values() { return Template().phase; }

// Resets all that the model holds of pattern q to the template, or to defaults if none was
// captured. A q outside 1 to Editor_Max_Patterns is ignored. NPATT is not changed; that is up to
// the caller.
void Fresh_Pattern_Slot(int q) {
  if (q < 1 || q > rivano::Editor_Max_Patterns) return;
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  const New_File_Slots& t = Template();
  const std::size_t k = static_cast<std::size_t>(q - 1);
  m.Head.Pat[k] = t.captured ? t.pat : rivano::Pattern_Header{};
  m.Head.Files[k] = t.captured ? t.files : rivano::Pattern_Files{};
  m.Head.Inst[k] = t.captured ? t.inst : rivano::Pattern_Instrument{};
  if (q <= m.Pattern_Global_Parameters.patterns)
    for (int s = 1; s <= rivano::lim::NGL; ++s) {
      m.Pattern_Global_Parameters.V(s, q) = t.captured ? t.global[static_cast<std::size_t>(s - 1)] : 0.0f;
      // Values come from the template, but code words and numbers start at zero, so a new pattern
      // refines nothing and does not share a parameter with another one.
      m.Pattern_Global_Parameters.C(s, q) = 0.0f;
      m.Pattern_Global_Parameters.N(s, q) = 0;
    }
  // Runs over all phase slots, not just those in use, so that a phase added later finds no old
  // data for this pattern either.
  for (int p = 1; p <= rivano::lim::NPHT; ++p) {
    rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    if (q <= m.Phase_Pattern_Parameters.patterns)
      for (int s = 1; s <= rivano::lim::MPAR; ++s) {
        m.Phase_Pattern_Parameters.V(p, s, q) = t.captured ? t.phase[static_cast<std::size_t>(s - 1)] : 0.0f;
        m.Phase_Pattern_Parameters.C(p, s, q) = 0.0f;
        m.Phase_Pattern_Parameters.N(p, s, q) = 0;
      }
    // No phase contributes to the new pattern until it is told to.
    ph.Phase_Contribution[k] = 0;
    ph.Irf[k] = t.captured ? t.irf : 0;
    ph.Pp[k] = t.captured ? t.pp : rivano::Phase_Record::Per_Pattern{};
    // The phase's cell as in its first pattern.
    ph.Constrained_Cell[k] = ph.Constrained_Cell[0];
    rivano::Dlim()[static_cast<std::size_t>(p - 1)][k] = 0.0f;
  }
  // Uses the limits just copied into Inst, so it must stay after that assignment.
  rivano::Restraints_Tail().Tail.Plot_Range[k] = {m.Head.Inst[k].Thmin, m.Head.Inst[k].Thmax};
  rivano::Resolution_Files().Pat[k] = rivano::Resolution_Data{};
}

// ------------------------------------------------------------------ the Patterns dialog

namespace {

using namespace kit;

enum : int { kPatterns = 107 };
enum : int {
  kLabel = 1035, kWeight = 1132, kFirst = 1136, kPrevious = 1137, kAdd = 1138, kDelete = 1139, kNext = 1140,
  kLast = 1141, kDataFile = 1022, kBackgroundType = 1133, kExcluded = 1134, kGeometry = 1039, kScattering = 1129,
};

std::string Label_Text(int ipat, int npatt) {
  char b[32];
  std::snprintf(b, sizeof b, "Pattern: %1d/%1d", ipat % 10, npatt % 10);
  return b;
}

}  // namespace

// Registers this dialog and also the ones opened from it, so one call makes the whole group
// available.
void Register_Patterns_Dialogs() {
  Add_Dialogs({{.id = kPatterns,
                .caption = "Patterns Information",
                .rows = {{.id = 1050, .kind = Ctl_Group_Box, .caption = "Information"},
                         {.id = kLabel, .kind = Ctl_Label, .caption = "Pattern:"},
                         {.id = 1011, .kind = Ctl_Label, .caption = "Weight:"},
                         {.id = kWeight, .kind = Ctl_Real_Edit, .caption = "1.0000", .lo = 0, .hi = 1, .format = "(f6.4)"},
                         {.id = kFirst, .kind = Ctl_Push_Button, .caption = "First Pattern"},
                         {.id = 1057, .kind = Ctl_Label, .caption = "Initial"},
                         {.id = kPrevious, .kind = Ctl_Push_Button, .caption = "Previous Pattern"},
                         {.id = 1021, .kind = Ctl_Label, .caption = "Previous"},
                         {.id = kAdd, .kind = Ctl_Push_Button, .caption = "Add Pattern"},
                         {.id = 1012, .kind = Ctl_Label, .caption = "Add"},
                         {.id = kDelete, .kind = Ctl_Push_Button, .caption = "Delete Pattern"},
                         {.id = 1013, .kind = Ctl_Label, .caption = "Del"},
                         {.id = kNext, .kind = Ctl_Push_Button, .caption = "Next Pattern"},
                         {.id = 1014, .kind = Ctl_Label, .caption = "Next"},
                         {.id = kLast, .kind = Ctl_Push_Button, .caption = "Last Pattern"},
                         {.id = 1056, .kind = Ctl_Label, .caption = "Last"},
                         {.id = kDataFile, .kind = Ctl_Push_Button, .caption = "Data file/Peak shape"},
                         {.id = kBackgroundType, .kind = Ctl_Push_Button, .caption = "Background Type"},
                         {.id = kExcluded, .kind = Ctl_Push_Button, .caption = "Excluded Regions"},
                         {.id = kGeometry, .kind = Ctl_Push_Button, .caption = "Geometry/IRF"},
                         {.id = kScattering, .kind = Ctl_Push_Button, .caption = "User Scatt. Factors"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  std::vector<Control_Use> u = {{kPatterns, kLabel, Ctl_Label}, {kPatterns, kWeight, Ctl_Real_Edit}};
  for (int b : {kFirst, kPrevious, kAdd, kDelete, kNext, kLast, kDataFile, kBackgroundType, kExcluded, kGeometry, kScattering})
    u.push_back({kPatterns, b, Ctl_Push_Button});
  Add_Uses(u);
  Register_Profile_Data_Dialogs();
  Register_Background_Type_Dialogs();
  Register_Geometry_Dialogs();
  Register_Irf_Editor_Dialogs();
  Register_Scattering_Dialogs();
}

// Edits the model directly through h. ipat is the current pattern, counted from 1, and 0 when
// there is none; functions that use it as an index test for 0 first.
void Show_Patterns_Dialog() {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Run_Header& h = m.Head;
  WDialogLoad(kPatterns);
  WDialogRangeReal(kWeight, 0.0, 1.0);
  int ipat = h.NPATT > 0 ? 1 : 0;
  // The weight as the field displayed it. store_weight compares texts, not numbers: 0.33333 is
  // shown as 0.3333, and reading that back would change a weight nobody touched.
  std::string weight_shown;
  auto show_weight = [&]() {
    if (ipat < 1) return;
    WDialogPutReal(kWeight, h.Files[static_cast<std::size_t>(ipat - 1)].W_PAT, "(f6.4)");
    // Read back from the field, so that the comparison uses exactly the text the kit wrote.
    WDialogGetString(kWeight, weight_shown);
  };
  auto set = [](std::initializer_list<int> ids, bool on) {
    for (int id : ids) WDialogFieldState(id, on ? Field_Enabled : Field_Disabled);
  };
  WDialogPutString(kLabel, Label_Text(ipat, h.NPATT));
  if (h.NPATT == 1) {
    if (h.Single_Pattern_Layout) WDialogFieldState(kWeight, Field_Disabled);
    else show_weight();
    set({kFirst, kPrevious, kNext, kLast}, false);
  } else if (h.NPATT > 1) {
    show_weight();
    set({kFirst, kPrevious}, false);
  } else {
    set({kFirst, kPrevious, kDelete, kNext, kLast, kDataFile, kBackgroundType, kExcluded, kGeometry, kScattering, kWeight},
        false);
  }
  if (h.Cry != 0) WDialogFieldState(kBackgroundType, Field_Disabled);
  // The weight typed for the current pattern; a weight left as shown keeps its value. A
  // weight that does not read keeps the dialog where it is.
  auto store_weight = [&]() {
    // With no pattern, or with the field closed as in the single-pattern layout, there is nothing
    // to store, and that counts as success.
    if (ipat < 1 || Field_State(kWeight) != Field_Enabled) return true;
    std::string now;
    WDialogGetString(kWeight, now);
    if (now == weight_shown) return true;
    Kit_Clear_Error();
    double w = 0;
    WDialogGetReal(kWeight, w);
    if (Kit_Error() != Err_None) {
      gemlat::Error_Message("The weight of the pattern must be a number between 0 and 1");
      WDialogSelect(kPatterns);
      return false;
    }
    h.Files[static_cast<std::size_t>(ipat - 1)].W_PAT = static_cast<float>(w);
    return true;
  };
  // Moves to pattern q and refreshes the label and weight. Store the old pattern's weight before
  // calling this, since it changes ipat and overwrites the field.
  auto go = [&](int q) {
    ipat = q;
    WDialogPutString(kLabel, Label_Text(ipat, h.NPATT));
    show_weight();
  };
  Dialog_Events ev;
  ev.button = [&](int, int b) {
    switch (b) {
      case kFirst:
        // A weight that does not read stops the move, so the user stays on the pattern it belongs
        // to.
        if (!store_weight()) return;
        go(1);
        set({kFirst, kPrevious}, false);
        set({kDelete, kNext, kLast}, true);
        break;
      case kPrevious:
        if (!store_weight() || ipat <= 1) return;
        go(ipat - 1);
        set({kFirst, kPrevious}, ipat != 1);
        set({kDelete, kNext, kLast}, true);
        break;
      case kNext:
        if (!store_weight() || ipat >= h.NPATT) return;
        go(ipat + 1);
        set({kNext, kLast}, ipat != h.NPATT);
        set({kFirst, kPrevious, kDelete}, true);
        break;
      case kLast:
        if (!store_weight()) return;
        go(h.NPATT);
        set({kFirst, kPrevious, kDelete}, true);
        set({kNext, kLast}, false);
        break;
      case kAdd: {
        if (h.NPATT >= rivano::Editor_Max_Patterns) {
          gemlat::Info_Message("The editor holds at most " + std::to_string(rivano::Editor_Max_Patterns) + " patterns");
          WDialogSelect(kPatterns);
          return;
        }
        const bool first = h.NPATT == 0;
        // The new slot starts as a new file's pattern, not with a deleted pattern's data.
        Fresh_Pattern_Slot(h.NPATT + 1);
        // Raised only after the slot has been filled, and before go, which shows the new count in
        // the label.
        h.NPATT += 1;
        WDialogFieldState(kWeight, Field_Enabled);
        go(h.NPATT);
        set({kFirst, kPrevious}, h.NPATT != 1);
        set({kDelete}, true);
        set({kNext, kLast}, false);
        if (first) set({kDataFile, kBackgroundType, kExcluded, kGeometry, kScattering, kWeight}, true);
        break;
      }
      case kDelete: {
        // Nothing is deleted while the typed weight cannot be read, or when there is no pattern.
        if (!store_weight() || ipat < 1) return;
        // The deleted pattern's parameter numbers leave gaps that the refinement program
        // does not accept, the last pattern's as well: the next save closes them.
        if (ipat == h.NPATT) {
          // Deleting the last pattern needs no move: lowering the count is enough, and the one
          // before it becomes current. Deleting 3 of 3 leads to 2 of 2, deleting the only one to 0
          // of 0.
          h.NPATT = std::max(h.NPATT - 1, 0);
          ipat = h.NPATT;
        } else {
          // Every later pattern moves down one slot with all the model holds of it.
          rivano::Delete_Pattern(ipat);
          // ipat stays as it is and now means the pattern that followed the deleted one: deleting
          // 2 of 3 leads to 2 of 2, with the former third pattern shown.
          h.NPATT = std::max(h.NPATT - 1, 0);
        }
        Renumber_On_Save() = true;
        WDialogPutString(kLabel, Label_Text(ipat, h.NPATT));
        show_weight();
        // The button states follow the new position. Pattern 1 with others after it matches no
        // branch and needs none: First and Previous were already closed, and Next and Last stay
        // open.
        if (ipat == 0) set({kFirst, kPrevious, kDelete, kNext, kLast}, false);
        else if (ipat == 1 && h.NPATT == 1) {
          set({kFirst, kPrevious, kNext, kLast}, false);
          set({kDelete}, true);
        } else if (ipat == h.NPATT && h.NPATT > 1) {
          set({kFirst, kPrevious, kDelete}, true);
          set({kNext, kLast}, false);
        } else if (ipat != 1) {
          set({kFirst, kPrevious, kDelete, kNext, kLast}, true);
        }
        if (h.NPATT == 0) set({kDataFile, kBackgroundType, kExcluded, kGeometry, kScattering, kWeight}, false);
        break;
      }
      case kDataFile:
        if (ipat >= 1) Show_Profile_Data_Dialog(ipat);
        break;
      case kBackgroundType:
        if (ipat >= 1) Show_Background_Type_Dialog(ipat);
        break;
      case kExcluded:
        if (ipat >= 1) Show_Excluded_Regions_Dialog(ipat);
        break;
      case kGeometry:
        if (ipat >= 1) Show_Geometry_Dialog(ipat);
        break;
      case kScattering:
        if (ipat >= 1) Show_Scattering_Sets_Dialog(ipat);
        break;
      default: break;
    }
    // The dialogs opened above select their own controls, so this one is selected again before the
    // next event is handled.
    WDialogSelect(kPatterns);
  };
  ev.ok = [&]() {
    if (!store_weight()) return false;
    // The single-pattern layout is valid for exactly one pattern. Leaving it set with more would
    // make Model_Code_Words count each phase as contributing to all of them.
    if (h.NPATT != 1) h.Single_Pattern_Layout = false;
    return true;
  };
  Run_Dialog(kPatterns, "dialog_patterns.htm", ev);
}

}  // namespace cardel
