// Peak-fit and numor commands of the main menu.
#include "plot/fit_commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>
#include <string>

#include "lib/reflections/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/fit/cw_fit_dialog.h"
#include "plot/fit/cw_peak_fit.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/fit/pik_file.h"
#include "plot/fit/tof_fit_dialog.h"
#include "plot/fit/tof_peak_fit.h"
#include "plot/graphics.h"
#include "plot/io/data_files.h"
#include "plot/io/numor_loading.h"
#include "plot/io/numor_range.h"
#include "plot/ops/detection.h"
#include "plot/ops/profile_list.h"
#include "plot/ops/xspace.h"
#include "plot/plot_state.h"

namespace grafel {

namespace {

// Turns a menu command number into a fit, a change of the peak list or a numor load, and tells the
// caller whether the number was known. A fit works on pattern 1, whose scattering variable picks
// the dialog and the fit routine behind it. The commands share the peak set-up: a peak file or the
// automatic search fills it, and clearing resets it. The numor commands need an instrument first,
// and a blank one ends them before anything is loaded.
std::string Scattering_Variable() {
  if (Profiles().nperfiles < 1) return "";
  return ftext::Lower(std::string(ftext::Trim(Profile(1).scattering_variable)));
}

// The dialog and the fit that match the current pattern's scattering variable.
void Start_Fit() {
  const std::string sv = Scattering_Variable();
  // Empty stands for no pattern, but also for a pattern whose variable is blank. Leaving here
  // keeps the code below from touching slot 1 when nothing is loaded.
  if (sv.empty()) return gemlat::Error_Message("No pattern is loaded!");
  const std::string file(ftext::Trim(Record(1).prf_file));
  int err = 0;
  if (sv == "tof") {
    // The flag starts as true, so a dialog that returns without setting it counts as not confirmed
    // and no fit runs. The flag of the other branch works the same way.
    bool error = true;
    Setup_TOF_Fit_Dialog(error);
    if (!error) Run_TOF_Peak_Fit(file, Profile(1), err);
  } else if (sv == "2theta" || sv == "distance") {
    bool cancelled = true;
    Setup_CW_Fit_Dialog(cancelled);
    if (!cancelled) Run_CW_Peak_Fit(file, Profile(1), err);
  } else {
    return gemlat::Error_Message("Peak fitting needs a pattern in 2theta or in time of flight!");
  }
  // The fitted curve is drawn over the observed points.
  if (err == 0 && Profile(1).ycalc.size() >= static_cast<std::size_t>(std::max(Profile(1).npts, 0))) {
    // A curve shorter than the pattern leaves both flags as they were. The lower bound of 0 in the
    // test matters because a negative npts cast to size_t would become a huge number.
    Profile(1).has_ycalc = true;
    State().ProfileHasYcalc[1] = true;
  }
  State().ShowYcalc = true;
  Plot_Refresh();
}

}  // namespace

// The result says that the number belongs here, not that the work succeeded: a cancelled selector
// and a failed read return true as well.
bool Fit_And_Numor_Command(int cmd) {
  switch (cmd) {
    case 40150:
      Start_Fit();
      return true;
    case 40224: {
      std::string name;
      kit::WSelectFile("Input PIK/NEW File (*.pik,*.new)|*.pik;*.new|", kit::Sel_Must_Exist, name,
                       "Select PIK/NEW file to open");
      // Both the button and the name are tested. Leaving here keeps the present peak set-up, since
      // nothing has been read yet.
      if (kit::Exit_Button() != kit::Exit_Ok || ftext::Trim(name).empty()) return true;
      bool error = false;
      Read_Pik_File(name, error);
      // A failed read stops before the fit dialog opens, so the user is not led into a fit on a
      // half-read peak list.
      if (error) {
        gemlat::Error_Message("Error Reading the PIK file!");
        return true;
      }
      Start_Fit();
      return true;
    }
    case 40194: {
      // Profile fitting > Auto detection: the peak search's table becomes the fit peak list
      // (height, width estimate; shifts 0; every peak active).
      Auto_Detect_Fit_Peaks(
          Win().ViewXmin, Win().ViewXmax, Xspace_Now().Xspace, [](const std::string& m) { gemlat::Error_Message(m); },
          [](const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, m, "Info"); });
      const Fit_Tables& t = Fit_Table();
      std::vector<std::array<float, 4>> rows;
      // Both tables are 1-based and read at the same i, so they must list the peaks in the same
      // order. The height is the table's value less entry 2 of the peak list: 150 with 30 there
      // gives 120.
      for (int i = 1; i <= t.nfit_peaks; ++i) {
        const auto& r = t.fit_peaks[static_cast<std::size_t>(i)];
        rows.push_back({r[0], r[1] - Calc_Lists().peak_list[static_cast<std::size_t>(i)][2], r[5], r[4]});
      }
      // A search that finds nothing leaves the earlier fit peaks and the renewed flag alone; the
      // plot is still refreshed.
      if (!rows.empty()) {
        Take_Search_Peaks(rows);
        Peak_List_Renewed = true;
      }
      Plot_Refresh();
      return true;
    }
    case 40146:
      Reset_Peak_Fit_Setup();
      // Setting the counts to 0 empties the two lists for code that loops up to them; the entries
      // themselves stay in place. The refresh has to come after this.
      Calc_Lists().npeaks = 0;
      Calc_Lists().nbkg_points = 0;
      Plot_Refresh();
      return true;
    case 40212: {
      std::string sel;
      kit::WSelectFile("Numor Data File |*.*;*.Z|", kit::Sel_Must_Exist | kit::Sel_Change_Dir, sel, "Select Numors to open");
      if (kit::Exit_Button() != kit::Exit_Ok || ftext::Trim(sel).empty()) return true;
      const std::string path(ftext::Trim(sel));
      std::string inst = Numor_Folder_Instrument(path);
      // A folder that does not name its instrument: the user names it (blank ends quietly).
      if (ftext::Trim(inst).empty()) inst = Select_Instrument_Dialog();
      if (ftext::Trim(inst).empty()) return true;
      // The loader reports and resets through these callbacks. They capture nothing, so they hold
      // no reference to the locals of this case.
      Numor_Load_Hooks h;
      h.error = [](const std::string& m) { gemlat::Error_Message(m); };
      h.info = [](const std::string& m) { gemlat::Info_Message(m); };
      h.reset = [] {
        Clear_All_Profiles();
        Reset_Calculation_Data();
      };
      h.recent_changed = [] { Update_Recent_Files_Menu(); };
      Load_Powder_Numors({path}, inst, State().RecentFiles, h);
      // The mode is set before the plot is rebuilt, so that the rebuild already works in single
      // mode.
      Set_PlotMode_Single(true);
      Plot_ReMake();
      return true;
    }
    case 40211: {
      std::string inst, folder;
      int first = 0, last = 0;
      bool compressed = false, only_file = false;
      Numor_Range_Dialog(inst, folder, first, last, compressed, only_file);
      // With only_file set the command ends here without loading, even when an instrument was
      // given.
      if (ftext::Trim(inst).empty() || only_file) return true;
      Numor_Load_Hooks h;
      h.error = [](const std::string& m) { gemlat::Error_Message(m); };
      h.info = [](const std::string& m) { gemlat::Info_Message(m); };
      h.reset = [] {
        Clear_All_Profiles();
        Reset_Calculation_Data();
      };
      h.recent_changed = [] { Update_Recent_Files_Menu(); };
      Load_Powder_Numors(Numor_Range_Paths(folder, first, last, compressed), inst, State().RecentFiles, h);
      Set_PlotMode_Single(true);
      Plot_ReMake();
      return true;
    }
    case 40210: {
      std::string sel;
      kit::WSelectFile("Numor Data File |*.*;*.Z|", kit::Sel_Must_Exist | kit::Sel_Change_Dir, sel, "Select Numors to open");
      if (kit::Exit_Button() != kit::Exit_Ok || ftext::Trim(sel).empty()) return true;
      const std::string path(ftext::Trim(sel));
      std::string inst = Numor_Folder_Instrument(path);
      // A folder that does not name its instrument: the user names it (blank ends quietly).
      if (ftext::Trim(inst).empty()) inst = Select_Instrument_Dialog();
      if (ftext::Trim(inst).empty()) return true;
      std::string text, message, info;
      // Three texts come back: the report itself, a message for the failure and an info that may
      // accompany a success.
      if (!Numor_Header_Reports({path}, inst, text, message, info)) {
        gemlat::Error_Message(message);
        return true;
      }
      if (!info.empty()) gemlat::Info_Message(info);
      // The viewer takes a file name, not a text, so the report passes through a temporary file.
      const std::string file = Numor_Temp_Directory() + "headerinfo.tmp";
      if (!Write_Whole_File(file, text)) {
        gemlat::Error_Message("Error writing the file: " + file);
        return true;
      }
      int child = -1;
      kit::WindowOpenChild(child, {.title = "Internal Viewer Window", .width = 700, .height = 500});
      kit::WindowSelect(child);
      kit::WEditFile(file, kit::Edit_Read_Only);
      kit::WindowCloseChild(child);
      kit::WindowSelect(0);
      // The file goes last, after the child window showing it is closed and window 0 is selected
      // again for later drawing.
      std::remove(file.c_str());
      return true;
    }
    // Nothing has been changed for an unknown number, so the caller can offer it to another
    // handler.
    default:
      return false;
  }
}

}  // namespace grafel
