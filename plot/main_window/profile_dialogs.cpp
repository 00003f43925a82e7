/*
 * Changes the loaded profiles in place from values typed in kit dialogs, and edits the limits of
 * the plot's view. Profile_Dialog_Command turns a menu command into a call of one dialog function,
 * which reports back through failed and message. The offset and scaling dialogs share
 * Run_Selection and differ only in a table of control ids and a transform; the shift,
 * normalisation and focus dialogs go through Serve_Modal. When a selection dialog ends in manual
 * mode no profile is changed here: the chosen ones stay in Profile_Selection() and
 * State().MoveMode names the mouse mode that takes over.
 */
#include "plot/main_window/profile_dialogs.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/graphics.h"
#include "plot/io/data_files.h"
#include "plot/state/plot_state.h"

namespace grafel {

namespace {

void Error_Box(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, m, "Error"); }

// Rows of these two kinds are barred from the selection dialogs. The rule is applied three times
// in Run_Selection: the tick box is read-only, "Select all" passes over it, and OK forces the
// value to 0.
bool Not_Selectable(int k) {
  const std::string t = Profile_Kind(Record(k));
  return t == "PRF" || t == "MONO";
}

// The control ids that tell one selection dialog from another. They must agree with the ids given
// in Register_Profile_Dialogs, since nothing else ties the two together.
struct Selection_Dialog {
  int id, grid, check;
  std::array<int, 3> fields;   // offset: x, y (third unused); scaling: reference, present, new
  const char* what;            // "offset/align", "scaling X", "scaling Y"
};
const Selection_Dialog Offset_Dialog{105, 1340, 1343, {1341, 1342, 0}, "offset/align"};
const Selection_Dialog Scale_X_Dialog{154, 1416, 1417, {1418, 1419, 1420}, "scaling X"};
const Selection_Dialog Scale_Y_Dialog{152, 1412, 1411, {1413, 1414, 1415}, "scaling Y"};

// An id of 0 marks a slot without a control and is skipped, which lets the offset dialog use two
// fields where the scalings use three.
void Real_Fields(const Selection_Dialog& d, bool on) {
  for (int f : d.fields)
    if (f != 0) kit::WDialogFieldState(f, on ? kit::Field_Enabled : kit::Field_Disabled);
}

// The common loop of the three selection dialogs; the transform applies the typed values to
// the chosen profiles and may refuse them with a message.
void Run_Selection(const Selection_Dialog& d, bool& manual, std::vector<int>& selection, bool& failed,
                   std::string& message,
                   const std::function<bool(const std::vector<int>&, std::string&)>& transform) {
  // The resources have to be known to the kit before the load below asks for one by its id.
  Register_Profile_Dialogs();
  const int n = Profiles().nperfiles;
  kit::WDialogLoad(d.id);
  // one row per loaded profile: as many rows as profiles can be loaded
  kit::WGridRows(d.grid, n);
  for (int k = 1; k <= n; ++k) {
    kit::WGridLabelRow(d.grid, k, kit::IntegerToString(k, "(I4)"));
    kit::WGridPutCellString(d.grid, 1, k, ftext::Trimmed_Both(Record(k).prf_file));
    kit::WGridPutCellString(d.grid, 2, k, Profile_Kind(Record(k)));
    kit::WGridPutCellCheckBox(d.grid, 3, k, 0);
    if (Not_Selectable(k)) kit::WGridStateCell(d.grid, 3, k, kit::Field_Read_Only);
  }
  // The dialog opens in manual mode, so the typed fields start disabled; clearing the box enables
  // them.
  kit::WDialogPutCheckBox(d.check, 1);
  Real_Fields(d, false);
  // The outputs are set to the cancelled state first, so that a plain break out of the loop
  // reports a cancel. Only the no-selection case and a successful OK overwrite them.
  manual = true;
  failed = true;
  message = "Cancelled";
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  // Field-changed messages are wanted only while this loop runs, to enable or disable the typed
  // fields as soon as the box is ticked. All ways out of the loop pass the matching switch-off at
  // the end.
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    // A message kind of 0 ends the dialog like a close request, with "Cancelled" still in message.
    if (kind == 0) break;
    if (kind == kit::Msg_Expose) {
      Plot_Restore_Bitmap();
      continue;
    }
    if (kind == kit::Msg_Close_Request) break;
    // The calls that follow name a control but no dialog, so this dialog is made the current one
    // before they read or write.
    kit::WDialogSelect(d.id);
    if (kind == kit::Msg_Field_Changed) {
      if (msg.value1 == d.check) {
        int on = 0;
        kit::WDialogGetCheckBox(d.check, on);
        manual = on == 1;
        Real_Fields(d, !manual);
      }
      continue;
    }
    if (kind != kit::Msg_Push_Button) continue;
    if (msg.value1 == 1332 || msg.value1 == 1333) {
      for (int k = 1; k <= n; ++k)
        if (msg.value1 == 1333 || !Not_Selectable(k)) kit::WGridPutCellCheckBox(d.grid, 3, k, msg.value1 == 1332 ? 1 : 0);
      continue;
    }
    if (msg.value1 == 2) break;
    if (msg.value1 != 1) continue;
    int on = 0;
    kit::WDialogGetCheckBox(d.check, on);
    manual = on == 1;
    // Slot 0 is padding, so that the index is the profile number. With three profiles and rows 1
    // and 3 ticked the vector becomes 0, 1, 0, 1. It is written only on OK, so a cancel leaves the
    // caller's earlier selection as it was.
    selection.assign(static_cast<std::size_t>(n + 1), 0);
    bool any = false;
    for (int k = 1; k <= n; ++k) {
      int s = 0;
      kit::WGridGetCellCheckBox(d.grid, 3, k, s);
      if (Not_Selectable(k)) s = 0;
      selection[static_cast<std::size_t>(k)] = s;
      any = any || s == 1;
    }
    // An OK without a ticked row closes the dialog with a message of its own, which
    // Profile_Dialog_Command shows because it differs from "Cancelled".
    if (!any) {
      failed = true;
      message = std::string("No files have been selected for ") + d.what + ". Operation cancelled";
      break;
    }
    // In manual mode the transform is not called: the selection alone is the result, and the
    // amounts come later from the mouse.
    if (!manual) {
      std::string m;
      if (!transform(selection, m)) {
        // a refused map: said at once, the dialog stays for other values
        Error_Box(m);
        continue;
      }
    }
    // Reached in manual mode, or after the transform has changed the profiles. After a refusal
    // failed and message still hold the cancelled state, so a later Cancel does not raise a second
    // error box.
    failed = false;
    message = " ";
    break;
  }
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  kit::WDialogUnload(d.id);
}

void Scale_Dialog(const Selection_Dialog& d, bool in_y, bool& manual, std::vector<int>& selection, bool& failed,
                  std::string& message) {
  // The fields are read in the order of the table: reference, present, new. The map is worked out
  // before the loop over the profiles, so a refused one leaves all of them untouched.
  Run_Selection(d, manual, selection, failed, message, [&](const std::vector<int>& sel, std::string& m) {
    double r = 0, p = 0, nv = 0, s = 1, o = 0;
    kit::WDialogGetReal(d.fields[0], r);
    kit::WDialogGetReal(d.fields[1], p);
    kit::WDialogGetReal(d.fields[2], nv);
    if (!Scaling_Map(r, p, nv, s, o, m)) return false;
    for (int k = 1; k < static_cast<int>(sel.size()); ++k)
      if (sel[static_cast<std::size_t>(k)] == 1) Scale_Profile(k, in_y, s, o);
    return true;
  });
}

}  // namespace

// One vector shared by the whole program, empty until a selection dialog is confirmed. It outlives
// the dialog because the mouse gesture that needs it begins after the dialog is gone.
std::vector<int>& Profile_Selection() {
  static std::vector<int> s;
  return s;
}

// Solves s r + o = r and s p + o = n. With r = 10, p = 20 and n = 40, s is 30 / 10 = 3 and o is 10
// * (20 - 40) / 10 = -20, so 10 stays at 10 and 20 goes to 40. On a refusal s and o keep the
// caller's values.
bool Scaling_Map(double r, double p, double n, double& s, double& o, std::string& message) {
  if (p == r) {
    message = "The present value equals the reference value: no scaling maps it to a new value";
    return false;
  }
  s = (n - r) / (p - r);
  o = r * (p - n) / (p - r);
  return true;
}

// The stored limits move by the same amount as the points, which spares a new search for the
// extremes. The excluded regions are intervals in x, so they follow dx and ignore dy.
void Offset_Profile(int k, float dx, float dy) {
  Diffraction_Pattern_Type& p = Profile(k);
  Prf_Record& r = Record(k);
  for (float& x : p.x) x += dx;
  for (float& y : p.y) y += dy;
  p.xmin += dx;
  p.xmax += dx;
  p.ymin += dy;
  p.ymax += dy;
  // The count is clamped to the room in the arrays, so a negative or too large nexcl cannot index
  // outside them.
  for (int j = 0; j < std::clamp(r.nexcl, 0, Max_Excluded); ++j) {
    r.excl_low[static_cast<std::size_t>(j)] += dx;
    r.excl_high[static_cast<std::size_t>(j)] += dx;
  }
}

// The product and sum are taken in double and rounded to float once per value. Scaling y returns
// early because the excluded regions lie along x.
void Scale_Profile(int k, bool in_y, double s, double o) {
  Diffraction_Pattern_Type& p = Profile(k);
  auto map = [&](float& v) { v = static_cast<float>(s * v + o); };
  if (in_y) {
    for (float& y : p.y) map(y);
    map(p.ymin);
    map(p.ymax);
    return;
  }
  for (float& x : p.x) map(x);
  map(p.xmin);
  map(p.xmax);
  Prf_Record& r = Record(k);
  for (int j = 0; j < std::clamp(r.nexcl, 0, Max_Excluded); ++j) {
    map(r.excl_low[static_cast<std::size_t>(j)]);
    map(r.excl_high[static_cast<std::size_t>(j)]);
  }
}

void Offset_Align_Profiles(bool& manual, std::vector<int>& selection, bool& failed, std::string& message) {
  const Selection_Dialog& d = Offset_Dialog;
  // The offset transform accepts any typed values, so unlike the scalings it never sends the user
  // back to the dialog.
  Run_Selection(d, manual, selection, failed, message, [&](const std::vector<int>& sel, std::string&) {
    float dx = 0, dy = 0;
    kit::WDialogGetReal(d.fields[0], dx);
    kit::WDialogGetReal(d.fields[1], dy);
    for (int k = 1; k < static_cast<int>(sel.size()); ++k)
      if (sel[static_cast<std::size_t>(k)] == 1) Offset_Profile(k, dx, dy);
    return true;
  });
}
void Scale_X_Profiles(bool& manual, std::vector<int>& selection, bool& failed, std::string& message) {
  Scale_Dialog(Scale_X_Dialog, false, manual, selection, failed, message);
}
void Scale_Y_Profiles(bool& manual, std::vector<int>& selection, bool& failed, std::string& message) {
  Scale_Dialog(Scale_Y_Dialog, true, manual, selection, failed, message);
}

namespace {
// A modal dialog served until OK (true) or Cancel / close (false).
bool Serve_Modal(int id) {
  // The dialog is shown modeless and this loop does the waiting itself, which lets it repaint the
  // plot when the window is exposed. Other messages are dropped until a button or a close request
  // arrives.
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0 || kind == kit::Msg_Close_Request) return false;
    if (kind == kit::Msg_Expose) {
      Plot_Restore_Bitmap();
      continue;
    }
    if (kind != kit::Msg_Push_Button) continue;
    // The caller reads its fields right after a true return, so this dialog has to be the current
    // one by then.
    kit::WDialogSelect(id);
    if (msg.value1 == 1) return true;
    if (msg.value1 == 2) return false;
  }
}
}  // namespace

// Staggers the profiles: profile i stands (i - 1) steps from its unshifted place, and profile 1
// never moves. Only the difference from the step already applied is added. If the last step was
// 0.5 and 0.8 is typed, ddx is 0.3, so profile 2 moves by 0.3 and profile 3 by 0.6.
void Shift_Profiles(bool& failed, std::string& message) {
  failed = true;
  if (Profiles().prf_loaded) {
    message = "Profile PRF in memory. Operation not permitted";
    return;
  }
  Register_Profile_Dialogs();
  kit::WDialogLoad(143);
  kit::WDialogPutReal(1334, Last_Step_X());
  kit::WDialogPutReal(1335, Last_Step_Y());
  // Fields 1336 and 1337 are registered read-only and show the step in force beside the editable
  // pair.
  kit::WDialogPutReal(1336, Last_Step_X());
  kit::WDialogPutReal(1337, Last_Step_Y());
  message = "Cancelled";
  if (Serve_Modal(143)) {
    float sx = 0, sy = 0;
    kit::WDialogGetReal(1334, sx);
    kit::WDialogGetReal(1335, sy);
    const float ddx = sx - Last_Step_X(), ddy = sy - Last_Step_Y();
    for (int i = 1; i <= Profiles().nperfiles; ++i) {
      const float fx = static_cast<float>(i - 1) * ddx, fy = static_cast<float>(i - 1) * ddy;
      Diffraction_Pattern_Type& p = Profile(i);
      for (float& x : p.x) x += fx;
      for (float& y : p.y) y += fy;
      Prf_Record& r = Record(i);
      for (int j = 0; j < std::clamp(r.nexcl, 0, Max_Excluded); ++j) {
        r.excl_low[static_cast<std::size_t>(j)] += fx;
        r.excl_high[static_cast<std::size_t>(j)] += fx;
      }
    }
    // The steps are recorded only after the differences have been applied, since the next call
    // measures from them. Typing 0 later therefore takes the stagger out again, up to rounding.
    Last_Step_X() = sx;
    Last_Step_Y() = sy;
    failed = false;
    message = " ";
  }
  kit::WDialogUnload(143);
}

// Multiplies the intensities of profile k by c / monitor, where c is the typed constant. With
// monitors 100 and 300 the average offered is 200, and the factors are 2 and about 0.67.
void Normalize_Profiles_Monitor(bool& failed, std::string& message) {
  failed = true;
  const int n = Profiles().nperfiles;
  if (Profiles().prf_loaded) {
    message = "Profile PRF in memory. Operation not permitted";
    return;
  }
  if (!Uniform_Profiles) {
    message = "Normalization impossible: non-uniform profiles";
    return;
  }
  double sum = 0;
  // The monitors are checked before the dialog opens. This keeps a zero divisor out of the factor
  // below, and a refusal comes before any profile has been scaled.
  for (int k = 1; k <= n; ++k) {
    if (Profile(k).monitor < 1.0f) {
      message = "Normalization impossible: some profile has no valid monitor";
      return;
    }
    sum += Profile(k).monitor;
  }
  // The test on n avoids a division by zero when nothing is loaded; the average is then 1.
  const float average = std::max(1.0f, n > 0 ? static_cast<float>(sum / n) : 1.0f);
  Register_Profile_Dialogs();
  kit::WDialogLoad(146);
  kit::WDialogPutReal(1345, average);
  kit::WDialogPutReal(1346, average);
  message = "Cancelled";
  if (Serve_Modal(146)) {
    float c = 0;
    kit::WDialogGetReal(1346, c);
    // A constant below 1 is not used: the average takes its place without a message.
    if (c < 1.0f) c = average;
    for (int k = 1; k <= n; ++k) {
      Diffraction_Pattern_Type& p = Profile(k);
      const float f = c / p.monitor;
      // The limits start inverted, so the first scaled point sets both, and they are rebuilt in
      // the same pass that scales the points.
      p.ymin = std::numeric_limits<float>::max();
      p.ymax = -std::numeric_limits<float>::max();
      for (float& y : p.y) {
        y *= f;
        p.ymin = std::min(p.ymin, y);
        p.ymax = std::max(p.ymax, y);
      }
    }
    failed = false;
    message = " ";
  }
  kit::WDialogUnload(146);
}

void Focus_Window_Dialog(bool& failed, std::string& message) {
  Register_Profile_Dialogs();
  // w refers to the live window state. It is written only after OK, so a cancel leaves the view as
  // it was.
  Window_State& w = Win();
  kit::WDialogLoad(193);
  kit::WDialogPutReal(1716, w.ViewXmin);
  kit::WDialogPutReal(1717, w.ViewXmax);
  kit::WDialogPutReal(1714, w.ViewYmin);
  kit::WDialogPutReal(1715, w.ViewYmax);
  failed = true;
  message = "Cancelled";
  if (Serve_Modal(193)) {
    kit::WDialogGetReal(1716, w.ViewXmin);
    kit::WDialogGetReal(1717, w.ViewXmax);
    kit::WDialogGetReal(1714, w.ViewYmin);
    kit::WDialogGetReal(1715, w.ViewYmax);
    // Limits typed from the right or the top are the same window: everything that reads
    // the view (the searches, the pointer's tolerance) takes its first limit as the lower.
    if (w.ViewXmin > w.ViewXmax) std::swap(w.ViewXmin, w.ViewXmax);
    if (w.ViewYmin > w.ViewYmax) std::swap(w.ViewYmin, w.ViewYmax);
    failed = false;
    message = " ";
  }
  kit::WDialogUnload(193);
}

// Called at the start of the dialogs, ahead of their loads. The ids here are the ones the
// functions above use as plain numbers, so a change on one side needs the same change on the
// other.
void Register_Profile_Dialogs() {
  const std::vector<kit::Grid_Column> cols = {
      {kit::Col_String, "Filename", "", {}}, {kit::Col_String, "Type", "", {}}, {kit::Col_Check_Box, "Sel", "", {}}};
  // Builds one selection dialog. The grid is declared with no rows, because the number of profiles
  // is known only when Run_Selection opens it. A label takes its field's id plus 2000, and the
  // note takes the dialog's id plus 3000.
  auto selection = [&](int id, const char* title, int grid, int check, const char* check_text,
                       std::vector<std::pair<int, const char*>> reals, bool prf_note) {
    kit::Dialog_Resource r{id, title, {}};
    r.rows.push_back({.id = grid, .kind = kit::Ctl_Grid, .columns = cols, .rows = 0});
    for (auto& [f, label] : reals) {
      r.rows.push_back({.id = f + 2000, .kind = kit::Ctl_Label, .caption = label});
      // Having three fields is what marks a scaling here: those get a fixed format, the two offset
      // fields none.
      r.rows.push_back({.id = f, .kind = kit::Ctl_Real_Edit, .caption = "0.0", .format = reals.size() == 3 ? "(F12.1)" : ""});
    }
    r.rows.push_back({.id = check, .kind = kit::Ctl_Check_Box, .caption = check_text});
    if (prf_note) r.rows.push_back({.id = id + 3000, .kind = kit::Ctl_Label, .caption = "PRF type profiles can't be selected"});
    r.rows.push_back({.id = 1332, .kind = kit::Ctl_Push_Button, .caption = "Select all"});
    r.rows.push_back({.id = 1333, .kind = kit::Ctl_Push_Button, .caption = "Deselect all"});
    r.rows.push_back({.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default});
    r.rows.push_back({.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"});
    return r;
  };
  // Builds a dialog for Serve_Modal, which relies on OK being 1 and Cancel being 2. Fields listed
  // in read_only are created disabled.
  auto modal = [](int id, const char* title, std::vector<std::pair<int, const char*>> reals,
                  std::vector<int> read_only = {}) {
    kit::Dialog_Resource r{id, title, {}};
    for (auto& [f, label] : reals) {
      r.rows.push_back({.id = f + 2000, .kind = kit::Ctl_Label, .caption = label});
      const bool ro = std::find(read_only.begin(), read_only.end(), f) != read_only.end();
      r.rows.push_back({.id = f, .kind = kit::Ctl_Real_Edit, .caption = "0.0", .flags = ro ? kit::Ctl_Disabled : 0});
    }
    r.rows.push_back({.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default});
    r.rows.push_back({.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"});
    return r;
  };
  const std::vector<kit::Dialog_Resource> d = {
      selection(105, "Offset/Align profiles", 1340, 1343, "Align manually from graphic",
                {{1341, "Offset X"}, {1342, "Offset Y"}}, false),
      selection(154, "Scaling X profiles", 1416, 1417, "Scaling X manually from graphic",
                {{1418, "X reference (fixed) :"}, {1419, "Present X value :"}, {1420, "New X value :"}}, true),
      selection(152, "Scaling Y profiles", 1412, 1411, "Scaling Y manually from graphic",
                {{1413, "Y reference (fixed) :"}, {1414, "Present Y value :"}, {1415, "New Y value :"}}, true),
      modal(143, "Shift profiles", {{1334, "New value"}, {1335, "New value"}, {1336, "Last value"}, {1337, "Last value"}},
            {1336, 1337}),
      modal(146, "Normalize Profiles (Same Monitor)", {{1345, "Average Monitor:"}, {1346, "Normalization Monitor:"}}),
      modal(193, "Focus", {{1716, "Xmin ="}, {1717, "Xmax ="}, {1714, "Ymin"}, {1715, "Ymax"}}),
  };
  kit::Register_Dialogs(d);
}

bool Profile_Dialog_Command(int cmd) {
  // Starting with failed set means that only a dialog that finishes its work can lead to a mouse
  // mode.
  bool failed = true, manual = false;
  std::string m;
  int mode = 0;
  switch (cmd) {
    case 40149: Offset_Align_Profiles(manual, Profile_Selection(), failed, m); mode = 3; break;
    case 40124: Scale_X_Profiles(manual, Profile_Selection(), failed, m); mode = 5; break;
    case 40115: Scale_Y_Profiles(manual, Profile_Selection(), failed, m); mode = 4; break;
    case 40141: Shift_Profiles(failed, m); break;
    case 40026: Normalize_Profiles_Monitor(failed, m); break;
    case 40036: Focus_Window_Dialog(failed, m); break;
    default: return false;
  }
  // A cancel is recognised by its text, so the dialogs must keep the exact word "Cancelled"; any
  // other failure is shown to the user.
  if (failed && ftext::Trimmed_Both(m) != "Cancelled") Error_Box(ftext::Trimmed_Both(m));
  // The mode stays 0 for the dialogs that have no mouse variant, so those never change MoveMode.
  if (!failed && manual && mode != 0) {
    State().MoveMode = mode;
    if (mode == 5) kit::WStatusBarText(1, "Select pivot reference point to scaling X");
    if (mode == 4) kit::WStatusBarText(1, "Select pivot reference point to scaling Y");
  }
  // The plot is redrawn after a cancel too. The true returned below says that the command belongs
  // to this group, not that it succeeded.
  Plot_Refresh();
  return true;
}

}  // namespace grafel
