// The General dialog (title, kind of job, optimisation switch) and the Simulated Annealing
// Options dialog it opens.
#include <algorithm>
#include <cstdio>

#include "editor/frame/dialog_loop.h"
#include "editor/shell/resources.h"
#include "editor/shell/shell_dialogs.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"

namespace cardel {

namespace {

using namespace kit;

// WDialogLoad and WDialogSelect take a dialog id, whereas the get and put calls name only a field.
// They therefore act on the dialog selected at that moment, which is why the handlers select their
// own dialog again after another window has been up.
enum : int { kGeneral = 103, kAnnealing = 146 };
enum : int { kTitle = 1023, kCryProfile = 1001, kCrySingle = 1002, kCryAnneal = 1003, kSaOptions = 1040, kOpt = 1038 };
enum : int {
  kAlgorithm = 1220, kInitConf = 1223, kTini = 1221, kAnneal = 1285, kNumTemps = 1224, kAccept = 1225,
  kAcceptLabel = 1009, kNcyclm = 1226, kNumThCyc = 1227, kNsolu = 1217, kNumRef = 1218, kSeed = 1029,
  kNscalef = 1219, kSwap = 1228, kSwapCycles = 1229, kRealImag = 1230, kSwitchGrid = 1231,
};

// Two captions for one label. The percentage text is also the registered caption, so it matches
// the menu's initial first entry, and only the two Corana entries need the label rewritten when
// the dialog opens.
const char* const kPercentLabel = "Percentage of accepted configurations for convergence:";
const char* const kStepLabel = "Lowest admissible average step for convergence:";

// The title as the dialog shows it: without leading blanks and without "COMM", 80
// characters.
std::string Shown_Title(const std::string& title) {
  // The first cut to 80 serves titles without the prefix. When the prefix is found, the cut starts
  // again from the full title, so "COMM" followed by 80 characters still shows all 80 rather than
  // 76.
  std::string t = ftext::Trimmed_Both(title).substr(0, 80);
  if (t.compare(0, 4, "COMM") == 0) t = ftext::Trimmed_Both(ftext::Trimmed_Both(title).substr(4)).substr(0, 80);
  return t;
}

// Sets the row count before labelling, since rows 1 to n must exist to carry a label. Rows are
// counted from 1, unlike the vector that holds their ticks.
void Label_Switch_Rows(int n) {
  WGridRows(kSwitchGrid, n);
  for (int i = 1; i <= n; ++i) WGridLabelRow(kSwitchGrid, i, "Coefficient #" + std::to_string(i));
}

}  // namespace

// Describes both dialogs as data; the Show functions then load them by id. Limits stated here are
// partly repeated in the handlers: the 0 to 50 range of kRealImag is also the clamp in the
// annealing field handler, so change both together.
void Register_General_Dialogs() {
  Add_Dialogs({
      {.id = kGeneral,
       .caption = "General Information",
       .rows = {
           {.id = 1017, .kind = Ctl_Group_Box, .caption = "Title"},
           {.id = kTitle, .kind = Ctl_Edit, .rows = 80},
           {.id = 1079, .kind = Ctl_Group_Box, .caption = "Calculations"},
           {.id = kCryProfile, .kind = Ctl_Radio, .caption = "Refinement/Calculation of a Powder Diffraction Profile", .group = 1, .value = 1},
           {.id = kCrySingle, .kind = Ctl_Radio, .caption = "Refinement on Single Crystal Data / Integrated Intensity Data", .group = 1},
           {.id = kCryAnneal, .kind = Ctl_Radio, .caption = "Simulated Annealing Optimization (Integrated Intensities)", .group = 1},
           {.id = kSaOptions, .kind = Ctl_Push_Button, .caption = "S.A. Options"},
           {.id = kOpt, .kind = Ctl_Check_Box, .caption = "Optimize calculations according to the particular options used in this Job"},
           {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
           {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"},
       }},
      {.id = kAnnealing,
       .caption = "Simulated Annealing Options",
       .rows = {
           {.id = 1050, .kind = Ctl_Group_Box, .caption = "General Conditions for Simulated Annealing"},
           {.id = 1051, .kind = Ctl_Label, .caption = "Algorithm:"},
           {.id = kAlgorithm, .kind = Ctl_Menu,
            .items = {"Conventional Algorithm with Fixed Steps",
                      "Corana Algorithm using the whole interval as initial step (Adaptative Steps)",
                      "Corana Algorithm using the interval given by the user as initial step (Adaptative Steps)"},
            .value = 1},
           {.id = 1052, .kind = Ctl_Label, .caption = "Initial Configuration:"},
           {.id = kInitConf, .kind = Ctl_Menu, .items = {"Initial configuration is given by user", "Random configuration"}, .value = 1},
           {.id = 1053, .kind = Ctl_Label, .caption = "Starting Temperature:"},
           {.id = kTini, .kind = Ctl_Real_Edit, .caption = "0.000", .format = "(f8.3)"},
           {.id = 1054, .kind = Ctl_Label, .caption = "Cooling rate:"},
           {.id = kAnneal, .kind = Ctl_Real_Edit, .caption = "0.000", .format = "(f8.3)"},
           {.id = 1055, .kind = Ctl_Label, .caption = "Max. number of tested Temperatures:"},
           {.id = kNumTemps, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 10000},
           {.id = kAcceptLabel, .kind = Ctl_Label, .caption = kPercentLabel},
           {.id = kAccept, .kind = Ctl_Real_Edit, .caption = "0.000", .format = "(f8.3)"},
           {.id = 1057, .kind = Ctl_Label, .caption = "Number of Montecarlo cycles per Temperature: (>10-20 times the number of free parameters)"},
           {.id = kNcyclm, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 10000},
           {.id = 1058, .kind = Ctl_Label, .caption = "Number of Montecarlo cycles excluded from average calculations:"},
           {.id = kNumThCyc, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 1000},
           {.id = 1059, .kind = Ctl_Label, .caption = "Number of select best solutions (lower R-factor):"},
           // the refinement program keeps at most NSOL best solutions and refuses a file that asks for more
           {.id = kNsolu, .kind = Ctl_Integer_Spinner, .lo = 1, .hi = rivano::NSOL, .value = 1},
           {.id = 1060, .kind = Ctl_Label, .caption = "Number of reflections to be used in the current run:"},
           {.id = kNumRef, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 10000},
           {.id = 1061, .kind = Ctl_Label, .caption = "Seed for Random number Generator (Optional):"},
           {.id = kSeed, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 1000000},
           {.id = kNscalef, .kind = Ctl_Check_Box, .caption = "Scale factor calculated automatically"},
           {.id = kSwap, .kind = Ctl_Check_Box, .caption = "Allow interchange of atoms in S.A. Algorithm each"},
           {.id = kSwapCycles, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 10000},
           {.id = 1027, .kind = Ctl_Label, .caption = "Montecarlo cycles"},
           {.id = 1015, .kind = Ctl_Group_Box, .caption = "Magnetic Structures"},
           {.id = 1062, .kind = Ctl_Label, .caption = "Number of coefficients to be switched between real or pure imaginary:"},
           {.id = kRealImag, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 50},
           {.id = 1033, .kind = Ctl_Label, .caption = "(Useful only when basis functions of Irreducible representations are used)"},
           {.id = kSwitchGrid, .kind = Ctl_Grid, .columns = {{.kind = Col_Check_Box, .caption = "Switch"}}},
           {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
           {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"},
       }},
  });
  // Each triple repeats a field's dialog and control kind as declared above, for the fields that
  // the two Show functions read, write or react to. A control whose kind changes above needs the
  // same change here.
  Add_Uses({{kGeneral, kTitle, Ctl_Edit}, {kGeneral, kCryProfile, Ctl_Radio}, {kGeneral, kCrySingle, Ctl_Radio},
            {kGeneral, kCryAnneal, Ctl_Radio}, {kGeneral, kSaOptions, Ctl_Push_Button}, {kGeneral, kOpt, Ctl_Check_Box},
            {kAnnealing, kAlgorithm, Ctl_Menu}, {kAnnealing, kInitConf, Ctl_Menu}, {kAnnealing, kTini, Ctl_Real_Edit},
            {kAnnealing, kAnneal, Ctl_Real_Edit}, {kAnnealing, kNumTemps, Ctl_Integer_Spinner},
            {kAnnealing, kAccept, Ctl_Real_Edit}, {kAnnealing, kAcceptLabel, Ctl_Label},
            {kAnnealing, kNcyclm, Ctl_Integer_Spinner}, {kAnnealing, kNumThCyc, Ctl_Integer_Spinner},
            {kAnnealing, kNsolu, Ctl_Integer_Spinner}, {kAnnealing, kNumRef, Ctl_Integer_Spinner},
            {kAnnealing, kSeed, Ctl_Integer_Spinner}, {kAnnealing, kNscalef, Ctl_Check_Box},
            {kAnnealing, kSwap, Ctl_Check_Box}, {kAnnealing, kSwapCycles, Ctl_Integer_Spinner},
            {kAnnealing, kRealImag, Ctl_Integer_Spinner}, {kAnnealing, kSwitchGrid, Ctl_Grid}});
}

// Fills the dialog from the run header, installs the handlers and then runs the loop. The header
// is held by reference and changes only in the OK handler. The handlers capture locals by
// reference, so they are valid only while this function is running.
void Show_General_Dialog() {
  rivano::Run_Header& h = rivano::Pcr_Model_State().Head;
  WDialogLoad(kGeneral);
  // The options button starts disabled and is enabled only for kind 3, here when the dialog opens
  // and later in the field handler when the radio choice changes.
  WDialogFieldState(kSaOptions, Field_Disabled);
  const std::string shown = Shown_Title(h.Title);
  WDialogPutString(kTitle, shown);
  // Stored kinds 0, 1 and 3 have a button. Any other value gets the message, and General is
  // selected again so that the calls below still reach its fields.
  switch (h.Cry) {
    case 0: WDialogPutRadioButton(kCryProfile); break;
    case 1: WDialogPutRadioButton(kCrySingle); break;
    case 3:
      WDialogFieldState(kSaOptions, Field_Enabled);
      WDialogPutRadioButton(kCryAnneal);
      break;
    default: gemlat::Info_Message("Option not available in Cardel"); WDialogSelect(kGeneral); break;
  }
  WDialogPutCheckBox(kOpt, h.Opt ? 1 : 0);
  // Tells a choice made by the user from the state the radio group opened in. The OK handler needs
  // it because a stored kind of 2 has no button, so the group's position alone cannot show whether
  // that kind should be kept.
  bool radio_changed = false;
  Dialog_Events ev;
  ev.field = [&](const Win_Message& m) {
    if (m.value1 != kCryProfile && m.value1 != kCrySingle && m.value1 != kCryAnneal) return;
    radio_changed = true;
    int chosen = 0;
    // Asking for the first button of the group gives the position of the one that is set: 1
    // profile, 2 single crystal, 3 annealing. These positions are not the stored kinds.
    WDialogGetRadioButton(kCryProfile, chosen);
    WDialogFieldState(kSaOptions, chosen == 3 ? Field_Enabled : Field_Disabled);
  };
  // The annealing dialog stores its values on its own OK, separately from General's. It also
  // leaves itself selected, so General must be selected again before its fields are next used.
  ev.button = [&](int, int b) {
    if (b != kSaOptions) return;
    Show_Annealing_Options_Dialog();
    WDialogSelect(kGeneral);
  };
  // Compares the trimmed text with what was shown, not with the stored title. With the single
  // pattern layout, "COMM Quartz" is shown as "Quartz"; editing it to "Quartz 2" stores "COMM
  // Quartz 2", putting back the prefix that Shown_Title removed.
  ev.ok = [&]() {
    std::string text;
    WDialogGetString(kTitle, text);
    text = text.substr(0, 80);
    // A title the user left as shown is kept whole (its prefix and any text past 80
    // characters included).
    if (ftext::Trimmed_Both(text) != ftext::Trimmed_Both(shown))
      h.Title = h.Single_Pattern_Layout ? "COMM " + ftext::Trimmed_Both(text) : ftext::Trimmed_Both(text);
    int chosen = 0;
    WDialogGetRadioButton(kCryProfile, chosen);
    // Turns the button position into the stored kind: 1 gives 0, 2 gives 1 and 3 gives 3. Kind 2
    // is never produced here.
    const int cry = chosen == 2 ? 1 : chosen == 3 ? 3 : 0;
    // A kind the dialog does not offer stays as it was unless the user chose another.
    if (!(h.Cry == 2 && !radio_changed)) h.Cry = cry;
    int opt = 0;
    WDialogGetCheckBox(kOpt, opt);
    h.Opt = opt != 0;
    return true;
  };
  Run_Dialog(kGeneral, "dialog_general.htm", ev);
}

// Works by comparison: it fills the fields from the model, records the text each numeric field
// then shows, and on OK reads most of them only where that text has changed. The recording must
// come after the filling and before the loop, or untouched fields would count as edited.
void Show_Annealing_Options_Dialog() {
  rivano::Run_Tail& t = rivano::Restraints_Tail().Tail;
  WDialogLoad(kAnnealing);
  WDialogColour(kRealImag, -1, 65535);
  WDialogFieldState(kSwapCycles, Field_Disabled);
  WDialogFieldState(kSwitchGrid, Field_Disabled);
  // The menu order differs from the stored codes: 0 is entry 2, 1 is entry 3 and anything else is
  // entry 1. The OK handler applies the reverse mapping, so the two must be changed together.
  switch (t.NAlgor) {
    case 0: WDialogPutOption(kAlgorithm, 2); WDialogPutString(kAcceptLabel, kStepLabel); break;
    case 1: WDialogPutOption(kAlgorithm, 3); WDialogPutString(kAcceptLabel, kStepLabel); break;
    default: WDialogPutOption(kAlgorithm, 1); break;
  }
  WDialogPutOption(kInitConf, t.InitConf == 1 ? 1 : 2);
  // One number holds both the switch and the count: zero means no interchange, and any other value
  // is the number of cycles.
  if (t.ISwap != 0) {
    WDialogPutCheckBox(kSwap, 1);
    WDialogFieldState(kSwapCycles, Field_Enabled);
    WDialogPutInteger(kSwapCycles, t.ISwap);
  }
  // The searches keep 1 to NSOL best configurations: a count beyond that, which a run
  // refuses, is shown as the nearest one kept, and OK takes what is shown.
  const bool nsolu_beyond = t.Nsolu < 1 || t.Nsolu > rivano::NSOL;
  WDialogPutInteger(kNsolu, std::clamp(t.Nsolu, 1, rivano::NSOL));
  WDialogPutInteger(kNumRef, t.Num_Ref);
  WDialogPutCheckBox(kNscalef, t.Nscalef != 0 ? 1 : 0);
  // The model keeps the size and the sign apart, while the field shows one signed number: 0.25
  // with the flag set appears as -0.250. OK splits it again.
  const float accept = t.Accept_Negative ? -t.Accept : t.Accept;
  WDialogPutReal(kTini, t.T_ini, "(f8.3)");
  WDialogPutReal(kAnneal, t.Anneal, "(f8.3)");
  WDialogPutReal(kAccept, accept, "(f8.3)");
  WDialogPutInteger(kNumTemps, t.NumTemps);
  WDialogPutInteger(kNcyclm, t.Nconfg);
  WDialogPutInteger(kNumThCyc, t.NumThCyc);
  // A seed below 1 is not put in the field, so the value to compare with on OK is read back from
  // the field instead of being taken from the model.
  if (t.Seed_Random[0] >= 1) WDialogPutInteger(kSeed, t.Seed_Random[0]);
  int seed_shown = 0;
  WDialogGetInteger(kSeed, seed_shown);
  // Ticks come from the stored list, and rows past its end are left clear: a list of 1, 0 with n =
  // 3 gives ticked, clear, clear. The field handler calls this again whenever the count changes to
  // a nonzero value.
  auto tick_rows = [&](int n) {
    Label_Switch_Rows(n);
    for (int i = 1; i <= n; ++i) {
      const bool on = i <= static_cast<int>(t.Switch_Coefficients.size()) && t.Switch_Coefficients[static_cast<std::size_t>(i - 1)] != 0;
      WGridPutCellCheckBox(kSwitchGrid, 1, i, on ? 1 : 0);
    }
  };
  if (t.Var_Real_Imag != 0) {
    WDialogPutInteger(kRealImag, t.Var_Real_Imag);
    WDialogFieldState(kSwitchGrid, Field_Enabled);
    tick_rows(t.Var_Real_Imag);
  }
  // Values shown with three decimals that the user leaves alone keep their full value.
  auto shown_text = [](int field) {
    std::string s;
    WDialogGetString(field, s);
    return s;
  };
  // For example, a starting temperature of 5.12345 is shown as 5.123. If that text is unchanged on
  // OK, the model keeps 5.12345.
  const std::string tini_shown = shown_text(kTini), anneal_shown = shown_text(kAnneal), accept_shown = shown_text(kAccept);
  Dialog_Events ev;
  ev.field = [&](const Win_Message& m) {
    if (m.value1 == kSwap) {
      int on = 0;
      WDialogGetCheckBox(kSwap, on);
      WDialogFieldState(kSwapCycles, on ? Field_Enabled : Field_Disabled);
    } else if (m.value1 == kRealImag) {
      int n = 0;
      WDialogGetInteger(kRealImag, n);
      // A count that cannot be read leaves the grid as it is; the OK handler reads the field again
      // and reports the failure then.
      if (Kit_Error() != Err_None) return;
      n = std::clamp(n, 0, 50);
      WDialogFieldState(kSwitchGrid, n != 0 ? Field_Enabled : Field_Disabled);
      if (n != 0) tick_rows(n);
    } else if (m.value1 == kAlgorithm) {
      int o = 0;
      WDialogGetMenu(kAlgorithm, o);
      WDialogPutString(kAcceptLabel, o == 1 ? kPercentLabel : kStepLabel);
    }
  };
  // Integer fields: a value left as shown stays as the model has it (also one outside the
  // spinner's range, which the dialog cannot show otherwise).
  struct Int_Field {
    int field;
    int* target;
    std::string shown;
  };
  std::vector<Int_Field> ints = {{kNumRef, &t.Num_Ref, ""}, {kNsolu, &t.Nsolu, ""}, {kNumTemps, &t.NumTemps, ""},
                                 {kNcyclm, &t.Nconfg, ""}, {kNumThCyc, &t.NumThCyc, ""}};
  // The line break stands for a text the field will not show, so an out-of-range solution count
  // always counts as edited. A stored 0 is shown as 1, differs from the marker, and OK then reads
  // and stores 1.
  for (Int_Field& f : ints) f.shown = f.field == kNsolu && nsolu_beyond ? std::string("\n") : shown_text(f.field);
  const std::string swap_shown = shown_text(kSwapCycles);
  ev.ok = [&]() {
    // Clears any error still pending from earlier calls, such as a failed read in the field
    // handler, so that the check below reflects only the reads made here.
    Kit_Clear_Error();
    int algorithm = 0, init = 0, swap = 0, cycles = t.ISwap, nscalef = 0, seed = seed_shown, nswitch = 0;
    double tini = 0, anneal = 0, acc = 0;
    std::vector<int> values(ints.size());
    WDialogGetMenu(kAlgorithm, algorithm);
    WDialogGetMenu(kInitConf, init);
    WDialogGetCheckBox(kSwap, swap);
    // The cycle count is read only when the box is ticked and the text was edited. Otherwise the
    // stored count stands, and an unreadable entry in the disabled field cannot block OK.
    if (swap && shown_text(kSwapCycles) != swap_shown) WDialogGetInteger(kSwapCycles, cycles);
    WDialogGetCheckBox(kNscalef, nscalef);
    for (std::size_t i = 0; i < ints.size(); ++i) {
      // Starting from the model's value means an untouched field writes back exactly what it had:
      // 20000 temperatures stay 20000 although the spinner stops at 10000.
      values[i] = *ints[i].target;
      if (shown_text(ints[i].field) != ints[i].shown) WDialogGetInteger(ints[i].field, values[i]);
    }
    if (shown_text(kTini) != tini_shown) WDialogGetReal(kTini, tini);
    if (shown_text(kAnneal) != anneal_shown) WDialogGetReal(kAnneal, anneal);
    if (shown_text(kAccept) != accept_shown) WDialogGetReal(kAccept, acc);
    WDialogGetInteger(kSeed, seed);
    WDialogGetInteger(kRealImag, nswitch);
    // Everything is read before anything is stored: a field that cannot be read keeps the
    // dialog open and the model as it was.
    if (Kit_Error() != Err_None) {
      gemlat::Error_Message("Some fields are undefined or out of range");
      WDialogSelect(kAnnealing);
      return false;
    }
    t.NAlgor = algorithm == 1 ? 2 : algorithm == 2 ? 0 : 1;
    t.InitConf = init == 1 ? 1 : 0;
    t.ISwap = swap ? cycles : 0;
    t.Nscalef = nscalef ? 1 : 0;
    for (std::size_t i = 0; i < ints.size(); ++i) *ints[i].target = values[i];
    // The text comparison has to be repeated for the three real fields: those left untouched were
    // never read, and their locals still hold 0, which would overwrite the model.
    if (shown_text(kTini) != tini_shown) t.T_ini = static_cast<float>(tini);
    if (shown_text(kAnneal) != anneal_shown) t.Anneal = static_cast<float>(anneal);
    if (shown_text(kAccept) != accept_shown) {
      t.Accept_Negative = acc < 0;
      t.Accept = static_cast<float>(acc < 0 ? -acc : acc);
    }
    // An edited seed goes into every element of the array. When it is unchanged the array is left
    // alone, so elements that differ from the first one survive.
    if (seed != seed_shown) t.Seed_Random.fill(seed);
    if (nswitch != 0) {
      t.Var_Real_Imag = nswitch;
      // Resizing along with the count gives one entry per grid row, so the loop below can write
      // every index from 0 to nswitch - 1.
      t.Switch_Coefficients.assign(static_cast<std::size_t>(nswitch), 0);
      for (int i = 1; i <= nswitch; ++i) {
        int on = 0;
        WGridGetCellCheckBox(kSwitchGrid, 1, i, on);
        t.Switch_Coefficients[static_cast<std::size_t>(i - 1)] = on;
      }
    }
    return true;
  };
  Run_Dialog(kAnnealing, "dialog_simann.htm", ev);
}

}  // namespace cardel
