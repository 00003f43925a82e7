// Numor commands of the main menu (the fit commands are the calculation mode's).
#include "plot/main_window/fit_commands.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/main_window/calc_mode.h"
#include "plot/fit/cw_fit_dialog.h"
#include "plot/fit/cw_peak_fit.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/fit/pik_file.h"
#include "plot/fit/tof_fit_dialog.h"
#include "plot/fit/tof_peak_fit.h"
#include "plot/drawing/graphics.h"
#include "plot/io/data_files.h"
#include "plot/io/numor_loading.h"
#include "plot/io/numor_range.h"
#include "plot/ops/detection.h"
#include "plot/ops/profile_list.h"
#include "plot/state/plot_state.h"
#include "plot/state/config.h"

namespace grafel {

void Show_Peak_Fit_Result() {
  Peak_Fit_Plot& f = Fit_Plot();
  Profile_List& l = Profiles();
  if (!f.present || l.nperfiles < 1) return;
  f.present = false;
  Prf_Record& r = Record(1);
  const std::size_t n = f.ticks.size();
  r.nphases = 1;
  r.nrefl = static_cast<int>(n);
  r.refl_pos = f.ticks;
  r.refl_phase.assign(n, 1);
  r.refl_code.assign(n, 1);
  r.refl_kindex.assign(n, 1);
  r.refl_label = f.labels;
  l.prf_loaded = true;
  l.ProfilePRFactive = 1;
  Plot_State& s = State();
  s.ShowYcalc = s.ShowYdiff = s.ShowReflections = true;
  s.ProfileHasYcalc[1] = Profile(1).ycalc.size() >= static_cast<std::size_t>(std::max(Profile(1).npts, 0));
  Profile(1).has_ycalc = s.ProfileHasYcalc[1];
  for (int k = 1; k <= l.nperfiles; ++k) s.ProfileVisible[static_cast<std::size_t>(k)] = true;
  Window_State& w = Win();
  w.ViewXmin = f.x1;
  w.ViewXmax = f.x2;
  w.ViewYmin = w.YPrfMin = f.lower;
  w.ViewYmax = f.upper;
  w.TickBandBase = f.diff_base;
  w.TickBandHeight = f.band;
  w.NTickRows = 1;
  w.TickTop[1] = f.tick_top;
  w.TickBottom[1] = f.tick_bottom;
  w.FirstShownProfile = 1;
  w.LastShownProfile = l.nperfiles;
  // The fit result stays on the plot (its set-up is no longer drawn over it) until the
  // calculation data are reset.
  Calc_State().FitDone = true;
}

namespace {

// The numor files picked in the file selection (several of one folder at once) and the
// instrument of their folder, named by the user when the folder does not say it. False when
// the selection or the instrument is cancelled.
bool Pick_Numor_Files(Numor_Selection& sel, std::string& inst) {
  std::string text;
  kit::WSelectFile("Numor Data File |*.*;*.Z|", kit::Sel_Must_Exist | kit::Sel_Multiple | kit::Sel_Change_Dir, text,
                   "Select Numors to open");
  if (kit::Exit_Button() != kit::Exit_Ok) return false;
  sel = Split_Numor_Selection(text);
  if (sel.names.empty()) return false;
  inst = Numor_Folder_Instrument(sel.instrument_folder);
  if (ftext::Trim(inst).empty()) inst = Select_Instrument_Dialog();
  return !ftext::Trim(inst).empty();
}

// The load of numors into the profile list under the busy cursor, its progress shown
// without blocking while the numors are read. False when none was read: the list and the
// plot are as they were.
bool Load_Numors_Busy(const std::vector<std::string>& paths, const std::string& inst,
                      const std::vector<std::string>& names) {
  Numor_Load_Hooks h;
  h.error = [](const std::string& m) { gemlat::Error_Message(m); };
  h.info = [](const std::string& m) { gemlat::Info_Message(m); };
  h.reset = [] {
    Clear_All_Profiles();
    Reset_Calculation_Data();
  };
  h.recent_changed = [] { Update_Recent_Files_Menu(); };
  kit::Busy_Cursor busy;
  std::unique_ptr<kit::Progress> progress;
  if (paths.size() > 1) progress = std::make_unique<kit::Progress>("Reading Numors...", 0, static_cast<int>(paths.size()));
  h.progress = [&](int done, int) {
    if (progress) progress->Step(done);
  };
  return Load_Powder_Numors(paths, inst, State().RecentFiles, h, names) > 0;
}

}  // namespace

bool Fit_And_Numor_Command(int cmd) {
  switch (cmd) {
    case 40212: {
      Numor_Selection sel;
      std::string inst;
      if (!Pick_Numor_Files(sel, inst)) return true;
      if (!Load_Numors_Busy(sel.Paths(), inst, sel.names)) return true;
      Set_PlotMode_Single(true);
      Plot_ReMake();
      return true;
    }
    case 40211: {
      std::string inst, folder;
      int first = 0, last = 0;
      bool compressed = false, only_file = false;
      Numor_Range_Dialog(inst, folder, first, last, compressed, only_file);
      if (ftext::Trim(inst).empty() || only_file) return true;
      if (!Load_Numors_Busy(Numor_Range_Paths(folder, first, last, compressed), inst, {})) return true;
      Set_PlotMode_Single(true);
      Plot_ReMake();
      return true;
    }
    case 40210: {
      Numor_Selection sel;
      std::string inst;
      if (!Pick_Numor_Files(sel, inst)) return true;
      std::string text, message, info;
      bool read = false;
      {
        kit::Busy_Cursor busy;
        read = Numor_Header_Reports(sel.Paths(), inst, text, message, info);
      }
      if (!read) {
        gemlat::Error_Message(message);
        return true;
      }
      if (!info.empty()) gemlat::Info_Message(info);
      // The report file lives in the settings folder (the temporary one when there is none).
      std::string folder = Cfg().Settings_Folder;
      if (folder.empty()) folder = Numor_Temp_Directory();
      if (folder.back() != '/' && folder.back() != '\\') folder += '/';
      const std::string file = folder + "headerinfo.tmp";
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
      std::remove(file.c_str());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace grafel
