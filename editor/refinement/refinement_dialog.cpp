// The Refinement dialog: cycles, convergence, relaxation factors, reflection ordering, and
// the pages of the patterns and phases whose buttons open the sub-dialogs.
#include <array>

#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

// Control ids repeat across pages (the pattern pages share one set, the phase pages another), so a
// field call acts on whichever dialog was selected last. The helpers below therefore select a
// page, work on it and select kRefinement again before they return.
enum : int { kRefinement = 104 };
enum : int {
  // Fields of the main dialog. kIasFirst and kIasEach form one radio group, which is read through
  // the id of its first button.
  kNcy = 1045, kEps = 1049, kDum = 1041, kRat = 1052, kRan = 1054, kRpr = 1053, kRgl = 1055, kBraggR = 1059,
  kIasFirst = 1212, kIasEach = 1213, kPatternTabs = 1051, kPhaseTabs = 1093,
  // pattern pages
  kIwg0 = 1209, kIwg1 = 1210, kIwg2 = 1211, kSte = 1094, kBackground = 1125, kInstrumental = 1127, kMicroAbs = 1126,
  // phase pages
  kAtoms = 1034, kPropVectors = 1273, kPatternRadio1 = 1190, kProfile = 1271, kMicro = 1346, kHklShifts = 1383,
  kFurther = 1396,
};

// The pages: patterns 1-7 and phases 1-16 (the last eight reach the phases a model of 16
// phases has beyond the eighth).
constexpr std::array<int, 7> kPatternPages = {124, 125, 151, 272, 273, 274, 275};
// The position in the table gives the phase number, not the size of the id: page 263 is phase 1
// and page 262 is phase 2. The main dialog's tab control takes its pages from this same table, so
// reordering it moves tabs and phases together.
constexpr std::array<int, 16> kPhasePages = {263, 262, 264, 290, 298, 306, 314, 322,
                                             401, 402, 403, 404, 405, 406, 407, 408};

// Turns a page id into its 1-based pattern or phase number, e.g. 151 in kPatternPages gives 3. The
// result 0 means the page is not in the table; since the two tables share no id, the handlers can
// try one and then the other.
int Index_Of(const int* pages, int n, int page) {
  for (int i = 0; i < n; ++i)
    if (pages[i] == page) return i + 1;
  return 0;
}

// The page of pattern q, built with the same control ids for each q. Least Squares starts out
// chosen, so a pattern with Iwg 0 looks right even before a radio button is put.
Dialog_Resource Pattern_Page(int id, int q) {
  return {.id = id,
          .caption = "Pattern " + std::to_string(q),
          .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "Refinement weighting model"},
                   {.id = kIwg0, .kind = Ctl_Radio, .caption = "Least Squares", .group = 1, .value = 1},
                   {.id = kIwg1, .kind = Ctl_Radio, .caption = "Maximum Likelihood", .group = 1},
                   {.id = kIwg2, .kind = Ctl_Radio, .caption = "Unit Weights", .group = 1},
                   {.id = 1010, .kind = Ctl_Label, .caption = "Reduction factor of number of data points:"},
                   {.id = kSte, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 1000},
                   {.id = kBackground, .kind = Ctl_Push_Button, .caption = "Background"},
                   {.id = kInstrumental, .kind = Ctl_Push_Button, .caption = "Instrumental"},
                   {.id = kMicroAbs, .kind = Ctl_Push_Button, .caption = "Micro-Absorption"}}};
}

// The page of phase f. Atoms and Prop. Vectors act on the phase as a whole; the four buttons after
// the radio group act on the phase in the pattern chosen there.
Dialog_Resource Phase_Page(int id, int f) {
  Dialog_Resource d{.id = id, .caption = "Phase " + std::to_string(f)};
  d.rows.push_back({.id = kAtoms, .kind = Ctl_Push_Button, .caption = "Atoms"});
  d.rows.push_back({.id = kPropVectors, .kind = Ctl_Push_Button, .caption = "Prop. Vectors"});
  d.rows.push_back({.id = 1015, .kind = Ctl_Group_Box, .caption = "Patterns"});
  // The radio ids must stay consecutive from kPatternRadio1, because other code computes them as
  // kPatternRadio1 + q - 1: pattern 3 is 1192. Pattern 1 is preset until Select_Phase_Page puts
  // the first pattern the phase belongs to.
  for (int q = 1; q <= 7; ++q)
    d.rows.push_back({.id = kPatternRadio1 + q - 1, .kind = Ctl_Radio, .caption = std::to_string(q), .group = 1,
                      .value = q == 1 ? 1 : 0});
  d.rows.push_back({.id = kProfile, .kind = Ctl_Push_Button, .caption = "Profile"});
  d.rows.push_back({.id = kMicro, .kind = Ctl_Push_Button, .caption = "Micro-Structure"});
  d.rows.push_back({.id = kHklShifts, .kind = Ctl_Push_Button, .caption = "HKL Shifts"});
  d.rows.push_back({.id = kFurther, .kind = Ctl_Push_Button, .caption = "Further Parameters"});
  return d;
}

// A real field shown with a format: the value read, unless the user left the text as it
// was put (the model's value then stays whole).
struct Shown_Real {
  int field;
  // Points into the model's run header, so it is valid only while that header stays in place.
  float* target;
  // The text read back from the field just after the value was put, against which OK compares the
  // text it finds.
  std::string shown;
};

// Turns to the page of pattern p (1-based) and fills it from the model. It runs at opening, where
// p is 0 if there are no patterns, and again each time a pattern tab is entered.
void Select_Pattern_Page(int p) {
  const rivano::Run_Header& h = rivano::Pcr_Model_State().Head;
  // With no pattern the first page is still shown, but with all its input fields and buttons
  // disabled. This test comes before the range check so that p = 0 ends up here.
  if (h.NPATT < 1) {
    WDialogSetTab(kPatternTabs, kPatternPages[0]);
    WDialogSelect(kPatternPages[0]);
    for (int f : {kBackground, kInstrumental, kMicroAbs, kSte, kIwg0, kIwg1, kIwg2}) WDialogFieldState(f, Field_Disabled);
    WDialogSelect(kRefinement);
    return;
  }
  if (p < 1 || p > 7) {
    WDialogSelect(kRefinement);
    return;
  }
  WDialogSetTab(kPatternTabs, kPatternPages[static_cast<std::size_t>(p - 1)]);
  WDialogSelect(kPatternPages[static_cast<std::size_t>(p - 1)]);
  const rivano::Pattern_Header& pat = h.Pat[static_cast<std::size_t>(p - 1)];
  WDialogRangeInteger(kSte, 0, 1000);
  WDialogPutInteger(kSte, pat.Ste);
  // An Iwg outside 0 to 2 has no button, so the group is left as it stands and OK can recognise
  // the setting as untouched.
  if (pat.Iwg == 0) WDialogPutRadioButton(kIwg0);
  else if (pat.Iwg == 1) WDialogPutRadioButton(kIwg1);
  else if (pat.Iwg == 2) WDialogPutRadioButton(kIwg2);
  // Nba holds the size and Background_Sign the sign, and the tests need the signed number: Nba 2
  // with a negative sign gives -2, which has no background dialog here. The button handler forms
  // the same value, so the two must be changed together.
  const int nba = pat.Nba * (pat.Background_Sign < 0 ? -1 : 1);
  if (nba == -2) WDialogFieldState(kBackground, Field_Disabled);
  if (h.Cry != 0)
    for (int f : {kBackground, kInstrumental, kMicroAbs}) WDialogFieldState(f, Field_Disabled);
  // Micro-absorption is offered when Job is 0 or 2 and Ilo is 0; either condition failing disables
  // the button.
  if ((pat.Job != 0 && pat.Job != 2) || pat.Ilo != 0) WDialogFieldState(kMicroAbs, Field_Disabled);
  WDialogSelect(kRefinement);
}

// The pattern chosen on a phase page's radio buttons.
int Chosen_Pattern(int page) {
  // The phase page has to be selected first, since all sixteen use the same radio ids. The kit
  // gives the position in the group, which equals the pattern number; q starts at 0, a value the
  // caller rejects.
  WDialogSelect(page);
  int q = 0;
  WDialogGetRadioButton(kPatternRadio1, q);
  WDialogSelect(kRefinement);
  return q;
}

// Turns to the page of phase f and enables what applies to it. The clamp protects the page lookup
// alone: the phase record is indexed with f itself, so f must be a valid phase number whenever the
// model has phases. With none, the caller passes 1 and the first page is shown disabled.
void Select_Phase_Page(int f) {
  const rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  const rivano::Run_Header& h = m.Head;
  const int page = kPhasePages[static_cast<std::size_t>(std::clamp(f, 1, 16) - 1)];
  if (h.Nph < 1) {
    WDialogSetTab(kPhaseTabs, kPhasePages[0]);
    WDialogSelect(kPhasePages[0]);
    for (int id : {kAtoms, kPropVectors, kProfile, kMicro, kHklShifts, kFurther}) WDialogFieldState(id, Field_Disabled);
    for (int q = 1; q <= 7; ++q) WDialogFieldState(kPatternRadio1 + q - 1, Field_Disabled);
    WDialogSelect(kRefinement);
    return;
  }
  WDialogSetTab(kPhaseTabs, page);
  WDialogSelect(page);
  const rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  // Finds the lowest pattern to which the phase contributes and disables the radio buttons of the
  // others. With three patterns and contributions 0, 1, 1, buttons 1 and 4 to 7 are disabled and
  // first becomes 2, so button 1191 is put.
  int first = 0;
  for (int q = 1; q <= 7; ++q) {
    const bool there = q <= h.NPATT && ph.Phase_Contribution[static_cast<std::size_t>(q - 1)] != 0;
    if (!there) WDialogFieldState(kPatternRadio1 + q - 1, Field_Disabled);
    if (there && first == 0) first = q;
  }
  if (first > 0) {
    WDialogPutRadioButton(kPatternRadio1 + first - 1);
    // An Irf of 4 or -4 makes the Profile button lead to the integrated intensities instead, hence
    // the new caption; the button handler makes the same test on the chosen pattern.
    if (std::abs(ph.Irf[static_cast<std::size_t>(first - 1)]) == 4) {
      WDialogGroupCaption(kProfile, "Intensities");
      WDialogFieldState(kMicro, Field_Disabled);
    }
  } else {
    // A phase that contributes to no pattern has nothing these four dialogs could act on, as each
    // needs a phase and a pattern.
    for (int id : {kProfile, kMicro, kHklShifts, kFurther}) WDialogFieldState(id, Field_Disabled);
  }
  if (std::abs(ph.Jbt) == 2 || std::abs(ph.Jbt) == 3) WDialogFieldState(kAtoms, Field_Disabled);
  WDialogSelect(kRefinement);
}

// Opens the atom dialog that fits the phase's Jbt, whose sign is ignored. A value without a
// branch, such as 3, opens nothing. The main dialog is selected again afterwards because the
// sub-dialog may leave another one selected.
void Choose_Atom_Dialog(int f) {
  const int jbt = std::abs(rivano::Pcr_Model_State().Phases[static_cast<std::size_t>(f - 1)].Jbt);
  if (jbt == 0 || jbt == 2) Show_Nuclear_Atoms_Dialog(f);
  else if (jbt == 1) Show_Magnetic_Atoms_Dialog(f);
  else if (jbt == 10) Show_Nuclear_Magnetic_Atoms_Dialog(f);
  else if (jbt == 5) Show_Cone_Atoms_Dialog(f);
  else if (jbt == 4) Show_Rigid_Body_Atoms_Dialog(f);
  else if (jbt == 15) Show_Modulated_Atoms_Dialog(f);
  else if (jbt == 6) Show_Mode_Atoms_Dialog(f);
  WDialogSelect(kRefinement);
}

}  // namespace

// Registers the main dialog, its 7 pattern pages and 16 phase pages in one batch, then has each
// sub-dialog group register its own, so this one call covers what the buttons here can open.
void Register_Refinement_Dialogs() {
  std::vector<Dialog_Resource> d;
  Dialog_Resource main{.id = kRefinement, .caption = "Refinement Information"};
  main.rows = {
      {.id = 1043, .kind = Ctl_Label, .caption = "Cycles of Refinement:"},
      {.id = kNcy, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 100000},
      {.id = 1015, .kind = Ctl_Group_Box, .caption = "Stop Criterion of Convergence"},
      {.id = 1047, .kind = Ctl_Label, .caption = "Forced Termination when  shifts <"},
      {.id = kEps, .kind = Ctl_Real_Edit, .caption = "0.10", .format = "(f5.2)"},
      {.id = 1048, .kind = Ctl_Label, .caption = " x  E.S.D."},
      {.id = 1014, .kind = Ctl_Label, .caption = "Others:"},
      {.id = kDum, .kind = Ctl_Menu,
       .items = {"None", "Criterion of Convergence is NOT applied (Profile Matching Mode)", "Local Divergence (Increase Chi**2)"},
       .value = 1},
      {.id = 1050, .kind = Ctl_Group_Box, .caption = "Relaxation Factors for Shifts"},
      {.id = 1058, .kind = Ctl_Label, .caption = "Atomic"},
      {.id = kRat, .kind = Ctl_Real_Edit, .caption = "1.00", .format = "(f5.2)"},
      {.id = 1057, .kind = Ctl_Label, .caption = "Anisotropic"},
      {.id = kRan, .kind = Ctl_Real_Edit, .caption = "1.00", .format = "(f5.2)"},
      {.id = 1021, .kind = Ctl_Label, .caption = "Profile"},
      {.id = kRpr, .kind = Ctl_Real_Edit, .caption = "1.00", .format = "(f5.2)"},
      {.id = 1056, .kind = Ctl_Label, .caption = "Global"},
      {.id = kRgl, .kind = Ctl_Real_Edit, .caption = "1.00", .format = "(f5.2)"},
      {.id = kBraggR, .kind = Ctl_Check_Box, .caption = "Bragg R-Factor excluding  reflections limiting excluded regions"},
      {.id = 1017, .kind = Ctl_Group_Box, .caption = "Reflections ordering"},
      {.id = kIasFirst, .kind = Ctl_Radio, .caption = "Only at the first cycle", .group = 1, .value = 1},
      {.id = kIasEach, .kind = Ctl_Radio, .caption = "Each cycle", .group = 1},
      {.id = kPatternTabs, .kind = Ctl_Tab, .pages = {kPatternPages.begin(), kPatternPages.end()}},
      {.id = kPhaseTabs, .kind = Ctl_Tab, .pages = {kPhasePages.begin(), kPhasePages.end()}},
      {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
      {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"},
  };
  d.push_back(main);
  for (int q = 1; q <= 7; ++q) d.push_back(Pattern_Page(kPatternPages[static_cast<std::size_t>(q - 1)], q));
  for (int f = 1; f <= 16; ++f) d.push_back(Phase_Page(kPhasePages[static_cast<std::size_t>(f - 1)], f));
  Add_Dialogs(d);
  // Lists the controls that the code here reads, writes or reacts to, with the kind each has in
  // the resources above. Labels, group boxes, OK and Cancel are left out. A control whose kind
  // changes in the rows must change here too.
  std::vector<Control_Use> u = {
      {kRefinement, kNcy, Ctl_Integer_Spinner}, {kRefinement, kEps, Ctl_Real_Edit}, {kRefinement, kDum, Ctl_Menu},
      {kRefinement, kRat, Ctl_Real_Edit}, {kRefinement, kRan, Ctl_Real_Edit}, {kRefinement, kRpr, Ctl_Real_Edit},
      {kRefinement, kRgl, Ctl_Real_Edit}, {kRefinement, kBraggR, Ctl_Check_Box}, {kRefinement, kIasFirst, Ctl_Radio},
      {kRefinement, kIasEach, Ctl_Radio}, {kRefinement, kPatternTabs, Ctl_Tab}, {kRefinement, kPhaseTabs, Ctl_Tab}};
  for (int p : kPatternPages)
    for (auto [id, k] : {std::pair{kIwg0, Ctl_Radio}, {kIwg1, Ctl_Radio}, {kIwg2, Ctl_Radio}, {kSte, Ctl_Integer_Spinner},
                         {kBackground, Ctl_Push_Button}, {kInstrumental, Ctl_Push_Button}, {kMicroAbs, Ctl_Push_Button}})
      u.push_back({p, id, k});
  for (int p : kPhasePages) {
    for (int id : {kAtoms, kPropVectors, kProfile, kMicro, kHklShifts, kFurther}) u.push_back({p, id, Ctl_Push_Button});
    for (int q = 0; q < 7; ++q) u.push_back({p, kPatternRadio1 + q, Ctl_Radio});
  }
  Add_Uses(u);
  Register_Atom_Dialogs();
  Register_Profile_Dialogs();
  Register_Instrumental_Dialogs();
  Register_Background_Dialogs();
  Register_Intensity_Dialogs();
  Register_Kvector_Dialogs();
  Register_Further_Dialogs();
  Register_Hkl_Shifts_Dialogs();
  Register_Size_Strain_Dialogs();
  Register_Cone_Atom_Dialogs();
  Register_Rigid_Body_Dialogs();
  Register_Magnetic_Atom_Dialogs();
  Register_Nuclear_Magnetic_Dialogs();
  Register_Modulated_Atom_Dialogs();
  Register_Mode_Atom_Dialogs();
}

// Fills the dialog from the run header, then runs it with handlers that capture this function's
// locals by reference, so ev must not outlive the call. Edits to the main fields and pattern pages
// stay in the controls until OK; the sub-dialogs opened by the buttons work on their own.
void Show_Refinement_Dialog() {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Run_Header& h = m.Head;
  WDialogLoad(kRefinement);
  int current_pattern = h.NPATT >= 1 ? 1 : 0;
  int current_phase = h.Nph >= 1 ? 1 : 0;
  // With a single phase and a single pattern the phase must belong to that pattern; otherwise its
  // page would come up with the Profile buttons disabled. This is written to the model at opening,
  // not on OK.
  if (h.NPATT == 1 && h.Nph == 1) m.Phases[0].Phase_Contribution[0] = 1;
  for (int q = h.NPATT + 1; q <= 7; ++q) WDialogTabState(kPatternTabs, kPatternPages[static_cast<std::size_t>(q - 1)], 0);
  for (int f = h.Nph + 1; f <= 16; ++f) WDialogTabState(kPhaseTabs, kPhasePages[static_cast<std::size_t>(f - 1)], 0);
  WDialogPutInteger(kNcy, h.NCY);
  std::vector<Shown_Real> reals = {{kEps, &h.Eps, ""}, {kRat, &h.R_at, ""}, {kRan, &h.R_an, ""}, {kRpr, &h.R_pr, ""},
                                   {kRgl, &h.R_gl, ""}};
  // The text is read back rather than formatted here, so the later comparison uses exactly what
  // the kit displayed.
  for (Shown_Real& r : reals) {
    WDialogPutReal(r.field, *r.target, "(f5.2)");
    WDialogGetString(r.field, r.shown);
  }
  // Menu options count from 1 while Dum counts from 0, so Dum 2 is option 3. Dum 3 is not in the
  // menu: the Bragg R check box stands for it. Any other value leaves the menu on its preset first
  // option.
  if (h.Dum >= 0 && h.Dum <= 2) {
    WDialogPutOption(kDum, h.Dum + 1);
  } else if (h.Dum == 3) {
    WDialogFieldState(kDum, Field_Disabled);
    WDialogPutCheckBox(kBraggR, 1);
  }
  if (h.Ias == 0) WDialogPutRadioButton(kIasFirst);
  else if (h.Ias == 1) WDialogPutRadioButton(kIasEach);
  Select_Pattern_Page(current_pattern);
  Select_Phase_Page(std::max(current_phase, 1));
  WDialogSelect(kRefinement);
  // What each choice showed at opening, so that a value the dialog cannot show is kept.
  int ias_shown = 0, dum_shown = 0;
  WDialogGetRadioButton(kIasFirst, ias_shown);
  WDialogGetMenu(kDum, dum_shown);
  std::vector<int> iwg_shown(7, 0);
  for (int q = 1; q <= std::clamp(h.NPATT, 0, 7); ++q) {
    // OK reads all pages, including those the user never opens. Without this filling, an unopened
    // page would hand back its preset values and overwrite the pattern's Ste and Iwg. The current
    // pattern was already filled by Select_Pattern_Page.
    if (q != current_pattern) {
      // pages not yet turned to show their values when first selected
      WDialogSelect(kPatternPages[static_cast<std::size_t>(q - 1)]);
      const rivano::Pattern_Header& pat = h.Pat[static_cast<std::size_t>(q - 1)];
      WDialogPutInteger(kSte, pat.Ste);
      if (pat.Iwg == 1) WDialogPutRadioButton(kIwg1);
      else if (pat.Iwg == 2) WDialogPutRadioButton(kIwg2);
    }
    WDialogSelect(kPatternPages[static_cast<std::size_t>(q - 1)]);
    // Recorded for each pattern after its page is filled, so that OK can tell a choice by the user
    // from the button that happened to be showing.
    WDialogGetRadioButton(kIwg0, iwg_shown[static_cast<std::size_t>(q - 1)]);
  }
  WDialogSelect(kRefinement);

  Dialog_Events ev;
  ev.tab = [&](int, int entered) {
    if (int q = Index_Of(kPatternPages.data(), 7, entered); q > 0) {
      current_pattern = q;
      Select_Pattern_Page(q);
    } else if (int f = Index_Of(kPhasePages.data(), 16, entered); f > 0) {
      current_phase = f;
      Select_Phase_Page(f);
    }
    WDialogSelect(kRefinement);
  };
  // The check box and the menu both set Dum, so the menu is closed while the box is ticked.
  ev.field = [&](const Win_Message& msg) {
    if (msg.win != kRefinement || msg.value1 != kBraggR) return;
    int on = 0;
    WDialogGetCheckBox(kBraggR, on);
    WDialogFieldState(kDum, on ? Field_Disabled : Field_Enabled);
  };
  ev.button = [&](int page, int b) {
    if (int q = Index_Of(kPatternPages.data(), 7, page); q > 0) {
      if (q > h.NPATT) return;
      const rivano::Pattern_Header& pat = h.Pat[static_cast<std::size_t>(q - 1)];
      // With the signed number, 2 and above or -5 and below open the list of points, -2 opens
      // nothing, and the rest (-4, -3, -1, 0, 1) open the coefficients. Nba 6 with a negative sign
      // gives -6 and so the points; Nba 3 gives -3 and so the coefficients.
      const int nba = pat.Nba * (pat.Background_Sign < 0 ? -1 : 1);
      if (b == kInstrumental) Show_Instrumental_Parameters_Dialog(q);
      else if (b == kMicroAbs) Show_Micro_Absorption_Dialog(q);
      else if (b == kBackground && (nba >= 2 || nba <= -5)) Show_Background_Points_Dialog(q);
      else if (b == kBackground && nba != -2) Show_Background_Coefficients_Dialog(q);
      else if (b != kBackground) Show_Not_Built_Dialog(b);
    } else if (int f = Index_Of(kPhasePages.data(), 16, page); f > 0) {
      if (f > h.Nph) return;
      if (b == kAtoms) {
        Choose_Atom_Dialog(f);
      } else if (b == kProfile || b == kMicro || b == kHklShifts || b == kFurther) {
        const int q = Chosen_Pattern(page);
        // No dialog opens without a valid pattern. Returning early is fine for the selection, as
        // Chosen_Pattern has already selected the main dialog again.
        if (q < 1 || q > h.NPATT) return;
        const int irf = std::abs(m.Phases[static_cast<std::size_t>(f - 1)].Irf[static_cast<std::size_t>(q - 1)]);
        if (b == kProfile && irf != 4) Show_Profile_Parameters_Dialog(f, q);
        else if (b == kProfile) Show_Integrated_Intensities_Dialog(f, q);
        else if (b == kFurther) Show_Further_Parameters_Dialog(f, q);
        else if (b == kHklShifts) Show_Hkl_Shifts_Dialog(f, q);
        else if (b == kMicro) Show_Size_Strain_Dialog(f, q);
        else Show_Not_Built_Dialog(b);
      } else if (b == kPropVectors) {
        Show_Kvector_Dialog(f);
      }
    }
    WDialogSelect(kRefinement);
  };
  // Works in two passes: all fields are read into locals and checked, and then the header is
  // written. A refusal therefore leaves the header as it was.
  ev.ok = [&]() {
    WDialogSelect(kRefinement);
    // Clears an error left by earlier kit calls, which the check after the reads would otherwise
    // take for an undefined field.
    Kit_Clear_Error();
    int ncy = 0, ias = 0, bragg = 0, dum = 0;
    WDialogGetInteger(kNcy, ncy);
    std::vector<double> values(reals.size());
    for (std::size_t i = 0; i < reals.size(); ++i) WDialogGetReal(reals[i].field, values[i]);
    WDialogGetRadioButton(kIasFirst, ias);
    WDialogGetCheckBox(kBraggR, bragg);
    WDialogGetMenu(kDum, dum);
    struct Page_Values {
      int ste = 0, iwg = 0;
    };
    std::vector<Page_Values> pages(static_cast<std::size_t>(std::clamp(h.NPATT, 0, 7)));
    for (std::size_t q = 0; q < pages.size(); ++q) {
      WDialogSelect(kPatternPages[q]);
      WDialogGetInteger(kSte, pages[q].ste);
      WDialogGetRadioButton(kIwg0, pages[q].iwg);
    }
    WDialogSelect(kRefinement);
    if (Kit_Error() != Err_None) {
      gemlat::Error_Message("Some fields are undefined");
      WDialogSelect(kRefinement);
      return false;
    }
    h.NCY = ncy;
    for (std::size_t i = 0; i < reals.size(); ++i) {
      std::string now;
      WDialogGetString(reals[i].field, now);
      // A field shows two decimals, so storing the number read would round the model. An R_at of
      // 0.456 shows as 0.46: left alone it stays 0.456, while typing 0.50 stores 0.5. Trimming
      // keeps padding from counting as an edit.
      if (ftext::Trimmed_Both(now) != ftext::Trimmed_Both(reals[i].shown))
        *reals[i].target = static_cast<float>(values[i]);
    }
    // A setting the dialog does not offer (Ias, Dum or Iwg out of its choices) stays as
    // it was unless the user chose another.
    if (ias >= 1 && (ias != ias_shown || h.Ias == 0 || h.Ias == 1)) h.Ias = ias - 1;
    // The ticked box wins over the menu. An old value of 3 counts as replaceable, so clearing the
    // box stores the menu's choice: option 1 gives 0. A Dum of 7 stays 7 while the menu still
    // shows what it did at opening, but picking option 3 stores 2.
    if (bragg) h.Dum = 3;
    else if (dum >= 1 && (dum != dum_shown || (h.Dum >= 0 && h.Dum <= 3))) h.Dum = dum - 1;
    for (std::size_t q = 0; q < pages.size(); ++q) {
      h.Pat[q].Ste = pages[q].ste;
      // The old Iwg decides whether an unchanged button may be stored. An Iwg of 4 opens with
      // Least Squares showing and is kept if nothing is picked; choosing Unit Weights, button 3,
      // stores 2.
      const int old = h.Pat[q].Iwg;
      if (pages[q].iwg >= 1 && (pages[q].iwg != iwg_shown[q] || (old >= 0 && old <= 2))) h.Pat[q].Iwg = pages[q].iwg - 1;
    }
    return true;
  };
  Run_Dialog(kRefinement, "dialog_refinement.htm", ev);
}

}  // namespace cardel
