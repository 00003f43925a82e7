/*
 * Builds a new profile out of loaded ones point by point: the sum or average of the ticked
 * profiles, or A minus B. Both commands run a dialog, check the operands, and only then append a
 * copy of the first operand, which the arithmetic turns into the result, so a refusal leaves the
 * list as it was. Status stays -1 with a message until the last step sets it to 0. Variances are
 * combined along with the intensities when every operand has them, and dropped otherwise.
 */
#include "plot/ops/profile_sums.h"

#include <algorithm>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/ops/profile_list.h"
#include "plot/ops/smoothing.h"

namespace grafel {

namespace {

// Tells whether profile k is barred as an operand. Both commands ask this, so a kind added here is
// refused in the sum, the average and the difference alike.
bool Locked_Kind(int k) {
  const std::string kind = Profile_Kind(Record(k));
  return kind == "PRF" || kind == "MONO";
}
// Goes by the length of sigma against y, not by the has_sigma flag, so that a true answer allows
// indexing sigma with every index of y.
bool Has_Sigma(const Diffraction_Pattern_Type& p) { return p.sigma.size() >= p.y.size(); }
// The variances of a result that cannot be formed (an operand without them) are dropped
// rather than left as the first operand's.
void Drop_Sigma(Diffraction_Pattern_Type& p) {
  // Swapping with an empty temporary releases the storage as well, and the flags are cleared with
  // it so they agree with the empty vector.
  std::vector<float>().swap(p.sigma);
  p.has_sigma = p.sigma_allocated = false;
}

}  // namespace

// Registers dialogs 141 and 139 together, so whichever command runs first makes both available.
// The order of the columns fixes the numbers used by the grid calls: 1 file name, 2 kind, 3
// points, 4 tick.
void Register_Sum_Dialogs() {
  const std::vector<kit::Grid_Column> columns = {{kit::Col_String, "Filename", "", {}},
                                                 {kit::Col_String, "Type", "", {}},
                                                 {kit::Col_Integer, "Points", "", {}},
                                                 {kit::Col_Check_Box, "Sel", "", {}}};
  const std::vector<kit::Dialog_Resource> d = {
      {141, "Summation/Average of profiles",
       {{.id = 1338, .kind = kit::Ctl_Label, .caption = "Label"},
        {.id = 1331, .kind = kit::Ctl_Grid, .columns = columns},
        {.id = 1332, .kind = kit::Ctl_Push_Button, .caption = "Select All"},
        {.id = 1333, .kind = kit::Ctl_Push_Button, .caption = "Deselect All"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {139, "Difference of profiles",
       {{.id = 1003, .kind = kit::Ctl_Label, .caption = "Profile A"},
        {.id = 1226, .kind = kit::Ctl_List},
        {.id = 1004, .kind = kit::Ctl_Label, .caption = "Profile B"},
        {.id = 1227, .kind = kit::Ctl_List},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}}};
  kit::Register_Dialogs(d);
}

void Sum_Average_Profiles(int mode, int& status, std::string& message) {
  status = -1;
  message.clear();
  if (!kit::Find_Dialog_Resource(141)) Register_Sum_Dialogs();
  const int n = Profiles().nperfiles;
  kit::WDialogLoad(141);
  kit::WDialogPutString(1338, mode != 0 ? "Average of profiles" : "Sum of profiles");
  kit::WGridRows(1331, n);
  for (int k = 1; k <= n; ++k) {
    kit::WGridPutCellString(1331, 1, k, ftext::Trimmed(Record(k).prf_file));
    kit::WGridPutCellString(1331, 2, k, Profile_Kind(Record(k)));
    kit::WGridPutCellInteger(1331, 3, k, static_cast<int>(Profile(k).x.size()));
    kit::WGridPutCellCheckBox(1331, 4, k, 0);
    if (Locked_Kind(k)) kit::WGridStateCell(1331, 4, k, kit::Field_Read_Only);
  }
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  bool ok = false;
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0) break;
    if (msg.win != 141) continue;
    if (kind == kit::Msg_Close_Request) break;
    if (kind != kit::Msg_Push_Button) continue;
    kit::WDialogSelect(141);
    if (msg.value1 == 1332) {
      for (int k = 1; k <= n; ++k)
        if (!Locked_Kind(k)) kit::WGridPutCellCheckBox(1331, 4, k, 1);
    } else if (msg.value1 == 1333) {
      for (int k = 1; k <= n; ++k) kit::WGridPutCellCheckBox(1331, 4, k, 0);
    } else if (msg.value1 == 1) {
      ok = true;
      break;
    } else if (msg.value1 == 2) {
      break;
    }
  }
  kit::WDialogSelect(141);
  std::vector<int> ticks;
  if (ok) kit::WGridGetCheckBox(1331, 4, ticks);
  kit::WDialogUnload(141);
  if (!ok) {
    message = "Cancelled";
    return;
  }
  std::vector<int> sel;
  // Grid rows count from 1 and ticks from 0, so row 3 is ticks[2]. Locked rows are filtered again
  // here, whatever their cell holds.
  for (int k = 1; k <= std::min<int>(n, static_cast<int>(ticks.size())); ++k)
    if (ticks[static_cast<std::size_t>(k - 1)] == 1 && !Locked_Kind(k)) sel.push_back(k);
  if (sel.empty()) {
    message = "ERROR: No profile selected to make sum/average";
    return;
  }
  if (sel.size() == 1) {
    message = "ERROR: Only one profile selected to make sum/average";
    return;
  }
  const Diffraction_Pattern_Type& R = Profile(sel[0]);
  for (std::size_t q = 1; q < sel.size(); ++q)
    if (Profile(sel[q]).x.size() != R.x.size() || Profile(sel[q]).y.size() < R.y.size()) {
      message = "ERROR: The X step size of selected profiles are not equal";
      return;
    }
  // Abscissae must match exactly, with no tolerance and no interpolation. Writing the test as a
  // negated equality also refuses a NaN, which equals nothing.
  for (std::size_t q = 1; q < sel.size(); ++q)
    for (std::size_t i = 0; i < R.x.size(); ++i)
      if (!(Profile(sel[q]).x[i] == R.x[i])) {
        message = "ERROR: The points of selected profiles are at different positions ";
        return;
      }
  const int m = Append_Copy_Of_Profile(sel[0]);
  if (m == 0) {
    message = Full_List_Message;
    return;
  }
  Diffraction_Pattern_Type& p = Profile(m);
  bool variances = Has_Sigma(p);
  for (std::size_t q = 1; q < sel.size(); ++q) {
    const Diffraction_Pattern_Type& o = Profile(sel[q]);
    for (std::size_t i = 0; i < p.y.size(); ++i) p.y[i] += o.y[i];
    // Sigma holds variances, so they add like the intensities. One operand without them makes the
    // flag false for good, and the partly summed values are dropped further down.
    if (variances && Has_Sigma(o)) {
      for (std::size_t i = 0; i < p.y.size(); ++i) p.sigma[i] += o.sigma[i];
    } else {
      variances = false;
    }
  }
  // Dividing by the count divides the variance by its square: intensities 9, 12 and 15 with
  // variances of the same values give a mean of 12 and a variance of 36 / 9 = 4.
  if (mode != 0) {
    const float count = static_cast<float>(sel.size());
    for (float& v : p.y) v /= count;
    if (variances)
      for (std::size_t i = 0; i < p.y.size(); ++i) p.sigma[i] /= count * count;
  }
  if (!variances) Drop_Sigma(p);
  Set_Y_Limits(p);
  Set_Profile_Kind(Record(m), mode != 0 ? "AVER" : "SUMM");
  std::string title = mode != 0 ? "Average of profiles " : "Summation of profiles ";
  title.resize(180, ' ');
  p.title = title;
  Record(m).prf_file = mode != 0 ? "<Average>" : "<summation>";
  status = 0;
}

// Runs like the sum with two operands, but the dialog is modal, so its outcome is read from the
// exit button instead of a message loop. Profile A gives the copy and its grid; choosing the same
// profile twice is allowed.
void Calc_Profile_Difference(int& status, std::string& message) {
  status = -1;
  message.clear();
  if (!kit::Find_Dialog_Resource(139)) Register_Sum_Dialogs();
  const int n = Profiles().nperfiles;
  std::vector<std::string> items;
  for (int k = 1; k <= n; ++k) {
    std::string e = fortio::Format("(I5)", k) + ". " + ftext::Trimmed(Record(k).prf_file);
    // Twenty characters hold the five-wide number, the dot and blank, and the first 13 characters
    // of the file name.
    items.push_back(e.substr(0, 20));
  }
  kit::WDialogLoad(139);
  kit::WDialogPutMenu(1226, items, n > 0 ? 1 : 0);
  kit::WDialogPutMenu(1227, items, n > 0 ? 1 : 0);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  if (kit::Exit_Button() != kit::Exit_Ok) {
    kit::WDialogUnload(139);
    message = "Cancelled";
    return;
  }
  int a = 0, b = 0;
  kit::WDialogGetMenu(1226, a);
  kit::WDialogGetMenu(1227, b);
  kit::WDialogUnload(139);
  if (a < 1 || a > n || b < 1 || b > n) {
    message = "No profile selected";
    return;
  }
  if (Locked_Kind(a) || Locked_Kind(b)) {
    message = "Difference operation in PRF file is not permitted";
    return;
  }
  const Diffraction_Pattern_Type &A = Profile(a), &B = Profile(b);
  if (A.x.size() != B.x.size() || B.y.size() < A.y.size()) {
    message = "Size of selected profiles must be the same";
    return;
  }
  for (std::size_t i = 0; i < A.x.size(); ++i)
    if (!(A.x[i] == B.x[i])) {
      message = "The X arrays of the profiles are different";
      return;
    }
  const std::string name_a = ftext::Trimmed(Record(a).prf_file), name_b = ftext::Trimmed(Record(b).prf_file);
  const bool variances = Has_Sigma(A) && Has_Sigma(B);
  const int m = Append_Copy_Of_Profile(a);
  if (m == 0) {
    message = Full_List_Message;
    return;
  }
  Diffraction_Pattern_Type& p = Profile(m);
  const Diffraction_Pattern_Type& pb = Profile(b);
  for (std::size_t i = 0; i < p.y.size(); ++i) p.y[i] -= pb.y[i];
  // For two distinct profiles the variances add although the intensities subtract: 9 and 4 give
  // 13.
  if (variances) {
    // The difference of a profile with itself is exactly zero, and so is its variance.
    if (a == b) std::fill(p.sigma.begin(), p.sigma.end(), 0.0f);
    else for (std::size_t i = 0; i < p.y.size(); ++i) p.sigma[i] += pb.sigma[i];
  } else {
    Drop_Sigma(p);
  }
  Set_Y_Limits(p);
  Set_Profile_Kind(Record(m), "DIFF");
  std::string title = "Difference of profiles: " + name_a + " - " + name_b;
  title.resize(180, ' ');
  p.title = title;
  Record(m).prf_file = "<difference>";
  status = 0;
}

}  // namespace grafel
