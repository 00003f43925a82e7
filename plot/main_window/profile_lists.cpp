/*
 * Runs grid dialogs over the loaded profiles, where row k stands for profile k, counted from 1.
 * Profile_List_Command starts the dialog for a menu command and redraws the plot after it; one
 * further command goes to Play_Profiles. The dialogs share the message loop in Serve, which
 * returns on a closing button and hands the other buttons to a callback. Deleting acts once, after
 * a confirmation, while sorting and showing can be applied repeatedly with the dialog open. All of
 * them work directly on the shared profile list and plot state.
 */
#include "plot/main_window/profile_lists.h"

#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/graphics.h"
#include "plot/io/data_files.h"
#include "plot/main_window/playing.h"
#include "plot/state/plot_state.h"

namespace grafel {

namespace {

// Serves a dialog until one of the closing buttons; on_push handles the others and says
// whether the dialog goes on.
int Serve(int id, const std::vector<int>& closing, const std::function<bool(int)>& on_push) {
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    // The end of messages and a close request are reported as 2, the id of the Cancel and Return
    // buttons, so callers need no separate case for them.
    if (kind == 0 || kind == kit::Msg_Close_Request) return 2;
    if (kind == kit::Msg_Expose) {
      Plot_Restore_Bitmap();
      continue;
    }
    if (kind != kit::Msg_Push_Button) continue;
    kit::WDialogSelect(id);
    // The closing buttons are tested first, so on_push never sees them. The same id can close one
    // dialog and be an action in another, depending on this list.
    for (int c : closing)
      if (msg.value1 == c) return c;
    if (!on_push(msg.value1)) return msg.value1;
  }
}

void Row_Labels(int grid, int n) {
  // The grids are registered with no rows, so the row count has to be set before labels or cells
  // are written.
  kit::WGridRows(grid, n);
  for (int k = 1; k <= n; ++k) kit::WGridLabelRow(grid, k, kit::IntegerToString(k, "(I4)"));
}

// Reads the profiles in their present order, so calling it again after a sort brings the grid into
// line. custom is indexed by profile number and needs n + 1 elements.
void Fill_Sort_Grid(int n, const std::vector<float>& custom) {
  for (int k = 1; k <= n; ++k) {
    kit::WGridPutCellString(1290, 1, k, ftext::Trimmed_Both(Record(k).prf_file));
    kit::WGridPutCellString(1290, 2, k, ftext::Trimmed_Both(Profile(k).title));
    kit::WGridPutCellReal(1290, 3, k, Profile(k).tsample, "(F10.2)");
    kit::WGridPutCellReal(1290, 4, k, custom[static_cast<std::size_t>(k)], "(F10.1)");
  }
}

}  // namespace

void Register_Profile_List_Dialogs() {
  using kit::Grid_Column;
  const std::vector<Grid_Column> del = {{kit::Col_String, "Filename", "", {}}, {kit::Col_Check_Box, "Del", "", {}},
                                        {kit::Col_String, "Type", "", {}}, {kit::Col_String, "Scat Var", "", {}},
                                        {kit::Col_String, "Title", "", {}}};
  const std::vector<Grid_Column> sort = {{kit::Col_String, "Filename", "", {}}, {kit::Col_String, "Title", "", {}},
                                         {kit::Col_Real, "Temp", "(F10.2)", {}}, {kit::Col_Real, "Custom", "(F10.1)", {}}};
  const std::vector<Grid_Column> show = {{kit::Col_String, "Filename", "", {}}, {kit::Col_String, "Type", "", {}},
                                         {kit::Col_Check_Box, "Show", "", {}}, {kit::Col_String, "Title", "", {}}};
  // Button 1 is OK in dialog 138, Return in 142 and Apply in 119, which is why the lists of
  // closing buttons passed to Serve differ. The fields for the profile file in 119 start disabled
  // and are enabled only when such a file is active.
  const std::vector<kit::Dialog_Resource> d = {
      {138, "Delete profiles",
       {{.id = 1220, .kind = kit::Ctl_Grid, .columns = del, .rows = 0},
        {.id = 1409, .kind = kit::Ctl_Push_Button, .caption = "Select all"},
        {.id = 1410, .kind = kit::Ctl_Push_Button, .caption = "Deselect all"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {142, "Sorting profiles",
       {{.id = 1290, .kind = kit::Ctl_Grid, .columns = sort, .rows = 0},
        {.id = 1019, .kind = kit::Ctl_Group_Box, .caption = "Sorting by"},
        {.id = 1020, .kind = kit::Ctl_Radio, .caption = "Filename", .group = 1, .flags = kit::Ctl_Disabled},
        {.id = 1021, .kind = kit::Ctl_Radio, .caption = "Title", .group = 1, .flags = kit::Ctl_Disabled},
        {.id = 1022, .kind = kit::Ctl_Radio, .caption = "Temperature", .group = 1, .value = 1},
        {.id = 1023, .kind = kit::Ctl_Radio, .caption = "Custom field", .group = 1},
        {.id = 1228, .kind = kit::Ctl_Group_Box, .caption = "Order"},
        {.id = 1229, .kind = kit::Ctl_Radio, .caption = "Ascending", .group = 2, .value = 1},
        {.id = 1291, .kind = kit::Ctl_Radio, .caption = "Descending", .group = 2},
        {.id = 1320, .kind = kit::Ctl_Push_Button, .caption = "Apply"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "Return", .flags = kit::Ctl_Default}}},
      {119, "GRAPH SHOW",
       {{.id = 1032, .kind = kit::Ctl_Group_Box, .caption = "File PRF : <<< none >>>", .flags = kit::Ctl_Disabled},
        {.id = 1040, .kind = kit::Ctl_Check_Box, .caption = "Y calc.", .flags = kit::Ctl_Disabled},
        {.id = 1042, .kind = kit::Ctl_Check_Box, .caption = "Y obs. - Y calc.", .flags = kit::Ctl_Disabled},
        {.id = 1044, .kind = kit::Ctl_Check_Box, .caption = "Reflections", .flags = kit::Ctl_Disabled},
        {.id = 1739, .kind = kit::Ctl_Check_Box, .caption = "Background", .flags = kit::Ctl_Disabled},
        {.id = 1034, .kind = kit::Ctl_Group_Box, .caption = "Files Loaded"},
        {.id = 1033, .kind = kit::Ctl_Grid, .columns = show, .rows = 0},
        {.id = 1043, .kind = kit::Ctl_Push_Button, .caption = "Select all"},
        {.id = 1408, .kind = kit::Ctl_Push_Button, .caption = "Deselect all"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "Apply", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Return"}}}};
  kit::Register_Dialogs(d);
}

// Deletes by moving the ticked profiles to the end of the list, clearing them there and lowering
// the count. n keeps the old count throughout, because the list still has that many entries until
// the last step.
void Delete_Profiles() {
  Profile_List& l = Profiles();
  const int n = l.nperfiles;
  if (n < 1) return;
  Register_Profile_List_Dialogs();
  kit::WDialogLoad(138);
  Row_Labels(1220, n);
  for (int k = 1; k <= n; ++k) {
    kit::WGridPutCellString(1220, 1, k, ftext::Trimmed_Both(Record(k).prf_file));
    kit::WGridPutCellCheckBox(1220, 2, k, 0);
    kit::WGridPutCellString(1220, 3, k, Profile_Kind(Record(k)));
    kit::WGridPutCellString(1220, 4, k, ftext::Trimmed_Both(Profile(k).scattering_variable));
    kit::WGridPutCellString(1220, 5, k, ftext::Trimmed_Both(Profile(k).title));
  }
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  std::vector<int> del;
  for (;;) {
    // The callback only sets or clears ticks and keeps the dialog going; control comes back here
    // for OK, Cancel or a close.
    const int b = Serve(138, {1, 2}, [&](int id) {
      if (id == 1409 || id == 1410)
        for (int k = 1; k <= n; ++k) kit::WGridPutCellCheckBox(1220, 2, k, id == 1409 ? 1 : 0);
      return true;
    });
    if (b != 1) break;
    // The ticks are collected afresh at each OK, since the user may have changed them after
    // answering no to the warning.
    del.assign(static_cast<std::size_t>(n + 1), 0);
    int count = 0;
    std::string m = "The following profiles will be delete:\r\r";
    for (int k = 1; k <= n; ++k) {
      kit::WGridGetCellCheckBox(1220, 2, k, del[static_cast<std::size_t>(k)]);
      if (del[static_cast<std::size_t>(k)] == 1) {
        ++count;
        m += ftext::Trimmed_Both(Record(k).prf_file) + "\r";
      }
    }
    // OK with nothing ticked closes the dialog without a question and changes nothing.
    if (count == 0) break;
    m += "\rAre you sure?";
    if (m.size() > 500) m.resize(500);
    kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Exclamation, 2, m, "Warning");
    if (kit::Exit_Button() != kit::Exit_Ok) continue;   // back to the grid, ticks kept
    // Deleting everything also takes the plot out of its mode, as there is nothing left to draw.
    if (count == n) {
      Clear_All_Profiles();
      Set_PlotMode_None();
      break;
    }
    // the ticked ones bubble to the end; the others keep their order
    for (bool moved = true; moved;) {
      moved = false;
      // Passes repeat until one makes no swap. With four profiles and ticks 1, 0, 1, 0 the first
      // pass gives 0, 1, 0, 1 and the second 0, 0, 1, 1; the profiles then stand in the order 2,
      // 4, 1, 3.
      for (int k = 1; k < n; ++k) {
        const auto a = static_cast<std::size_t>(k), b2 = static_cast<std::size_t>(k + 1);
        // Only a ticked profile directly before an unticked one is swapped. Two unticked ones
        // never change places, which preserves their order and makes the passes come to an end.
        if (del[a] == 1 && del[b2] == 0) {
          Swap_Data_Profiles(Profile(k), Profile(k + 1));
          // Data, record and tick must travel together, because all three are looked up by the
          // same number.
          Swap_Prf_Records(Record(k), Record(k + 1));
          std::swap(del[a], del[b2]);
          // The active index follows its profile through the swap, whichever of the two places it
          // was in.
          if (l.ProfilePRFactive == k) l.ProfilePRFactive = k + 1;
          else if (l.ProfilePRFactive == k + 1) l.ProfilePRFactive = k;
          moved = true;
        }
      }
    }
    // The ticked profiles now fill the last count places: with n = 4 and count = 2 these are 3 and
    // 4.
    for (int k = n - count + 1; k <= n; ++k) {
      // If the active profile is among the deleted ones, no profile file counts as loaded any
      // more. An index left behind would point at a cleared entry.
      if (l.ProfilePRFactive == k) {
        l.ProfilePRFactive = 0;
        l.prf_loaded = false;
      }
      Clear_Data_Profile(Profile(k));
      Clear_Prf_Record(Record(k));
    }
    l.nperfiles = n - count;
    break;
  }
  kit::WDialogUnload(138);
}

// Sorts as often as Apply is pressed, with the dialog open. Only Return or a close ends it, and
// sorts already made are not undone.
void Sort_Profiles_Dialog() {
  const int n = Profiles().nperfiles;
  if (n < 1) return;
  Register_Profile_List_Dialogs();
  // These have n + 1 elements so that the profile number is the index; element 0 is never a key.
  std::vector<float> keys(static_cast<std::size_t>(n + 1)), temps(keys.size()), custom(keys.size());
  for (int k = 1; k <= n; ++k) custom[static_cast<std::size_t>(k)] = static_cast<float>(k);
  kit::WDialogLoad(142);
  Row_Labels(1290, n);
  Fill_Sort_Grid(n, custom);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  Serve(142, {1}, [&](int id) {
    if (id != 1320) return true;
    for (int k = 1; k <= n; ++k) {
      // The keys come from the grid and not from the profiles, so a temperature typed there
      // affects the order. It is not stored in the profile, and the refill after the sort shows
      // tsample again.
      kit::WGridGetCellReal(1290, 3, k, temps[static_cast<std::size_t>(k)]);
      kit::WGridGetCellReal(1290, 4, k, custom[static_cast<std::size_t>(k)]);
    }
    // The values are positions within the radio groups: button 1020 is the first of its group, so
    // temperature is 3 and the custom field 4. Any choice but 4 sorts by temperature.
    int by = 3, order = 1;
    kit::WDialogGetRadioButton(1020, by);
    kit::WDialogGetRadioButton(1229, order);
    keys = by == 4 ? custom : temps;
    // The padding element is dropped for the sort, so k0[0] holds the key of profile 1.
    std::vector<float> k0(keys.begin() + 1, keys.end());
    Sort_Profiles(order == 2 ? 2 : 1, k0);
    // The custom keys are renumbered 1 to n in the new order, so an unchanged custom column sorted
    // in ascending order keeps what is on screen.
    for (int k = 1; k <= n; ++k) custom[static_cast<std::size_t>(k)] = static_cast<float>(k);
    Fill_Sort_Grid(n, custom);
    Plot_Refresh();
    kit::WDialogSelect(142);
    return true;
  });
  kit::WDialogUnload(142);
}

void ShowProfile_Config() {
  Profile_List& l = Profiles();
  Plot_State& s = State();
  const int n = l.nperfiles;
  // Unlike the other two dialogs, which return quietly on an empty list, this one stops the
  // program. A caller must have at least one profile loaded.
  if (n < 1) osys::Stop_Program("Fault /grafo_dialogs/ShowProfile_Config/017", osys::Stop_Kind::Fatal);
  Register_Profile_List_Dialogs();
  kit::WDialogLoad(119);
  kit::WDialogPutString(1032, "File PRF loaded : <<< none >>> ");
  // The index is checked as well as the flag, because it is used below to fetch a record.
  const bool prf = l.prf_loaded && l.ProfilePRFactive >= 1 && l.ProfilePRFactive <= n;
  if (prf) {
    kit::WDialogPutString(1032, "File PRF loaded : " + ftext::Trimmed_Both(Record(l.ProfilePRFactive).prf_file) + " ");
    kit::WDialogFieldState(1032, kit::Field_Enabled);
    // The two arrays run in parallel: flags[i] is the state shown by check box ids[i].
    const bool flags[4] = {s.ShowYcalc, s.ShowYdiff, s.ShowReflections, s.ShowBackground};
    const int ids[4] = {1040, 1042, 1044, 1739};
    for (int i = 0; i < 4; ++i) {
      kit::WDialogFieldState(ids[i], kit::Field_Enabled);
      kit::WDialogPutCheckBox(ids[i], flags[i] ? 1 : 0);
    }
  }
  Row_Labels(1033, n);
  for (int k = 1; k <= n; ++k) {
    kit::WGridPutCellString(1033, 1, k, ftext::Trimmed_Both(Record(k).prf_file));
    kit::WGridPutCellString(1033, 2, k, Profile_Kind(Record(k)));
    kit::WGridPutCellCheckBox(1033, 3, k, s.ProfileVisible[static_cast<std::size_t>(k)] ? 1 : 0);
    kit::WGridPutCellString(1033, 4, k, ftext::Trimmed_Both(Profile(k).title));
  }
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  // Only button 2 closes this dialog, so Apply, with id 1, reaches the callback and leaves the
  // dialog open.
  Serve(119, {2}, [&](int id) {
    if (id == 1) {
      // Without an active profile file the four curve boxes are disabled, and the curve flags keep
      // their values instead of being overwritten from them.
      if (prf) {
        int v = 0;
        kit::WDialogGetCheckBox(1040, v);
        s.ShowYcalc = v == 1;
        kit::WDialogGetCheckBox(1042, v);
        s.ShowYdiff = v == 1;
        kit::WDialogGetCheckBox(1044, v);
        s.ShowReflections = v == 1;
        kit::WDialogGetCheckBox(1739, v);
        s.ShowBackground = v == 1;
      }
      for (int k = 1; k <= n; ++k) {
        int v = 0;
        kit::WGridGetCellCheckBox(1033, 3, k, v);
        s.ProfileVisible[static_cast<std::size_t>(k)] = v == 1;
      }
      Plot_Refresh();
    } else if (id == 1043 || id == 1408) {
      for (int k = 1; k <= n; ++k) {
        // These buttons change the visibility at once, without waiting for Apply. The plot shows
        // it at the next refresh, from Apply or from Profile_List_Command after the dialog closes.
        s.ProfileVisible[static_cast<std::size_t>(k)] = id == 1043;
        kit::WGridPutCellCheckBox(1033, 3, k, id == 1043 ? 1 : 0);
      }
    } else if (id == 40009) {
      Data_Load_Hooks h;
      // A failed write is reported in a box and the dialog goes on.
      h.error = [](const std::string& m) {
        kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, ftext::Trimmed_Both(m), "Error");
      };
      Write_Buf_File(h);
    }
    // The refresh or a message box may come between two pushes, so the dialog is made current
    // again before the next one.
    kit::WDialogSelect(119);
    return true;
  });
  kit::WDialogUnload(119);
}

bool Profile_List_Command(int cmd) {
  switch (cmd) {
    // Deleting remakes the plot where the others only refresh it. The redraw follows a cancel as
    // well, since the dialogs do not report whether they changed anything.
    case 40037: Delete_Profiles(); Plot_ReMake(); return true;
    case 40025: Sort_Profiles_Dialog(); Plot_Refresh(); return true;
    case 40023: ShowProfile_Config(); Plot_Refresh(); return true;
    case 40158: Play_Profiles(); Plot_Refresh(); return true;
    default: return false;
  }
}

}  // namespace grafel
