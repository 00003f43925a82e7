/*
 * Runs the tabbed dialog in which the user fills in or edits the settings of one Fourier job. Each
 * tab has one function that takes an action letter and resets its fields, writes the job to them,
 * reads them back with checks, or handles an event. Edit_Input_Data copies the caller's data,
 * fills the tabs, then passes messages to the current tab through Page. OK reads the tabs in
 * order, and the copy replaces the caller's data only when none refuses. The space group table is
 * shared state, loaded when its tab needs it and freed after reading or on leaving.
 * Register_Input_Dialogs supplies the layouts and has to run before the dialog is loaded.
 */
#include "tools/ondara/input_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "lib/tables/spgr_settings_table.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"

namespace ondara {

namespace {

// Ids of the main dialog, its title and tab fields, the eight pages and the shared Browse button.
// The page ids also serve as the mode of Edit_Input_Data. The bare numbers in the page functions
// are field ids; Register_Input_Dialogs pairs them with their captions.
enum : int {
  kDialog = 116, kTitle = 1147, kTabs = 1002,
  kFiles = 102, kCell = 103, kSpg = 104, kFourier = 106, kAtoms = 118, kRefl = 115, kPeaks = 109, kList = 105,
  kBrowse = 1271,
};
// The order in which pages are filled and, on OK, read, so it also decides which error the user
// meets first.
const int kPages[] = {kFiles, kCell, kSpg, kFourier, kAtoms, kRefl, kPeaks, kList};

void Error_Box(const std::string& text) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, text, "Error Message"); }
void State(int field, bool on) { kit::WDialogFieldState(field, on ? kit::Field_Enabled : kit::Field_Disabled); }
// Gives the position, counted from 1, of the chosen button in the group that begins at first. It
// is not an id offset: Radio(1019) == 2 means button 1024, the second of its group.
int Radio(int first) {
  int r = 0;
  kit::WDialogGetRadioButton(first, r);
  return r;
}
int Check(int field) {
  int c = 0;
  kit::WDialogGetCheckBox(field, c);
  return c;
}
// Trimming makes a field of blanks read as empty, which the emptiness tests in the 'r' branches
// rely on.
std::string Text(int field) {
  std::string t;
  kit::WDialogGetString(field, t);
  return ftext::Trimmed_Both(t);
}
// Rejects NaN as well as infinity; a NaN would otherwise slip through later comparisons, which are
// all false for it.
bool Finite(std::initializer_list<float> v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// ---- Data Files
bool Page_Data_Files(char a, Input_Edit& e) {
  // Action letters for every page: 'i' sets fresh fields, 'w' writes the job to the fields, 'r'
  // reads the fields into the job, 'b' browses, 'm' follows a changed field. A letter that a page
  // does not handle does nothing and returns true. The page is selected first because the field
  // calls carry no dialog id.
  kit::WDialogSelect(kFiles);
  switch (a) {
    case 'i':
      for (int f : {1028, 1078, 1049}) kit::WDialogPutString(f, "");
      kit::WDialogPutCheckBox(1063, 0);
      return true;
    case 'w':
      kit::WDialogPutString(1028, e.Code_Name);
      kit::WDialogPutCheckBox(1063, e.Job.Bin_Requested ? 1 : 0);
      kit::WDialogPutString(1078, e.Work_Dir);
      kit::WDialogPutString(1049, e.Out_File);
      return true;
    case 'r': {
      // The kit's error state is cleared before a group of reads and tested once after it, so an
      // earlier failure is not blamed on this page. The other 'r' branches do the same.
      kit::Kit_Clear_Error();
      const std::string code = Text(1028), dir = Text(1078), out = Text(1049);
      const int bin = Check(1063);
      // Only the code name is required; an empty directory or output file is accepted.
      if (kit::Kit_Error() != 0 || code.empty()) {
        Error_Box("Some fields are undefined on Data File Dialog");
        return false;
      }
      // Values go into e only after the checks, so a refused page leaves its part of the job
      // unchanged.
      e.Code_Name = code;
      e.Work_Dir = dir;
      e.Out_File = out;
      e.Job.Bin_Requested = bin == 1;
      return true;
    }
    case 'b': {
      std::string dir = Text(1078);
      kit::WSelectDir(0, dir, "Working Directory");
      // Selects the page again, since the chooser may have left another dialog current and the put
      // below would then miss its field.
      kit::WDialogSelect(kFiles);
      // Leaving the chooser without OK keeps the directory already in the field.
      if (kit::Exit_Button() == kit::Exit_Ok) kit::WDialogPutString(1078, dir);
      return true;
    }
    default: return true;
  }
}

// ---- Cell Parameters
bool Page_Cell(char a, Input_Edit& e) {
  kit::WDialogSelect(kCell);
  const int ids[6] = {1008, 1009, 1010, 1011, 1012, 1013};
  switch (a) {
    case 'i':
      for (int f : ids) kit::WDialogClearField(f);
      return true;
    case 'w':
      for (int k = 0; k < 6; ++k) kit::WDialogPutReal(ids[k], e.Job.Cell[static_cast<std::size_t>(k)], k < 3 ? "(f8.4)" : "(f8.3)");
      return true;
    case 'r': {
      std::array<float, 6> c{};
      kit::Kit_Clear_Error();
      // All six values go to a local array first, so one bad field cannot leave the job with a
      // half-changed cell.
      for (int k = 0; k < 6; ++k) kit::WDialogGetReal(ids[k], c[static_cast<std::size_t>(k)]);
      bool ok = kit::Kit_Error() == 0;
      for (int k = 0; k < 6 && ok; ++k) {
        const float x = c[static_cast<std::size_t>(k)];
        // Lengths may run from 0 to 200 and angles from 0 to 150, ends included: a gamma of 120
        // passes, 151 refuses the page. Zero passes, so a cell of zeros is not stopped here.
        ok = std::isfinite(x) && x >= 0 && x <= (k < 3 ? 200.0f : 150.0f);
      }
      if (!ok) {
        Error_Box("Some fields are undefined on Cell parameters");
        return false;
      }
      e.Job.Cell = c;
      return true;
    }
    default: return true;
  }
}

// ---- Space Group
int Entry_Of_Number(int n) {
  // Finds the first table row with this number and returns its position counted from 1, matching
  // the menu options; 0 means no such row. When several settings share a number, the first one
  // stands for all of them.
  for (std::size_t k = 0; k < gemlat::Spgr_Settings_Table.size(); ++k)
    if (gemlat::Spgr_Settings_Table[k].Number == n) return static_cast<int>(k) + 1;
  return 0;
}
bool Page_Space_Group(char a, Input_Edit& e, int changed) {
  kit::WDialogSelect(kSpg);
  // The 'r' branch frees the table, so a page used again after a refused OK has to load it anew.
  if (!gemlat::Spgr_Settings_Table_Allocated()) gemlat::Load_Spgr_Settings_Table();
  const auto& t = gemlat::Spgr_Settings_Table;
  // Both menus are filled from the same rows in the same order, so option k in either one is table
  // row k - 1. The code below depends on that to move between menus, number and symbol.
  if (a == 'i' || a == 'w') {
    std::vector<std::string> hm, hall;
    for (const auto& r : t) {
      hm.push_back(ftext::Trimmed_Both(r.HM_Symbol));
      hall.push_back(ftext::Trimmed_Both(r.Hall_Symbol));
    }
    kit::WDialogPutMenu(1017, hm, 0);
    kit::WDialogPutMenu(1018, hall, 0);
  }
  switch (a) {
    case 'i':
      kit::WDialogPutRadioButton(1021);
      State(1017, false);
      State(1018, false);
      return true;
    case 'w': {
      kit::WDialogPutRadioButton(1022);
      State(1020, false);
      State(1018, false);
      State(1017, true);
      // The comparison below is exact, so the symbol is put in upper case first. This changes the
      // working copy too.
      e.Job.Spg_Symbol = ftext::Upper(e.Job.Spg_Symbol);
      // Only the first 12 characters take part in the match, trimmed after the cut so that a blank
      // left at the end does not spoil it.
      std::string sym = e.Job.Spg_Symbol.substr(0, std::min<std::size_t>(12, e.Job.Spg_Symbol.size()));
      sym = ftext::Trimmed_Both(sym);
      // k counts from 1 and 0 means not found; the loop ends at the first match.
      int k = 0;
      for (std::size_t i = 0; i < t.size() && k == 0; ++i)
        if (ftext::Trimmed_Both(t[i].HM_Symbol) == sym) k = static_cast<int>(i) + 1;
      // An unknown symbol is reported but does not fail the page: the number shows 0 and the
      // dialog still opens for the user to choose.
      if (k == 0) {
        kit::WDialogPutInteger(1020, 0);
        Error_Box("Space Group undetermined");
        // The message box may have changed the current dialog, so the page is selected again for
        // whoever writes next.
        kit::WDialogSelect(kSpg);
        return true;
      }
      kit::WDialogPutInteger(1020, t[static_cast<std::size_t>(k - 1)].Number);
      kit::WDialogPutOption(1017, k);
      kit::WDialogPutOption(1018, k);
      return true;
    }
    // Keeps number and menus in step. A choice in one menu sets the other menu and the number, a
    // typed number sets both menus, and a radio button enables only its own field.
    case 'm': {
      int k = 0;
      if (changed == 1017 || changed == 1018) {
        kit::WDialogGetMenu(changed, k);
        kit::WDialogPutInteger(1020, k > 0 && k <= static_cast<int>(t.size()) ? t[static_cast<std::size_t>(k - 1)].Number : 0);
        kit::WDialogPutOption(changed == 1017 ? 1018 : 1017, k);
      } else if (changed == 1020) {
        int n = 0;
        kit::Kit_Clear_Error();
        kit::WDialogGetInteger(1020, n);
        // An unreadable or unknown number gives 0, which is then put to both menus so that no
        // earlier symbol stays selected beside it.
        k = kit::Kit_Error() == 0 ? Entry_Of_Number(n) : 0;
        kit::WDialogPutOption(1017, k);
        kit::WDialogPutOption(1018, k);
      } else if (changed == 1021 || changed == 1022 || changed == 1023) {
        const int r = Radio(1021);
        State(1020, r == 1);
        State(1017, r == 2);
        State(1018, r == 3);
      }
      return true;
    }
    case 'r': {
      std::string sym;
      kit::Kit_Clear_Error();
      // With the number chosen, the symbol is that of the first setting with that number; any
      // other setting has to be picked from a menu.
      if (Radio(1021) == 1) {
        int n = 0;
        kit::WDialogGetInteger(1020, n);
        const int k = Entry_Of_Number(n);
        if (k > 0) sym = ftext::Trimmed_Both(t[static_cast<std::size_t>(k - 1)].HM_Symbol);
      } else {
        int k = 0;
        // Serves the Hall choice as well: 'm' copies a selection in 1018 to 1017, so both menus
        // stand at the same row.
        kit::WDialogGetMenu(1017, k);
        if (k > 0 && k <= static_cast<int>(t.size()))
          sym = ftext::Trimmed_Both(t[static_cast<std::size_t>(k - 1)].HM_Symbol);
      }
      const bool ok = kit::Kit_Error() == 0 && !sym.empty();
      // sym is already a copy of the table's text. The table must not be read through t after this
      // point.
      gemlat::Free_Spgr_Settings_Table();
      if (!ok) {
        Error_Box("The SpaceGroup Information is undefined");
        return false;
      }
      e.Job.Spg_Symbol = sym;
      return true;
    }
    default: return true;
  }
}

// ---- Fourier Calculations
bool Page_Fourier(char a, Input_Edit& e, int changed) {
  kit::WDialogSelect(kFourier);
  const int grid[3] = {1025, 1026, 1027};
  switch (a) {
    case 'i':
      // fresh fields read as no F000 and unit scale
      kit::WDialogPutOption(1016, 1);
      kit::WDialogPutReal(1014, 0.0);
      kit::WDialogPutReal(1015, 1.0);
      kit::WDialogPutRadioButton(1019);
      for (int f : grid) State(f, false);
      return true;
    case 'w': {
      // A kind outside 1 to 6 is shown as the nearest of the six menu items, so 9 appears as 6 and
      // is stored as 6 on OK.
      kit::WDialogPutOption(1016, std::clamp(e.Job.Fourier_Kind, 1, 6));
      kit::WDialogPutReal(1014, e.Job.F000);
      kit::WDialogPutReal(1015, e.Job.Fourier_Scale);
      // One zero division is enough to make the grid automatic: 64, 0, 64 shows as Automatic, and
      // the two 64s are dropped when the page is read.
      const bool automatic = e.Job.Ngrid[0] == 0 || e.Job.Ngrid[1] == 0 || e.Job.Ngrid[2] == 0;
      kit::WDialogPutRadioButton(automatic ? 1019 : 1024);
      for (int k = 0; k < 3; ++k) {
        State(grid[k], !automatic);
        if (!automatic) kit::WDialogPutInteger(grid[k], e.Job.Ngrid[static_cast<std::size_t>(k)]);
      }
      return true;
    }
    case 'm':
      if (changed == 1019 || changed == 1024)
        for (int f : grid) State(f, Radio(1019) == 2);
      return true;
    case 'r': {
      int kind = 1;
      float f000 = 0, scale = 1;
      std::array<int, 3> n{};
      kit::Kit_Clear_Error();
      kit::WDialogGetMenu(1016, kind);
      kit::WDialogGetReal(1014, f000);
      kit::WDialogGetReal(1015, scale);
      // With Automatic chosen, n keeps its zeros, the form that 'w' recognises as automatic.
      if (Radio(1019) == 2)
        for (int k = 0; k < 3; ++k) kit::WDialogGetInteger(grid[k], n[static_cast<std::size_t>(k)]);
      // A zero passes even for a user defined grid; 'w' then shows that grid as Automatic when the
      // dialog is next opened.
      const bool grid_ok = std::all_of(n.begin(), n.end(), [](int x) { return x >= 0 && x <= 1000; });
      if (kit::Kit_Error() != 0 || kind < 1 || kind > 6 || !Finite({f000, scale}) || !grid_ok) {
        Error_Box("Some fields on Fourier FFT are undefined");
        return false;
      }
      e.Job.Fourier_Kind = kind;
      e.Job.F000 = f000;
      e.Job.Fourier_Scale = scale;
      e.Job.Ngrid = n;
      return true;
    }
    default: return true;
  }
}

// ---- Atoms List
void Atom_Rows(int n) {
  // Shows at least three rows, but only the first n can be edited. For n = 1 the grid has rows 1
  // to 3, with 2 and 3 read only; for n = 5 it has five, all open.
  const int rows = std::max(n, 3);
  kit::WGridRows(1007, rows);
  for (int r = 1; r <= rows; ++r) {
    char label[16];
    std::snprintf(label, sizeof label, "Atom %-3d", r);
    kit::WGridLabelRow(1007, r, label);
    for (int c = 1; c <= 6; ++c) kit::WGridStateCell(1007, c, r, r <= n ? kit::Field_Enabled : kit::Field_Read_Only);
  }
}
bool Page_Atoms(char a, Input_Edit& e, int changed) {
  kit::WDialogSelect(kAtoms);
  switch (a) {
    case 'i':
      // The cast gives the braced list a single element type; without it the enumerator and the
      // plain numbers would not deduce to one list.
      for (int f : {1006, int(kBrowse), 1268, 1007}) State(f, false);
      return true;
    case 'w': {
      const int n = e.Job.Map_Atoms.N_Atoms;
      // A file name takes precedence over atoms held in the job, so a job with both opens as Atoms
      // in a file. The typed list is shown only when there is no file name and at least one atom.
      if (!ftext::Trimmed_Both(e.Job.Atm_File).empty()) {
        kit::WDialogPutRadioButton(1004);
        State(1268, false);
        State(1007, false);
        State(1006, true);
        State(kBrowse, true);
        kit::WDialogPutString(1006, e.Job.Atm_File);
      } else if (n <= 0) {
        kit::WDialogPutRadioButton(1003);
        for (int f : {1006, int(kBrowse), 1268, 1007}) State(f, false);
      } else {
        kit::WDialogPutRadioButton(1005);
        State(1006, false);
        State(kBrowse, false);
        State(1268, true);
        State(1007, true);
        kit::WDialogPutInteger(1268, n);
        // The rows have to exist and be open before cells are put into them.
        Atom_Rows(n);
        // Relies on Atoms holding at least N_Atoms entries; the index is not checked.
        for (int r = 1; r <= n; ++r) {
          const gemlat::Atom_Type& at = e.Job.Map_Atoms.Atoms[static_cast<std::size_t>(r - 1)];
          kit::WGridPutCellString(1007, 1, r, ftext::Trimmed_Both(at.Label).substr(0, 4));
          for (int c = 0; c < 3; ++c) kit::WGridPutCellReal(1007, c + 2, r, at.X[static_cast<std::size_t>(c)], "(f8.4)");
          kit::WGridPutCellReal(1007, 5, r, at.Occ, "(f8.4)");
          kit::WGridPutCellReal(1007, 6, r, at.Biso, "(f8.4)");
        }
      }
      return true;
    }
    case 'm':
      if (changed == 1003 || changed == 1004 || changed == 1005) {
        const int r = Radio(1003);
        State(1006, r == 2);
        State(kBrowse, r == 2);
        State(1268, r == 3);
        int n = 0;
        // The number may still be blank when the radio button changes. That is no error here, so
        // the state is cleared again after the read, and the grid opens only for a count above
        // zero.
        kit::Kit_Clear_Error();
        kit::WDialogGetInteger(1268, n);
        kit::Kit_Clear_Error();
        State(1007, r == 3 && n > 0);
      } else if (changed == 1268) {
        int n = 0;
        kit::Kit_Clear_Error();
        kit::WDialogGetInteger(1268, n);
        if (kit::Kit_Error() != 0) n = 0;
        // Keeps the grid within the atom limit whatever is typed. The field itself is not
        // rewritten, and 'r' tests the number it holds.
        n = std::clamp(n, 0, kMax_Input_Atoms);
        State(1007, n > 0);
        if (n > 0) Atom_Rows(n);
      }
      return true;
    case 'r': {
      const int r = Radio(1003);
      if (r == 1) {
        // Not using atoms drops both sources, the list and the file name; a name left behind would
        // bring the file choice back.
        e.Job.Map_Atoms = gemlat::Atom_List_Type{};
        e.Job.Atm_File.clear();
        return true;
      }
      if (r == 2) {
        const std::string f = Text(1006);
        if (f.empty()) {
          Error_Box("Some fields on Atoms information are undefined");
          return false;
        }
        // The atom list in the job is left as it was; the file name alone makes 'w' choose the
        // file.
        e.Job.Atm_File = f;
        return true;
      }
      int n = 0;
      kit::Kit_Clear_Error();
      kit::WDialogGetInteger(1268, n);
      bool ok = kit::Kit_Error() == 0 && n <= kMax_Input_Atoms;
      gemlat::Atom_List_Type list;
      // A count of zero is accepted: it skips the grid and stores a default list.
      if (ok && n >= 1) {
        list.N_Atoms = n;
        list.Atoms.resize(static_cast<std::size_t>(n));
        // Stops at the first bad row. The rows are read into a local list, so a failure at row 3
        // of 5 stores none of them.
        for (int row = 1; row <= n && ok; ++row) {
          gemlat::Atom_Type& at = list.Atoms[static_cast<std::size_t>(row - 1)];
          std::string label;
          kit::WGridGetCellString(1007, 1, row, label);
          float v[5] = {};
          for (int c = 0; c < 5; ++c) kit::WGridGetCellReal(1007, c + 2, row, v[c]);
          // Each row needs a label that is not blank and five finite numbers, in the order x, y,
          // z, occupancy, B.
          ok = kit::Kit_Error() == 0 && !ftext::Trimmed_Both(label).empty() && Finite({v[0], v[1], v[2], v[3], v[4]});
          at.Label = ftext::Trimmed_Both(label).substr(0, 4);
          // Labels are cut to 4 characters and padded to a fixed width of 20: "Fe1" is stored with
          // 17 blanks after it, and "O1234" becomes "O123" with 16. Readers therefore trim, as 'w'
          // does.
          at.Label.resize(20, ' ');
          at.X = {v[0], v[1], v[2]};
          at.Occ = v[3];
          at.Biso = v[4];
          at.Active = true;
        }
      }
      if (!ok) {
        Error_Box("Some fields on Atoms information are undefined");
        return false;
      }
      e.Job.Map_Atoms = list;
      // Without this, the old file name would win over the new list when the job is next shown.
      e.Job.Atm_File.clear();
      return true;
    }
    case 'b': {
      // The chooser starts in the working directory held in e. A directory just typed on the Data
      // Files page gets there only when that page is read on OK.
      std::string name = e.Work_Dir.empty() ? std::string() : e.Work_Dir + "/";
      kit::WSelectFile("Fourier Atoms File|*.atm|", kit::Sel_Must_Exist, name, "Load Atoms File");
      kit::WDialogSelect(kAtoms);
      if (kit::Exit_Button() == kit::Exit_Ok) kit::WDialogPutString(1006, name);
      return true;
    }
    default: return true;
  }
}

// ---- Reflections
const int kColumns[9] = {1130, 1132, 1133, 1134, 1135, 1140, 1131, 1136, 1137};   // h k l Fo Fc SFo Ph A B
bool Page_Reflections(char a, Input_Edit& e) {
  // Column fields are addressed through kColumns, whose order must stay that of Job.Column_Order.
  // The ids are not in sequence: phase is 1131 but comes seventh.
  kit::WDialogSelect(kRefl);
  switch (a) {
    case 'i':
      // the columns at their usual places, no limits, until a file is chosen
      for (int k = 0; k < 9; ++k) {
        // Column numbers for h, k, l, Fo, Fc, SFo and phase are 1 to 7; A and B start at 0.
        static const int order[9] = {1, 2, 3, 4, 5, 6, 7, 0, 0};
        kit::WDialogPutInteger(kColumns[k], order[k]);
        State(kColumns[k], false);
      }
      for (int f : {1077, 1149, 1150}) {
        kit::WDialogPutReal(f, 0.0, "(f8.3)");
        State(f, false);
      }
      return true;
    case 'w':
      kit::WDialogPutString(1050, e.Job.Fou_File);
      kit::WDialogPutReal(1077, e.Job.S_Min, "(f8.3)");
      kit::WDialogPutReal(1149, e.Job.S_Max, "(f8.3)");
      kit::WDialogPutReal(1150, e.Job.Sigma_Cut, "(f8.3)");
      for (int k = 0; k < 9; ++k) kit::WDialogPutInteger(kColumns[k], e.Job.Column_Order[static_cast<std::size_t>(k)]);
      return true;
    case 'r': {
      // The file name is tested before the other fields and has its own message, so a page without
      // a file does not report undefined fields instead.
      const std::string f = Text(1050);
      if (f.empty()) {
        Error_Box("You need select a reflection file");
        return false;
      }
      float s0 = 0, s1 = 0, sc = 0;
      std::array<int, 9> cols{};
      kit::Kit_Clear_Error();
      kit::WDialogGetReal(1077, s0);
      kit::WDialogGetReal(1149, s1);
      kit::WDialogGetReal(1150, sc);
      for (int k = 0; k < 9; ++k) kit::WDialogGetInteger(kColumns[k], cols[static_cast<std::size_t>(k)]);
      // The same 0 to 10 range as the column fields have in Register_Input_Dialogs; change both
      // together.
      const bool cols_ok = std::all_of(cols.begin(), cols.end(), [](int c) { return c >= 0 && c <= 10; });
      if (kit::Kit_Error() != 0 || !Finite({s0, s1, sc}) || !cols_ok) {
        Error_Box("Some fields are undefined on Reflections Information");
        return false;
      }
      e.Job.Fou_File = f;
      e.Job.S_Min = s0;
      e.Job.S_Max = s1;
      e.Job.Sigma_Cut = sc;
      e.Job.Column_Order = cols;
      return true;
    }
    case 'b': {
      std::string name = e.Work_Dir.empty() ? std::string() : e.Work_Dir + "/";
      kit::WSelectFile("Fourier Reflections File|*.fou|", kit::Sel_Must_Exist, name, "Load Reflections File");
      kit::WDialogSelect(kRefl);
      if (kit::Exit_Button() == kit::Exit_Ok) {
        kit::WDialogPutString(1050, name);
        // Undoes the disabling done by 'i'. On a fresh dialog the columns and limits open only
        // here, after a file has been picked with Browse.
        for (int c : kColumns) State(c, true);
        for (int c : {1077, 1149, 1150}) State(c, true);
      }
      return true;
    }
    default: return true;
  }
}

// ---- Search Peaks
bool Page_Search_Peaks(char a, Input_Edit& e, int changed) {
  kit::WDialogSelect(kPeaks);
  switch (a) {
    case 'i': State(1030, false); return true;
    case 'w':
      // Npeaks carries the on and off state too: zero means no search, so there is no separate
      // flag to keep in step.
      if (e.Job.Npeaks == 0) {
        kit::WDialogPutCheckBox(1031, 0);
        State(1030, false);
      } else {
        kit::WDialogPutCheckBox(1031, 1);
        State(1030, true);
        kit::WDialogPutInteger(1030, e.Job.Npeaks);
        // The peaks file name is derived from the code name for display only; 'r' never reads this
        // field.
        kit::WDialogPutString(1123, ftext::Trimmed_Both(e.Code_Name) + ".pks");
      }
      return true;
    case 'm':
      if (changed == 1031) {
        const bool on = Check(1031) == 1;
        State(1030, on);
        kit::WDialogPutString(1123, on ? "codefil.pks" : "");
      }
      return true;
    case 'r': {
      int n = 0;
      kit::Kit_Clear_Error();
      // With the box off n stays 0, which stores the search as off whatever number remains in the
      // disabled field.
      if (Check(1031) == 1) kit::WDialogGetInteger(1030, n);
      if (kit::Kit_Error() != 0 || n < 0) {
        Error_Box("Some fields are undefined on Peaks Dialog");
        return false;
      }
      e.Job.Npeaks = n;
      return true;
    }
    default: return true;
  }
}

// ---- Output Information
bool Page_Output_Information(char a, Input_Edit& e, int changed) {
  kit::WDialogSelect(kList);
  const int d[3] = {1119, 1122, 1126};
  switch (a) {
    case 'i':
      for (int f : d) State(f, false);
      return true;
    case 'm':
      if (changed == 1118)
        for (int f : d) State(f, Check(1118) == 1);
      return true;
    case 'w': {
      // List_Code is a sum of two bits: 1 lists the atoms in the unit cell, 2 asks for the
      // geometric calculations. A value of 3 ticks both boxes, and only bit 2 opens the distance
      // fields.
      const int c = e.Job.List_Code;
      kit::WDialogPutCheckBox(1064, (c & 1) ? 1 : 0);
      kit::WDialogPutCheckBox(1118, (c & 2) ? 1 : 0);
      for (int f : d) State(f, (c & 2) != 0);
      if (c & 2) {
        kit::WDialogPutReal(1119, e.Job.Dist_Min, "(f8.3)");
        kit::WDialogPutReal(1122, e.Job.Dist_Max, "(f8.3)");
        kit::WDialogPutReal(1126, e.Job.Angle_Dmax, "(f8.3)");
      }
      return true;
    }
    case 'r': {
      kit::Kit_Clear_Error();
      const int code = (Check(1064) == 1 ? 1 : 0) + (Check(1118) == 1 ? 2 : 0);
      // Starts from the stored distances, so switching the geometric calculations off keeps the
      // old limits rather than replacing them with zeros.
      float v[3] = {e.Job.Dist_Min, e.Job.Dist_Max, e.Job.Angle_Dmax};
      if (code & 2)
        for (int k = 0; k < 3; ++k) kit::WDialogGetReal(d[k], v[k]);
      if (kit::Kit_Error() != 0 || !Finite({v[0], v[1], v[2]})) {
        Error_Box("Some fields are undefined on List Information");
        return false;
      }
      e.Job.List_Code = code;
      e.Job.Dist_Min = v[0];
      e.Job.Dist_Max = v[1];
      e.Job.Angle_Dmax = v[2];
      return true;
    }
    default: return true;
  }
}

// Sends an action to the page with this id. A false result comes only from 'r', when the page has
// already shown its own message. The changed field matters only for 'm', so pages without that
// action do not receive it; an unknown page id is ignored and gives true.
bool Page(int page, char a, Input_Edit& e, int changed = 0) {
  switch (page) {
    case kFiles: return Page_Data_Files(a, e);
    case kCell: return Page_Cell(a, e);
    case kSpg: return Page_Space_Group(a, e, changed);
    case kFourier: return Page_Fourier(a, e, changed);
    case kAtoms: return Page_Atoms(a, e, changed);
    case kRefl: return Page_Reflections(a, e);
    case kPeaks: return Page_Search_Peaks(a, e, changed);
    case kList: return Page_Output_Information(a, e, changed);
    default: return true;
  }
}

}  // namespace

// Translates an edit command into a mode for Edit_Input_Data. The title lies outside the tabs, so
// its command gives kAny_Page, which opens the dialog without choosing a tab. Zero means that the
// command is not one of these.
int Edit_Command_Page(int command) {
  switch (command) {
    case kCmd_Edit_Title: return kAny_Page;
    case kCmd_Edit_Files: return kFiles;
    case kCmd_Edit_Cell: return kCell;
    case kCmd_Edit_Space_Group: return kSpg;
    case kCmd_Edit_Atoms: return kAtoms;
    case kCmd_Edit_List: return kList;
    case kCmd_Edit_Fourier: return kFourier;
    case kCmd_Edit_Reflections: return kRefl;
    case kCmd_Edit_Peaks: return kPeaks;
    default: return 0;
  }
}

// Returns true only after an OK that every page accepted; otherwise edit is unchanged. With
// kFresh_Fields as mode the pages start reset instead of showing the job, and with a page id that
// tab is in front.
bool Edit_Input_Data(Input_Edit& edit, int mode) {
  // Every page works on a copy: a page that fails, or Cancel, leaves the job as it was.
  Input_Edit work = edit;
  kit::WDialogLoad(kDialog);
  for (int p : kPages) Page(p, mode == kFresh_Fields ? 'i' : 'w', work);
  // The page calls left the last page selected; title and tabs belong to the main dialog.
  kit::WDialogSelect(kDialog);
  if (mode != kFresh_Fields) {
    kit::WDialogPutString(kTitle, work.Job.Map_Title);
    if (mode != kAny_Page) kit::WDialogSetTab(kTabs, mode);
  }
  // Turned on after the pages are filled, since it is meant for the user's changes and not for the
  // writes above.
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  bool accepted = false, open = true;
  while (open) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    // The tab control is a field of the main dialog, so that dialog has to be current before the
    // tab is asked for. Page calls in the previous round may have selected another.
    kit::WDialogSelect(kDialog);
    const int current = kit::Dialog_Current_Tab(kTabs);
    // Closing the window acts like Cancel, because accepted is still false.
    if (kind == kit::Msg_Close_Request && (msg.win == kDialog || msg.win == 0)) break;
    if (kind == kit::Msg_Field_Changed) {
      // Only the tab in front reacts, and only when both values of the message name the same
      // field; that field's id is passed on as the changed one.
      if (msg.win == current && msg.value1 == msg.value2) Page(current, 'm', work, msg.value1);
      continue;
    }
    if (kind != kit::Msg_Push_Button) continue;
    if (msg.win == kFiles && msg.value1 == 1082 && current == kFiles) {
      Page(kFiles, 'b', work);
    } else if (msg.value1 == kBrowse && (msg.win == kAtoms || msg.win == kRefl) && current == msg.win) {
      // Two pages use the same Browse id, so the window of the message tells which of them is
      // meant.
      Page(msg.win, 'b', work);
    } else if (msg.win == kDialog && msg.value1 == 2) {
      open = false;
    } else if (msg.win == kDialog && msg.value1 == 1) {
      kit::WDialogSelect(kDialog);
      std::string title;
      kit::WDialogGetString(kTitle, title);
      // The title is cut to 80 characters and never refused. It goes into the working copy even if
      // a page fails below.
      work.Job.Map_Title = title.substr(0, std::min<std::size_t>(80, title.size()));
      bool ok = true;
      // Stops at the first page that refuses and leaves the dialog open for a correction. Pages
      // before it are already in the working copy, which does no harm: the next OK reads them all
      // again, and Cancel discards the copy.
      for (int p : kPages)
        if (!(ok = Page(p, 'r', work))) break;
      if (ok) {
        accepted = true;
        open = false;
      }
    }
  }
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  // Cancel and closing never reach the free in the space group page's 'r' branch, so the table is
  // released here.
  gemlat::Free_Spgr_Settings_Table();
  kit::WDialogUnload(kDialog);
  if (accepted) edit = std::move(work);
  return accepted;
}

void Register_Input_Dialogs() {
  using R = kit::Control_Row;
  using kit::Grid_Column;
  auto ok_cancel = [](std::vector<R> rows) { return rows; };
  (void)ok_cancel;
  // Several limits in the table below are repeated in the 'r' branches, such as 0 to 200 for cell
  // lengths and 0 to 1000 for grid divisions. A change has to be made in both places. The
  // designated initialisers must also follow the member order of the row type.
  auto real = [](int id, double lo, double hi, const char* fmt) { return R{.id = id, .kind = kit::Ctl_Real_Edit, .lo = lo, .hi = hi, .format = fmt}; };
  auto integer = [](int id, double lo, double hi, int value = 0) {
    return R{.id = id, .kind = kit::Ctl_Integer_Edit, .lo = lo, .hi = hi, .value = value};
  };
  auto label = [](int id, const char* t) { return R{.id = id, .kind = kit::Ctl_Label, .caption = t}; };
  // Static, so the table is built on the first call and stays valid after this function returns.
  static const kit::Dialog_Resource dialogs[] = {
      {kDialog, "Input Data",
       {label(1146, "Title"), R{.id = kTitle, .kind = kit::Ctl_Edit, .rows = 80},
        R{.id = kTabs, .kind = kit::Ctl_Tab, .pages = {kFiles, kCell, kSpg, kFourier, kAtoms, kRefl, kPeaks, kList}},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {kFiles, "Data Files",
       {label(1029, "Codefile"), R{.id = 1028, .kind = kit::Ctl_Edit, .rows = 150}, label(1079, "Work Directory"),
        R{.id = 1078, .kind = kit::Ctl_Edit, .rows = 150}, R{.id = 1082, .kind = kit::Ctl_Push_Button, .caption = "Change..."},
        label(1048, "Output file"), R{.id = 1049, .kind = kit::Ctl_Edit, .rows = 150},
        R{.id = 1063, .kind = kit::Ctl_Check_Box, .caption = "Binary file"}}},
      {kCell, "Cell Parameters",
       {label(1040, "a"), real(1008, 0, 200, "(f8.4)"), label(1041, "b"), real(1009, 0, 200, "(f8.4)"), label(1042, "c"),
        real(1010, 0, 200, "(f8.4)"), label(1043, "alpha"), real(1011, 0, 150, "(f8.3)"), label(1044, "beta"),
        real(1012, 0, 150, "(f8.3)"), label(1045, "gamma"), real(1013, 0, 150, "(f8.3)")}},
      {kSpg, "Space Group",
       {R{.id = 1021, .kind = kit::Ctl_Radio, .caption = "Number on International Tables:", .group = 1, .value = 1},
        integer(1020, 0, 230),
        R{.id = 1022, .kind = kit::Ctl_Radio, .caption = "Hermann-Mauguin Symbol:", .group = 1},
        R{.id = 1017, .kind = kit::Ctl_Menu},
        R{.id = 1023, .kind = kit::Ctl_Radio, .caption = "Hall Symbol:", .group = 1}, R{.id = 1018, .kind = kit::Ctl_Menu}}},
      {kFourier, "Fourier Calculations",
       {label(1090, "Kind of map"), R{.id = 1016, .kind = kit::Ctl_Menu,
          .items = {"Fobs Synthesis", "Fcal Synthesis", "(Fo-Fc) Difference", "Fobs Patterson", "Fcal Patterson", "A,B User defined"},
          .value = 1},
        label(1051, "F000"), real(1014, 0, 0, "(f10.3)"), label(1052, "Scale"), real(1015, 0, 0, "(f10.4)"),
        R{.id = 1019, .kind = kit::Ctl_Radio, .caption = "Automatic", .group = 1, .value = 1},
        R{.id = 1024, .kind = kit::Ctl_Radio, .caption = "User defined", .group = 1},
        label(1053, "Nx"), integer(1025, 0, 1000), label(1054, "Ny"), integer(1026, 0, 1000), label(1055, "Nz"),
        integer(1027, 0, 1000)}},
      {kAtoms, "Atoms List",
       {R{.id = 1003, .kind = kit::Ctl_Radio, .caption = "Not using atoms", .group = 1, .value = 1},
        R{.id = 1004, .kind = kit::Ctl_Radio, .caption = "Atoms in a file", .group = 1},
        R{.id = 1005, .kind = kit::Ctl_Radio, .caption = "Atoms list", .group = 1}, R{.id = 1006, .kind = kit::Ctl_Edit, .rows = 150},
        R{.id = kBrowse, .kind = kit::Ctl_Push_Button, .caption = "Browse"}, label(1269, "Number of Atoms:"),
        integer(1268, 0, kMax_Input_Atoms),
        R{.id = 1007, .kind = kit::Ctl_Grid,
          .columns = {Grid_Column{.kind = kit::Col_String, .caption = "Label"}, Grid_Column{.kind = kit::Col_Real, .caption = "x/a", .format = "(f8.4)"},
                      Grid_Column{.kind = kit::Col_Real, .caption = "y/b", .format = "(f8.4)"},
                      Grid_Column{.kind = kit::Col_Real, .caption = "z/c", .format = "(f8.4)"},
                      Grid_Column{.kind = kit::Col_Real, .caption = "Occ", .format = "(f8.4)"},
                      Grid_Column{.kind = kit::Col_Real, .caption = "B", .format = "(f8.4)"}},
          .rows = 3}}},
      {kRefl, "Reflections",
       {label(1047, "Reflection file:"), R{.id = 1050, .kind = kit::Ctl_Edit, .rows = 150},
        R{.id = kBrowse, .kind = kit::Ctl_Push_Button, .caption = "Browse"},
        label(1141, "h"), integer(1130, 0, 10, 1), label(1142, "k"), integer(1132, 0, 10, 2), label(1143, "l"), integer(1133, 0, 10, 3),
        label(1144, "Fo"), integer(1134, 0, 10, 4), label(1145, "Fc"), integer(1135, 0, 10, 5), label(1148, "SFo"),
        integer(1140, 0, 10, 6), label(1151, "Ph"), integer(1131, 0, 10, 7), label(1152, "A"), integer(1136, 0, 10, 0),
        label(1153, "B"), integer(1137, 0, 10, 0), label(1154, "S min"), real(1077, 0, 0, "(f8.3)"), label(1155, "S max"),
        real(1149, 0, 0, "(f8.3)"), label(1156, "Sigma"), real(1150, 0, 0, "(f8.3)")}},
      {kPeaks, "Search Peaks",
       {R{.id = 1031, .kind = kit::Ctl_Check_Box, .caption = "Active search procedure"}, integer(1030, 0, 10000),
        label(1124, "Peaks File:"), R{.id = 1123, .kind = kit::Ctl_Edit, .flags = kit::Ctl_Read_Only}}},
      {kList, "Output Information",
       {R{.id = 1064, .kind = kit::Ctl_Check_Box, .caption = "List atoms on Unit cell"},
        R{.id = 1118, .kind = kit::Ctl_Check_Box, .caption = "Geometric Calculations"}, label(1120, "For interatomic distances"),
        real(1119, 0, 0, "(f8.3)"), real(1122, 0, 0, "(f8.3)"), label(1125, "For interatomic angles"), real(1126, 0, 0, "(f8.3)")}},
  };
  kit::Register_Dialogs(dialogs);
}

}  // namespace ondara
