/*
 * Runs two modeless dialogs that edit the excluded x ranges kept in the profile records, each with
 * its own message loop. The administration dialog builds its tree from the records, turns a
 * selected item back into a profile and region through the numbering of Region_Item_Id, and
 * rebuilds the tree and the plot after an edit. Its insert button nests the second dialog, which
 * appends one range to the ticked profiles and reports back through a flag and a message. The
 * records hold the data; tree and grid are only filled from them.
 */
#include "plot/main_window/excluded_dialogs.h"

#include <algorithm>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/graphics.h"
#include "plot/state/plot_state.h"

namespace grafel {

namespace {

void Error_Message(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, m, "Error"); }
bool Confirm(const std::string& m) {
  // The exit button belongs to the box just closed, so it is read straight after it; anything but
  // OK counts as a refusal.
  kit::WMessageBox(kit::Box_Ok_Cancel, kit::Icon_Question, 1, m, "Confirmation....");
  return kit::Exit_Button() == kit::Exit_Ok;
}
// nexcl decides how many slots are in use, so setting it to 0 is what removes the regions; the
// limits are zeroed along with it.
void Clear_Regions(Prf_Record& r) {
  r.nexcl = 0;
  r.excl_low.fill(0);
  r.excl_high.fill(0);
}
void Fill_Tree() {
  // Dialog 121 may have been selected last, by an insertion, so 110 is selected again before its
  // tree is touched.
  kit::WDialogSelect(110);
  kit::WDialogClearField(1319);
  for (int k = 1; k <= Profiles().nperfiles; ++k) {
    const Prf_Record& r = Record(k);
    kit::WDialogInsertTreeViewItem(1319, 0, Region_Item_Id(k, 0), ftext::Trimmed_Both(r.prf_file));
    // The placeholder gets number 101 within its profile: 203 for profile 1, just below 204, the
    // item of profile 2. Deletion recognises it by that number.
    if (r.nexcl == 0) kit::WDialogInsertTreeViewItem(1319, Region_Item_Id(k, 0), Region_Item_Id(k, 100) + 1, "No excluded regions");
    for (int j = 1; j <= r.nexcl; ++j)
      kit::WDialogInsertTreeViewItem(1319, Region_Item_Id(k, 0), Region_Item_Id(k, j),
                                     "(" + kit::IntegerToString(j, "(I2)") + ")" +
                                         kit::Real_To_String(r.excl_low[static_cast<std::size_t>(j - 1)], "(F12.4)") + " /" +
                                         kit::Real_To_String(r.excl_high[static_cast<std::size_t>(j - 1)], "(F12.4)"));
  }
}

}  // namespace

// 102 identifiers a profile: its item, its 100 regions and its "No excluded regions" item,
// so that region 100 stays apart from the next profile.
int Region_Item_Id(int profile, int region) { return 102 * profile + region; }

// Both dialog functions call this before they load their dialog. The grid is declared with no
// rows, because the number of profiles is known only when dialog 121 opens.
void Register_Excluded_Dialogs() {
  const std::vector<kit::Grid_Column> cols = {
      {kit::Col_String, "Filename", "", {}}, {kit::Col_String, "Type", "", {}}, {kit::Col_Check_Box, "Sel", "", {}}};
  const std::vector<kit::Dialog_Resource> d = {
      {110, "Admin. Excluded Regions",
       {{.id = 1319, .kind = kit::Ctl_Tree_View},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "Return", .flags = kit::Ctl_Default},
        {.id = 1324, .kind = kit::Ctl_Push_Button, .caption = "Insert"},
        {.id = 1322, .kind = kit::Ctl_Push_Button, .caption = "Delete"},
        {.id = 1323, .kind = kit::Ctl_Push_Button, .caption = "Delete all"}}},
      {121, "Add exclude region",
       {{.id = 1226, .kind = kit::Ctl_Label, .caption = "New excluded region:  from"},
        {.id = 1225, .kind = kit::Ctl_Real_Edit, .caption = "0.00", .format = "(F12.2)"},
        {.id = 1227, .kind = kit::Ctl_Label, .caption = "to"},
        {.id = 1224, .kind = kit::Ctl_Real_Edit, .caption = "0.00", .format = "(F12.2)"},
        {.id = 1228, .kind = kit::Ctl_Grid, .columns = cols, .rows = 0},
        {.id = 1332, .kind = kit::Ctl_Push_Button, .caption = "Select all"},
        {.id = 1333, .kind = kit::Ctl_Push_Button, .caption = "Deselect all"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}}};
  kit::Register_Dialogs(d);
}

// The range may come in either order. An invalid range or an empty selection closes the dialog
// with an error message for the caller to show; the user is not asked again.
void Insert_Excluded_Region_Dialog(float x1, float x2, bool& failed, std::string& message) {
  Register_Excluded_Dialogs();
  // The grid lists 300 profiles at most; later ones cannot be ticked here.
  const int n = std::min(Profiles().nperfiles, 300);
  kit::WDialogLoad(121);
  kit::WDialogPutReal(1225, std::min(x1, x2));
  kit::WDialogPutReal(1224, std::max(x1, x2));
  kit::WGridRows(1228, n);
  for (int k = 1; k <= n; ++k) {
    kit::WGridLabelRow(1228, k, kit::IntegerToString(k, "(I4)"));
    kit::WGridPutCellString(1228, 1, k, ftext::Trimmed_Both(Record(k).prf_file));
    kit::WGridPutCellString(1228, 2, k, ftext::Trimmed_Both(std::string_view(Record(k).file_kind).substr(0, 10)));
    kit::WGridPutCellCheckBox(1228, 3, k, 0);
  }
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  // The result starts as a cancellation, so the exits by Cancel, close request or an empty message
  // need no code of their own; the error exits replace just the message.
  failed = true;
  message = "Cancelled";
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0) break;
    if (kind == kit::Msg_Expose) {
      Plot_Restore_Bitmap();
      continue;
    }
    if (kind == kit::Msg_Close_Request) break;
    if (kind != kit::Msg_Push_Button) continue;
    kit::WDialogSelect(121);
    if (msg.value1 == 1332 || msg.value1 == 1333) {
      for (int k = 1; k <= n; ++k) kit::WGridPutCellCheckBox(1228, 3, k, msg.value1 == 1332 ? 1 : 0);
    } else if (msg.value1 == 2) {
      break;
    } else if (msg.value1 == 1) {
      float lo = 0, hi = 0;
      kit::WDialogGetReal(1225, lo);
      kit::WDialogGetReal(1224, hi);
      // Written as a negation so that a NaN is refused as well as equal limits. Opened with 0 and
      // 0 and confirmed unchanged, the dialog ends here.
      if (!(lo < hi)) {
        message = "ERROR: minimal X value >= maximal X value";
        break;
      }
      std::vector<int> sel;
      // Without rows the vector stays empty, and none_of on an empty vector is true, so this case
      // also ends as no profile selected.
      if (n > 0) kit::WGridGetCheckBox(1228, 3, sel);
      if (std::none_of(sel.begin(), sel.end(), [](int v) { return v == 1; })) {
        message = "ERROR: No profile selected to add excluded region";
        break;
      }
      for (int k = 1; k <= n && k <= static_cast<int>(sel.size()); ++k) {
        if (sel[static_cast<std::size_t>(k - 1)] != 1) continue;
        Prf_Record& r = Record(k);
        // A full profile is reported and skipped while the other ticked ones still get the region;
        // the call then still counts as successful.
        if (r.nexcl >= Max_Excluded) {
          Error_Message("Profile No " + kit::IntegerToString(k, "(I5)") + " has too many Excluded Regions");
          continue;
        }
        // The old count is the zero-based index of the first free slot, so it is raised only after
        // both limits are stored.
        r.excl_low[static_cast<std::size_t>(r.nexcl)] = lo;
        r.excl_high[static_cast<std::size_t>(r.nexcl)] = hi;
        ++r.nexcl;
      }
      failed = false;
      message.clear();
      break;
    }
  }
  kit::WDialogUnload(121);
}

void Admin_Excluded_Regions() {
  Register_Excluded_Dialogs();
  kit::WDialogLoad(110);
  Fill_Tree();
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0 || kind == kit::Msg_Close_Request) break;
    if (kind == kit::Msg_Expose) {
      Plot_Restore_Bitmap();
      continue;
    }
    if (kind != kit::Msg_Push_Button) continue;
    kit::WDialogSelect(110);
    if (msg.value1 == 1) break;
    if (msg.value1 == 1323) {
      if (!Confirm("Do you want to delete ALL excluded regions\rof ALL profiles?")) continue;
      for (int k = 1; k <= Profiles().nperfiles; ++k) Clear_Regions(Record(k));
    } else if (msg.value1 == 1322) {
      int id = 0;
      kit::WDialogGetTreeView(1319, id);
      // Undoes Region_Item_Id: item 307 gives profile 3 and region 1, item 306 gives profile 3 and
      // region 0, the profile itself.
      const int k = id / 102, j = id % 102;
      // With nothing selected id stays 0 and k is 0; j above 100 is the placeholder item.
      if (k < 1 || k > Profiles().nperfiles || j > 100) continue;
      Prf_Record& r = Record(k);
      if (r.nexcl == 0) continue;
      if (j == 0) {
        if (!Confirm("Do you want to delete ALL excluded regions\rof profile: " + ftext::Trimmed_Both(r.prf_file) +
                     " ?"))
          continue;
        Clear_Regions(r);
      } else {
        if (j > r.nexcl) continue;
        if (!Confirm("Do you want to delete the excluded region\rNo " + kit::IntegerToString(j, "(I3)") +
                     " of profile: " + ftext::Trimmed_Both(r.prf_file) + " ?"))
          continue;
        // Closes the gap so that the used slots stay contiguous. Deleting region 2 of 4 moves
        // regions 3 and 4 to places 2 and 3, and the count drops to 3.
        for (int i = j; i < r.nexcl; ++i) {
          r.excl_low[static_cast<std::size_t>(i - 1)] = r.excl_low[static_cast<std::size_t>(i)];
          r.excl_high[static_cast<std::size_t>(i - 1)] = r.excl_high[static_cast<std::size_t>(i)];
        }
        --r.nexcl;
      }
    } else if (msg.value1 == 1324) {
      bool failed = false;
      std::string m;
      Insert_Excluded_Region_Dialog(0, 0, failed, m);
      if (failed) {
        // A cancellation is no error and shows no box.
        if (ftext::Trimmed_Both(m) != "Cancelled") Error_Message(ftext::Trimmed_Both(m));
        continue;
      }
    } else {
      continue;
    }
    // Reached only after a deletion or a successful insertion; the other paths continue the loop
    // earlier and leave tree and plot alone.
    Fill_Tree();
    Plot_Refresh();
  }
  kit::WDialogUnload(110);
}

}  // namespace grafel
