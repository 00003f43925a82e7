/*
 * Steps through the loaded profiles by switching their visibility flags and redrawing the plot,
 * and edits the wavelengths of the spectral lines. Each of the two dialogs is registered and
 * loaded, then runs its own message loop until a button, a close request or message kind 0 ends
 * it. Playing works on the shared plot state: visibility and plot mode are copied first and put
 * back after the loop, so the loop must be left by a break, not a return. The wavelength dialog
 * stores nothing until OK has accepted three values, which go into profile 1 and the calculation
 * state.
 */
#include "plot/main_window/playing.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kit/charts.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/main_window/calc_mode.h"
#include "plot/drawing/graphics.h"
#include "plot/state/plot_state.h"

namespace grafel {

namespace {

void Error_Box(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, m, "Error"); }

// Identifies the playing timer: the loop steps on for timer messages whose value1 holds this
// number.
constexpr int Play_Timer = 147;

// One anode's K-alpha1, K-alpha2 and K-beta wavelengths in angstroms, put into grid rows 1 to 3 in
// that order.
struct Anode {
  const char* name;
  float ka1, ka2, kb;
};
// The order must match menu 1712, whose first entry is "User define": option 2 is Cr at index 0,
// option 4 is Cu at index 2.
constexpr std::array<Anode, 7> Anodes = {{{"Cr", 2.28988f, 2.29428f, 2.0848f},
                                          {"Fe", 1.93631f, 1.94043f, 1.7565f},
                                          {"Cu", 1.54059f, 1.54431f, 1.3922f},
                                          {"Mo", 0.70932f, 0.7136f, 0.63225f},
                                          {"Ag", 0.55942f, 0.5638f, 0.49708f},
                                          {"Co", 1.78919f, 1.79321f, 1.62083f},
                                          {"Ni", 1.65805f, 1.66199f, 1.50017f}}};

}  // namespace

void Register_Playing_Dialogs() {
  const std::vector<kit::Grid_Column> wl = {{kit::Col_Real, "Wavelength", "(f8.5)", {}}};
  const std::vector<kit::Dialog_Resource> d = {
      {147, "Playing control",
       {{.id = 1348, .kind = kit::Ctl_Push_Button, .caption = "Play"},
        {.id = 1349, .kind = kit::Ctl_Push_Button, .caption = "Pause"},
        {.id = 1350, .kind = kit::Ctl_Push_Button, .caption = "Stop"},
        {.id = 1354, .kind = kit::Ctl_Push_Button, .caption = "Step"},
        {.id = 1351, .kind = kit::Ctl_Push_Button, .caption = "Close"},
        {.id = 1356, .kind = kit::Ctl_Label, .caption = "0.2 files/s"},
        {.id = 1357, .kind = kit::Ctl_Label, .caption = "Speed"},
        {.id = 1347, .kind = kit::Ctl_Trackbar, .lo = 2, .hi = 100, .value = 10},
        {.id = 1358, .kind = kit::Ctl_Label, .caption = "10 files/s"},
        {.id = 1353, .kind = kit::Ctl_Check_Box, .caption = "Auto repeat", .value = 1},
        {.id = 1355, .kind = kit::Ctl_Check_Box, .caption = "Reverse"},
        {.id = 1734, .kind = kit::Ctl_Check_Box, .caption = "Keep"},
        {.id = 1221, .kind = kit::Ctl_Progress_Bar, .lo = 1, .hi = 2},
        {.id = 1359, .kind = kit::Ctl_Label, .caption = "Profile :"},
        {.id = 1315, .kind = kit::Ctl_Label},
        {.id = 1360, .kind = kit::Ctl_Label, .caption = "Title :"},
        {.id = 1352, .kind = kit::Ctl_Label},
        {.id = 1361, .kind = kit::Ctl_Label, .caption = "Temperature :"},
        {.id = 1735, .kind = kit::Ctl_Label}}},
      {191, "Wavelengths for Spectral Lines",
       {{.id = 1712, .kind = kit::Ctl_Menu, .items = {"User define", "Cr", "Fe", "Cu", "Mo", "Ag", "Co", "Ni"}, .value = 1},
        {.id = 1713, .kind = kit::Ctl_Grid, .columns = wl, .rows = 4},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}}};
  kit::Register_Dialogs(d);
}

void Play_Profiles() {
  Plot_State& s = State();
  const int n = Profiles().nperfiles;
  if (n < 1) return;
  const std::vector<bool> saved = s.ProfileVisible;
  const std::string saved_mode = s.PlotMode;
  Register_Playing_Dialogs();
  kit::WDialogLoad(147);
  // The upper end is at least 2, so a single profile still gets the range 1 to 2 and not an empty
  // one.
  kit::WDialogRangeProgressBar(1221, 1, std::max(n, 2));
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  int speed = 10, current = 1;
  bool repeat = true, reverse = false, keep = false, playing = false, first_show = true;
  // The flags are indexed by the 1-based profile number, so ProfileVisible needs at least n + 1
  // elements.
  auto visible = [&](int k, bool v) { s.ProfileVisible[static_cast<std::size_t>(k)] = v; };
  auto clear = [&] {
    for (int k = 1; k <= n; ++k) visible(k, false);
  };
  // Makes the current profile visible and redraws. It hides nothing itself: the loop runs clear
  // first unless Keep is ticked, which is how kept profiles pile up in the plot.
  auto show = [&] {
    kit::WDialogSelect(147);
    kit::WDialogPutProgressBar(1221, current);
    kit::WDialogPutString(1315, ftext::Trimmed_Both(Record(current).prf_file));
    kit::WDialogPutString(1352, ftext::Trimmed_Both(Profile(current).title));
    const float t = Profile(current).tsample;
    // tsample is taken as kelvin: 300 shows as 300.00 K and 26.84 C.
    if (t > 0.0001f)
      kit::WDialogPutString(1735, kit::Real_To_String(t, "(F8.2)") + (first_show ? " K   " : " K    ") +
                                      kit::Real_To_String(t - 273.16f, "(F8.2)") + " C");
    first_show = false;
    visible(current, true);
    Plot_Refresh();
  };
  auto buttons = [&](bool on) {
    kit::WDialogSelect(147);
    kit::WDialogFieldState(1348, on ? kit::Field_Enabled : kit::Field_Disabled);
    kit::WDialogFieldState(1354, on ? kit::Field_Enabled : kit::Field_Disabled);
  };
  // Shared by Pause, Stop and the end of a run. It leaves current alone, so Play after Pause goes
  // on from the same profile.
  auto stop_playing = [&] {
    playing = false;
    kit::Timer_Stop(Play_Timer);
    buttons(true);
  };
  // one step on; false at the end of a run without repeat
  auto advance = [&]() {
    // A wrap clears the plot even with Keep ticked, so a new round starts empty. With n = 3, going
    // forward from 3 gives 1, and in reverse 1 gives 3.
    if (!reverse) {
      if (current < n) ++current;
      else if (repeat) {
        current = 1;
        clear();
      } else return false;
    } else {
      if (current > 1) --current;
      else if (repeat) {
        current = n;
        clear();
      } else return false;
    }
    return true;
  };
  // The mode is set before the first show, which already draws with it.
  if (s.PlotMode == "single" && n > 1) s.PlotMode = "multi";
  clear();
  show();
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0 || kind == kit::Msg_Close_Request) break;
    if (kind == kit::Msg_Expose) {
      Plot_Restore_Bitmap();
      continue;
    }
    if (kind == kit::Msg_Timer && msg.value1 == Play_Timer) {
      // Without "Auto repeat" the run ends here with the last profile still drawn, as neither
      // clear nor show is reached.
      if (!advance()) {
        stop_playing();
        continue;
      }
      if (!keep) clear();
      show();
      continue;
    }
    kit::WDialogSelect(147);
    if (kind == kit::Msg_Field_Changed) {
      int v = 0;
      if (msg.value1 == 1347) {
        kit::WDialogGetTrackbar(1347, speed);
        speed = std::clamp(speed, 2, 100);
        // The speed is in tenths of a file per second: 2 gives 5000 ms (0.2 files/s), 100 gives
        // 100 ms (10 files/s). A running timer is started again with the new interval; otherwise
        // Play picks the speed up later.
        if (playing) kit::Timer_Start(Play_Timer, 10000 / speed);
      } else if (msg.value1 == 1353) {
        kit::WDialogGetCheckBox(1353, v);
        repeat = v == 1;
      } else if (msg.value1 == 1355) {
        kit::WDialogGetCheckBox(1355, v);
        reverse = v == 1;
      } else if (msg.value1 == 1734) {
        kit::WDialogGetCheckBox(1734, v);
        keep = v == 1;
      }
      continue;
    }
    if (kind != kit::Msg_Push_Button) continue;
    if (msg.value1 == 1351) break;
    if (msg.value1 == 1348) {
      // Play and Step stay disabled until stop_playing. Nothing is drawn at once: the first step
      // comes with the first timer message.
      buttons(false);
      playing = true;
      kit::Timer_Start(Play_Timer, 10000 / speed);
    } else if (msg.value1 == 1349) {
      stop_playing();
    } else if (msg.value1 == 1350) {
      stop_playing();
      current = 1;
      if (!keep) clear();
      show();
    } else if (msg.value1 == 1354) {
      // The result is not needed: at the end without "Auto repeat" current is unchanged and the
      // same profile is drawn again.
      advance();
      if (!keep) clear();
      show();
    }
  }
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  // Close can leave the loop while playing, so the timer is stopped here too.
  kit::Timer_Stop(Play_Timer);
  kit::WDialogUnload(147);
  s.ProfileVisible = saved;
  s.PlotMode = saved_mode;
}

void Spectral_Lines_Settings() {
  if (Profiles().nperfiles < 1) return;
  Diffraction_Pattern_Type& p = Profile(1);
  Register_Playing_Dialogs();
  kit::WDialogLoad(191);
  // Option 1, "User define", leaves the three cells blank for typing; options from 2 on copy an
  // anode into them. Row 4 is not touched.
  auto fill = [](int option) {
    for (int r = 1; r <= 3; ++r) kit::WGridClearCell(1713, 1, r);
    if (option < 2) return;
    const Anode& a = Anodes[static_cast<std::size_t>(option - 2)];
    kit::WGridPutCellReal(1713, 1, 1, a.ka1, "(f8.5)");
    kit::WGridPutCellReal(1713, 1, 2, a.ka2, "(f8.5)");
    kit::WGridPutCellReal(1713, 1, 3, a.kb, "(f8.5)");
  };
  int option = 1;
  // Looks for the anode whose K-alpha1 lies within 0.01 of that of profile 1: 1.5406 differs from
  // Cu by 0.00001, so i = 2 and the option is 4. Without a match "User define" stays and the cells
  // start blank.
  if (Lambda1(p) > 0.05f)
    for (std::size_t i = 0; i < Anodes.size(); ++i)
      if (std::abs(Anodes[i].ka1 - Lambda1(p)) <= 0.01f) {
        option = static_cast<int>(i) + 2;
        break;
      }
  for (int r = 1; r <= 4; ++r) kit::WGridLabelRow(1713, r, r == 1 ? "K-alpha1" : r == 2 ? "K-alpha2" : r == 3 ? "K-beta" : "L-alpha1 (W)");
  kit::WDialogPutOption(1712, option);
  fill(option);
  kit::WGridPutCellReal(1713, 1, 4, 1.4763, "(f8.5)");
  kit::WGridStateCell(1713, 1, 4, kit::Field_Read_Only);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0 || kind == kit::Msg_Close_Request) break;
    if (kind == kit::Msg_Expose) {
      Plot_Restore_Bitmap();
      continue;
    }
    kit::WDialogSelect(191);
    if (kind == kit::Msg_Field_Changed && msg.value1 == 1712) {
      kit::WDialogGetMenu(1712, option);
      fill(option);
      continue;
    }
    if (kind != kit::Msg_Push_Button) continue;
    if (msg.value1 == 2) break;
    if (msg.value1 != 1) continue;
    // The values are gathered here and stored after both checks have passed, so a refused OK keeps
    // the old wavelengths and the dialog open.
    std::array<float, 3> v{};
    bool undefined = false;
    for (int r = 1; r <= 3; ++r) {
      std::string t;
      kit::WGridGetCellString(1713, 1, r, t);
      // a typed wavelength: a plain real number that a single-precision value holds
      float d = 0.0f;
      if (kit::IStringToReal(t, d) != kit::Err_None) undefined = true;
      else v[static_cast<std::size_t>(r - 1)] = d;
    }
    if (undefined) {
      Error_Box("Some values were undefined");
      continue;
    }
    // The limit is the smallest normal single-precision number, so zero, negative and denormal
    // values are refused.
    if (v[0] <= 1.1754944E-38f || v[1] <= 1.1754944E-38f || v[2] <= 1.1754944E-38f) {
      Error_Box("One or more values were zeros!");
      continue;
    }
    Lambda1(p) = v[0];
    Lambda2(p) = v[1];
    Calc_State().Lambda_Kbeta = v[2];
    break;
  }
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  kit::WDialogUnload(191);
}

}  // namespace grafel
