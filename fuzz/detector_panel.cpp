// The detector-image window's numor panel under any sequence of typed and chosen fields and
// push buttons: instrument choices, typed read ranges (any text), detector or reciprocal
// space, view axes, reads of a directory of our own (two R12 numors and a file that is not
// one), numor and frame steps, projections. Message boxes are answered OK, selectors
// cancelled. The panel never shows a numor that is not in the list nor a frame outside the
// numor or grid, and the state it keeps stays within its lists.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "lib/instrument/numor_files.h"
#include "lib/instrument/numor_records.h"
#include "lib/instrument/tests/sxtal_numor_writer.h"
#include "platform/kit/backend.h"
#include "platform/kit/kit.h"
#include "plot/images/detector_state.h"
#include "plot/images/reciprocal_grid.h"
#include "plot/image_windows/detector_panel.h"
#include "plot/image_windows/detector_window.h"

namespace {

using namespace grafel;

// Answers every box with OK and cancels every selector; nothing else comes.
class Answering_Backend final : public kit::Backend {
 public:
  const char* Name() const override { return "fuzz"; }
  bool Wait(std::string_view) override { return false; }
  int Message_Box(const kit::Box_Request&) override { return kit::Exit_Ok; }
  int Select(kit::Select_Request&) override { return 0; }
  int Select_Colour(int&) override { return 0; }
  int Modal_Editor(int) override { return 0; }
  void No_Answer(std::string_view reason) override { FUZZ_CHECK_MSG(false, std::string(reason)); }
};

std::string Directory() {
  static std::string dir;
  if (!dir.empty()) return dir;
  static const auto root = std::filesystem::temp_directory_path() / ("fuzz_detector_panel_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "data" / "R12");
  // The numors serve every input of the run; they go when the process ends.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  });
  dir = (root / "data" / "R12").string() + "/";
  numor_test::Sxtal_Numor n;
  n.n_pixels = 32 * 32;
  n.n_frames = 3;
  n.n_angles = 4;
  for (int k : {300, 302}) {
    n.numor = k;
    n.Write().Save(dir + "000" + std::to_string(k));
  }
  std::ofstream(dir + "readme") << "not a numor\n";
  gemlat::Set_Data_Directory(root.string());
  return dir;
}

void Drain() {
  int kind = 0;
  kit::Win_Message m;
  while (kit::WMessagePeek(kind, m))
    if (kind == kit::Msg_Field_Changed) Handle_Panel_Field(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Answering_Backend backend;
  const std::string dir = Directory();
  kit::Set_Backend(&backend);
  kit::Kit_Init();
  Reset_Detector_State();
  gemlat::Reset_Numor_Error();
  Grid_NH = Grid_NK = Grid_NL = 0;
  Grid_HKL.clear();
  Register_Detector_Resources();
  kit::WindowOpen({.title = "main"});
  kit::WindowOpenChild(Window_2D, {.title = "Graphics in 2D", .width = 600, .height = 400});
  kit::WindowSplit(Window_2D, {.dialog = Dialog_Numor_Panel, .width = 200}, {}, Panel_Window, Main_Window);
  Init_Numor_Panel();
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  static const int buttons[] = {1584, 2023, 2017, 2019, 2021, 2022, 2016, 2018, 2020, 2024, 1652, 1653, 1628, 1578};
  for (std::size_t p = 0; p + 3 <= size; p += 3) {
    const int op = data[p] % 8, a = data[p + 1], b = data[p + 2];
    kit::WDialogSelect(Dialog_Numor_Panel);
    switch (op) {
      case 0: kit::User_Choose(Dialog_Numor_Panel, 1577, 1 + a % 8); break;
      case 1: kit::User_Choose(Dialog_Numor_Panel, 1648, 1 + a % 3); break;
      case 2: {
        // A typed number near the numors, or any two bytes as text.
        const std::string text = (b & 1) ? std::to_string(296 + a % 10) : std::string{static_cast<char>(a), static_cast<char>(b)};
        kit::User_Set_Field(Dialog_Numor_Panel, (b & 2) ? 1583 : 1582, text);
        break;
      }
      case 3: kit::User_Choose(Dialog_Numor_Panel, 1649 + a % 3, 1); break;
      case 4: kit::User_Choose(Dialog_Numor_Panel, 1656, a & 1); break;
      default: {
        kit::Win_Message m;
        m.win = Dialog_Numor_Panel;
        m.value1 = buttons[static_cast<std::size_t>(a) % (sizeof buttons / sizeof buttons[0])];
        Handle_Numor_Panel(m);
        break;
      }
    }
    kit::Kit_Clear_Error();
    Drain();
    const int n = static_cast<int>(SXTAL_Numors.size());
    FUZZ_CHECK(Numors_Read <= n);
    FUZZ_CHECK(Current_Numor >= 0 && Current_Numor <= n);
    if (Current_Numor >= 1) FUZZ_CHECK(SXTAL_Numors[static_cast<std::size_t>(Current_Numor - 1)].numor == Numor_Shown);
    FUZZ_CHECK(Current_Frame >= 1);
    FUZZ_CHECK(Frame_Count <= 0 || Current_Frame <= Frame_Count || Projection_On);
    FUZZ_CHECK(Image.size() >= static_cast<std::size_t>(std::max(Image_NX, 0)) * std::max(Image_NY, 0));
  }
  kit::WindowCloseChild(Window_2D);
  Window_2D = Panel_Window = Main_Window = -1;
  kit::Set_Backend(nullptr);
  return 0;
}
