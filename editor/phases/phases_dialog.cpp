/*
 * Keeps the list of phases in the editor's model: one dialog shows a phase at a time, lets the
 * user step through, add and delete phases, and opens the symmetry and contribution dialogs for
 * the phase shown. The handlers inside Show_Phases_Dialog share the number of that phase, counted
 * from 1, with 0 for none. A step to another phase goes store, show, button states, so that the
 * fields reach the model before they are overwritten. A new phase has its slot reset by
 * Fresh_Phase_Slot first and is counted in Nph after that.
 */
#include "editor/phases/phases_dialog.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/patterns/pattern_slots.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/manage/pattern_management.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/symmetry_constraints.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kPhases = 101 };
enum : int {
  kName = 1239, kKind = 1270, kAtz = 1268, kAtzAuto = 1205, kAtzUser = 1206, kContribution = 1283, kSymmetry = 1232,
  kFirst = 1136, kPrevious = 1137, kAdd = 1138, kDelete = 1139, kNext = 1140, kLast = 1141,
};
// A value's place here is its place in the kind menu: option 5 is kJbt[4], which is -2. The
// captions in Register_Phases_Dialogs must keep the same order, or the dialog stores another Jbt
// than the one it names.
constexpr int kJbt[14] = {0, 1, -1, 2, -2, 3, -3, 4, 5, 10, -10, 15, -15, 6};
// Options count from 1, which leaves 0 free for a Jbt the menu does not hold. Option_Of(-3) finds
// index 6 and gives 7.
int Option_Of(int jbt) {
  for (int i = 0; i < 14; ++i)
    if (kJbt[i] == jbt) return i + 1;
  return 0;
}

}  // namespace

// The data of a phase is spread over the model and several tables beside it, so each is reset by
// itself; a new Phase_Record alone would leave the slot's earlier restraints, commands and
// operators in place. A k outside 1 to NPHT changes nothing. Nph is left to the caller.
void Fresh_Phase_Slot(int k) {
  if (k < 1 || k > rivano::lim::NPHT) return;
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  const std::size_t a = static_cast<std::size_t>(k - 1);
  // What a new file's phase 1 holds, taken from the template of a new file.
  rivano::Phase_Record fresh;
  const rivano::Phase_Record& model_phase = New_File_Phase();
  fresh = model_phase;
  fresh.Nat = 0;
  fresh.Phase_Name = "Phase " + std::to_string(k);
  const int npatt = std::clamp(m.Head.NPATT, 0, rivano::lim::NPATT);
  // Runs over the full length of the arrays, not just the patterns in use, so that the places of
  // patterns not yet there also hold the template's first-pattern values.
  for (int q = 1; q <= rivano::lim::NPATT; ++q) {
    const std::size_t k = static_cast<std::size_t>(q - 1);
    fresh.Phase_Contribution[k] = q == 1 && npatt >= 1 ? 1 : 0;
    fresh.Pp[k] = model_phase.Pp[0];
    // The phase is calculated for each pattern's own kind and job, with its peak shape (as
    // the phases the file gave are): not those of a new file's X-ray pattern.
    if (q <= npatt) {
      fresh.Pp[k].Jtyp = m.Head.Pat[k].Job;
      fresh.Pp[k].Npr = m.Head.Pat[k].Npr;
    }
    fresh.Irf[k] = model_phase.Irf[0];
    fresh.Constrained_Cell[k] = model_phase.Constrained_Cell[0];
  }
  m.Phases[a] = fresh;
  m.Cell_Limit_Table[a] = rivano::Cell_Limits{};
  rivano::Phase_Profile().Phases[a].reset();
  rivano::Restraints_Tail().Phases[a] = rivano::Phase_Restraints{};
  rivano::Dlim()[a] = {};
  rivano::Mode_Blocks().Phases[a] = rivano::Phase_Modes{};
  rivano::Phase_Command_Data().Phase[a] = rivano::Phase_Commands{};
  rivano::Symmetry_Of(k) = rivano::Phase_Symmetry{};
  rivano::Atom_Section_State& atoms = rivano::Atom_Section_Data();
  atoms.Transform[a] = {};
  atoms.Used_Vector[a].clear();
  atoms.Modulation_Vector[a].clear();
  atoms.Rigid_Radians[a] = false;
  atoms.Layer_Fractional[a] = false;
  atoms.Sash[a].clear();
  atoms.Frames[a].clear();
  auto& pp = m.Phase_Pattern_Parameters;
  const std::vector<float>& values = New_File_Phase_Values();
  for (int q = 1; q <= pp.patterns; ++q)
    for (int s = 1; s <= rivano::lim::MPAR; ++s) {
      // An empty template list gives zeros. One that is not empty must hold MPAR values, as s runs
      // that far.
      pp.V(k, s, q) = values.empty() ? 0.0f : values[static_cast<std::size_t>(s - 1)];
      pp.C(k, s, q) = 0.0f;
      pp.N(k, s, q) = 0;
    }
}

// Also registers the dialogs opened by the Symmetry and Contribution buttons, so this one call
// sets up the whole group.
void Register_Phases_Dialogs() {
  std::vector<std::string> kinds = {"Structural Model (Rietveld Method)",
                                    "Magnetic Phase (Rietveld Method)",
                                    "Magnetic Phase with magnetic moments in spherical mode (Rietveld Method)",
                                    "Profile Matching with constant scale factor",
                                    "Profile Matching with constant scale factor using CODFILn.HKL external file",
                                    "Profile Matching with constant relative intensities",
                                    "Profile Matching with constant relative intensities using CODFILn.HKL external file",
                                    "Intensities of nuclear reflections are calculated using Rigid Body",
                                    "Intensities of magnetic reflections are calculated using conical magnetic structures in real space",
                                    "Nuclear and Magnetic phase",
                                    "Nuclear and Magnetic phase using spherical components",
                                    "Commensurate modulated crystal structure",
                                    "Commensurate modulated structure with spherical components for magnetic contribution",
                                    "Symmetry modes"};
  Add_Dialogs({{.id = kPhases,
                .caption = "Phases Information",
                .rows = {{.id = 1050, .kind = Ctl_Group_Box, .caption = "General Information on Phases"},
                         {.id = 1298, .kind = Ctl_Label, .caption = "Name of Phase :"},
                         {.id = kName, .kind = Ctl_Edit, .rows = 164},
                         {.id = 1013, .kind = Ctl_Label, .caption = "Calculation:"},
                         {.id = kKind, .kind = Ctl_Menu, .items = kinds, .value = 1},
                         {.id = 1010, .kind = Ctl_Label, .caption = "Coefficient to calculate the weight percentage of the Phase:"},
                         {.id = kAtz, .kind = Ctl_Real_Edit, .caption = "0.00", .lo = 0, .hi = 1.0e15, .format = "(f8.2)"},
                         {.id = kAtzAuto, .kind = Ctl_Radio, .caption = "Calculated automatically", .group = 1, .value = 1},
                         {.id = kAtzUser, .kind = Ctl_Radio, .caption = "Provided by user", .group = 1},
                         // each button with the label after it that tells what it does
                         {.id = kContribution, .kind = Ctl_Push_Button, .caption = "Contribution to Patterns"},
                         {.id = 1011, .kind = Ctl_Label, .caption = "Contribution to patterns, preferred orientation direction, reflection list, ..."},
                         {.id = kSymmetry, .kind = Ctl_Push_Button, .caption = "Symmetry"},
                         {.id = 1012, .kind = Ctl_Label, .caption = "Space Group symbol/number, symmetry operators, basis functions, etc"},
                         {.id = kFirst, .kind = Ctl_Push_Button, .caption = "First Phase"},
                         {.id = kPrevious, .kind = Ctl_Push_Button, .caption = "Previous Phase"},
                         {.id = kAdd, .kind = Ctl_Push_Button, .caption = "Add Phase"},
                         {.id = kDelete, .kind = Ctl_Push_Button, .caption = "Delete Phase"},
                         {.id = kNext, .kind = Ctl_Push_Button, .caption = "Next Phase"},
                         {.id = kLast, .kind = Ctl_Push_Button, .caption = "Last Phase"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  std::vector<Control_Use> u = {{kPhases, kName, Ctl_Edit}, {kPhases, kKind, Ctl_Menu}, {kPhases, kAtz, Ctl_Real_Edit},
                                {kPhases, kAtzAuto, Ctl_Radio}, {kPhases, kAtzUser, Ctl_Radio}};
  for (int b : {kContribution, kSymmetry, kFirst, kPrevious, kAdd, kDelete, kNext, kLast}) u.push_back({kPhases, b, Ctl_Push_Button});
  Add_Uses(u);
  Register_Symmetry_Dialogs();
  Register_Contribution_Dialogs();
}

// The handlers are lambdas that share f, the texts shown and the header h by reference; a change
// of h.Nph is a change of the model. The fields go into the model when the user moves, adds a
// phase or presses OK, not at OK alone.
void Show_Phases_Dialog() {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Run_Header& h = m.Head;
  WDialogLoad(kPhases);
  // The record of phase f is Phases[f - 1], so f must be at least 1 wherever it is used as an
  // index; the handlers test for 0 first.
  int f = h.Nph >= 1 ? 1 : 0;
  auto set = [](std::initializer_list<int> ids, bool on) {
    for (int id : ids) WDialogFieldState(id, on ? Field_Enabled : Field_Disabled);
  };
  // What the fields showed for the current phase: a field left as shown keeps the model's
  // value (a name past the field, a kind the list does not hold, an ATZ with more digits).
  std::string name_shown, atz_shown;
  int kind_shown = 0, radio_shown = 0;
  auto show = [&](int p) {
    f = p;
    if (f < 1) return;
    const rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
    char t[16];
    std::snprintf(t, sizeof t, "%-3d", f % 100);
    WDialogTitle("Phase Information: Phase " + std::string(t));
    WDialogPutString(kName, ph.Phase_Name);
    // A Jbt that is not in kJbt puts no option. Since kind_shown is read back below, store leaves
    // such a Jbt alone until the user picks another kind.
    if (int o = Option_Of(ph.Jbt); o > 0) WDialogPutOption(kKind, o);
    // The radio buttons follow the phase shown, not the phase shown before.
    if (std::fabs(ph.ATZ) > 0.001f) {
      // The size of ATZ alone decides the button: above 0.001 it counts as the user's, while 0 or
      // 0.0005 shows as automatic with 0.00 in the field.
      WDialogPutRadioButton(kAtzUser);
      WDialogFieldState(kAtz, Field_Enabled);
      WDialogPutReal(kAtz, ph.ATZ, "(f8.2)");
    } else {
      WDialogPutRadioButton(kAtzAuto);
      WDialogPutReal(kAtz, 0.0, "(f8.2)");
      WDialogFieldState(kAtz, Field_Disabled);
    }
    // Read back from the fields instead of copied from the model, so that store compares like with
    // like. An ATZ of 12.3456 shows as 12.35, and while that text stands the model keeps 12.3456.
    WDialogGetString(kName, name_shown);
    WDialogGetString(kAtz, atz_shown);
    WDialogGetMenu(kKind, kind_shown);
    WDialogGetRadioButton(kAtzAuto, radio_shown);
  };
  // The fields of the phase shown into the model (also when the user moves to another).
  auto store = [&]() -> bool {
    // With no phase shown there is nothing to store, and this counts as success so that Add works
    // on an empty list.
    if (f < 1) return true;
    rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
    std::string name, atz_text;
    int kind = 0, radio = 0;
    WDialogGetString(kName, name);
    WDialogGetString(kAtz, atz_text);
    WDialogGetMenu(kKind, kind);
    WDialogGetRadioButton(kAtzAuto, radio);
    double atz = ph.ATZ;
    // The number is parsed only when the user's button is on and the text or the button has
    // changed; otherwise atz stays at the model's value.
    if (radio == 2 && (atz_text != atz_shown || radio != radio_shown)) {
      Kit_Clear_Error();
      WDialogGetReal(kAtz, atz);
      if (Kit_Error() != Err_None) {
        gemlat::Error_Message("The coefficient of the weight percentage must be a number from 0 to 1.0E15");
        WDialogSelect(kPhases);
        // This return comes before the first write to ph, so a refused coefficient leaves the name
        // and the kind unstored as well.
        return false;
      }
    }
    if (name != name_shown) ph.Phase_Name = ftext::Trimmed_Both(name).substr(0, 164);
    if (kind != kind_shown && kind >= 1 && kind <= 14) ph.Jbt = kJbt[kind - 1];
    // Automatic is stored as 0, which show turns back into the first radio button.
    if (radio != radio_shown || atz_text != atz_shown) ph.ATZ = radio == 1 ? 0.0f : static_cast<float>(atz);
    return true;
  };
  if (h.Nph == 0) {
    set({kFirst, kPrevious, kDelete, kNext, kLast, kContribution, kSymmetry, kName, kKind}, false);
    WDialogFieldState(kAtz, Field_Disabled);
  } else {
    set({kFirst, kPrevious}, false);
    if (h.Nph == 1) set({kNext, kLast}, false);
    show(1);
  }
  if (h.NPATT == 0) WDialogFieldState(kContribution, Field_Disabled);
  // A lone phase is made to contribute to a lone pattern. OK does this again, because adding and
  // deleting can leave another phase in the first slot.
  if (h.Nph == 1 && h.NPATT == 1) m.Phases[0].Phase_Contribution[0] = 1;
  auto states_after = [&]() {
    // The order of the tests matters: a lone phase is both first and last, so it must be caught
    // before the f == h.Nph case, which would enable First and Previous.
    if (f == 0) {
      set({kFirst, kPrevious, kDelete, kNext, kLast, kContribution, kSymmetry, kName, kKind}, false);
    } else if (f == 1 && h.Nph == 1) {
      set({kFirst, kPrevious, kNext, kLast}, false);
      set({kDelete}, true);
    } else if (f == h.Nph) {
      set({kFirst, kPrevious, kDelete}, true);
      set({kNext, kLast}, false);
    } else if (f == 1) {
      set({kFirst, kPrevious}, false);
      set({kDelete, kNext, kLast}, true);
    } else {
      set({kFirst, kPrevious, kDelete, kNext, kLast}, true);
    }
  };
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 != kAtzAuto && msg.value1 != kAtzUser) return;
    int radio = 0;
    WDialogGetRadioButton(kAtzAuto, radio);
    if (radio == 1) {
      WDialogPutReal(kAtz, 0.0, "(f8.2)");
      WDialogFieldState(kAtz, Field_Disabled);
    } else if (f >= 1) {
      WDialogFieldState(kAtz, Field_Enabled);
      // Going back to the user's coefficient brings up the model's ATZ, not a number typed before
      // the switch.
      WDialogPutReal(kAtz, m.Phases[static_cast<std::size_t>(f - 1)].ATZ, "(f8.2)");
    }
  };
  ev.button = [&](int, int b) {
    switch (b) {
      case kFirst: case kPrevious: case kNext: case kLast: {
        // This has to come before show, which changes f and refills the fields. When it refuses,
        // the phase stays on screen with what the user typed.
        if (!store()) return;
        // Held within the list at both ends: Previous at phase 1 stays at 1, and Next at the last
        // phase stays there.
        const int to = b == kFirst ? 1 : b == kPrevious ? std::max(f - 1, 1) : b == kNext ? std::min(f + 1, h.Nph) : h.Nph;
        show(to);
        states_after();
        break;
      }
      case kAdd: {
        if (h.Nph >= rivano::lim::NPHT) {
          gemlat::Info_Message("The editor holds at most " + std::to_string(rivano::lim::NPHT) + " phases");
          WDialogSelect(kPhases);
          return;
        }
        if (!store()) return;
        // The slot is reset while it still lies just past the list, and then Nph takes it in: with
        // 2 phases, slot 3 is filled and shown as phase 3.
        Fresh_Phase_Slot(h.Nph + 1);
        h.Nph += 1;
        m.Phase_Headers_Read = std::max(m.Phase_Headers_Read, h.Nph);
        // The first phase turns on what an empty list had turned off; the next line takes the
        // contribution button back when there is no pattern.
        if (h.Nph == 1) set({kContribution, kSymmetry, kName, kKind}, true);
        if (h.NPATT == 0) WDialogFieldState(kContribution, Field_Disabled);
        show(h.Nph);
        set({kFirst, kPrevious}, f != 1);
        set({kDelete}, true);
        set({kNext, kLast}, false);
        break;
      }
      case kDelete: {
        // The fields are not stored here, since they belong to the phase that goes.
        if (f < 1) return;
        if (f < h.Nph) {
          // The phase leaves every per-phase item and its atoms the shared atom table; the
          // later phases move down one slot.
          rivano::Delete_Phase(f);
          // The count drops only when phase f is one of those counted: at 3, deleting phase 2
          // gives 2, while deleting phase 4 leaves 3.
          if (m.Phase_Headers_Read >= f) m.Phase_Headers_Read = std::max(0, m.Phase_Headers_Read - 1);
          Renumber_On_Save() = true;
        } else {
          // No later phase has to move, so the atoms are taken out and the slot falls past the end
          // of the list; Fresh_Phase_Slot resets it when a phase is next added there.
          Resize_Phase_Atoms(f, 0);
          m.Phase_Headers_Read = std::min(m.Phase_Headers_Read, h.Nph - 1);
        }
        h.Nph = std::max(h.Nph - 1, 0);
        // After a middle phase goes, f stays and now names the phase that moved down into its
        // slot. After the last one goes, the phase before it is shown: deleting 3 of 3 shows 2.
        show(std::min(f, h.Nph));
        if (h.Nph == 0) f = 0;
        states_after();
        break;
      }
      case kSymmetry: {
        int kind = 0;
        WDialogGetMenu(kKind, kind);
        // The kind on screen is passed on, though Jbt may not hold it yet, so that the symmetry
        // pages fit what the user has just chosen. Without a valid option the model's Jbt serves.
        if (f >= 1) Show_Symmetry_Dialog(f, kind >= 1 && kind <= 14 ? kJbt[kind - 1] : m.Phases[static_cast<std::size_t>(f - 1)].Jbt);
        break;
      }
      case kContribution:
        if (f >= 1 && h.NPATT >= 1) Show_Contribution_Dialog(f);
        break;
      default: break;
    }
    // The dialogs opened above select windows of their own, so this one is made current again.
    WDialogSelect(kPhases);
  };
  ev.ok = [&]() {
    if (!store()) return false;
    if (h.Nph == 1 && h.NPATT == 1) m.Phases[0].Phase_Contribution[0] = 1;
    return true;
  };
  Run_Dialog(kPhases, "dialog_phases.htm", ev);
}

}  // namespace cardel
