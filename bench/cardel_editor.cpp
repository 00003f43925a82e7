// The control-file editor: filling the nuclear-atoms dialog of a 500-atom phase in a full
// model (7 patterns, 16 phases, every value coded), and the open and save of the joint
// example.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "editor/codes/coded_cells.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/shell/editor_shell.h"
#include "editor/shell/resources.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/new_file_defaults.h"
#include "refine/pcr/pcr_model.h"

namespace {

namespace fs = std::filesystem;

// Fills the shared control-file model with coded values and times the editor on it. Full_Model
// loads the defaults first and then overwrites the header, phases, atoms and codes; the dialog and
// scan benchmarks both call it before their timed loops. The joint benchmark takes its model from
// files instead: it copies the example into a scratch directory, loads and saves it there, then
// restores the previous working directory and deletes the copy.
void Full_Model() {
  rivano::Enter_Editor_Model_Build();
  rivano::Init_Pcr_Defaults();
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  m.Head.NPATT = 7;
  m.Head.Nph = 16;
  int code = 10;
  // Hands out 21, 31, ... 4991, then 1, 11, 21 again: the sequence repeats after 500 calls, so the
  // coded slots share a limited set of values.
  auto next = [&]() { return static_cast<float>((code += 10) % 5000 + 1); };
  for (int p = 1; p <= 16; ++p) {
    // 500 + 15 x 20 = 800 atoms, the upper bound of the atom loop below; the two must change
    // together.
    m.Phases[static_cast<std::size_t>(p - 1)].Nat = p == 1 ? 500 : 20;
    m.Phases[static_cast<std::size_t>(p - 1)].Jbt = 0;
  }
  for (int a = 1; a <= 800; ++a) {
    m.Atoms[static_cast<std::size_t>(a - 1)].Label = "A" + std::to_string(a % 1000);
    m.Atoms[static_cast<std::size_t>(a - 1)].Type = "O";
    m.Atoms[static_cast<std::size_t>(a - 1)].N_t = a % 3 == 0 ? 2 : 0;
    for (int s = 1; s <= 18; ++s) {
      m.Atom_Parameters.V(a, s) = 0.01f * static_cast<float>(s);
      m.Atom_Parameters.C(a, s) = next();
    }
  }
  for (int q = 1; q <= 7; ++q)
    for (int p = 1; p <= 16; ++p)
      for (int s = 1; s <= 60; ++s) m.Phase_Pattern_Parameters.C(p, s, q) = next();
}

void BM_Fill_Nuclear_Atoms_Dialog(benchmark::State& state) {
  kit::headless::Use();
  kit::Kit_Init();
  cardel::Register_Resources();
  Full_Model();
  for (auto _ : state) {
    kit::headless::Clear_Transcript();
    kit::headless::Set_Script("push 174 2\n");
    cardel::Show_Nuclear_Atoms_Dialog(1);
  }
}
BENCHMARK(BM_Fill_Nuclear_Atoms_Dialog)->Unit(benchmark::kMillisecond);

// One state by a scan of the whole model, as a fill without the count table would pay it
// for each of the dialog's 2,500 coded values.
void BM_Code_State_By_Scan(benchmark::State& state) {
  Full_Model();
  // 1231 is a code that next() does hand out (1230 % 5000 + 1), so the scan looks for a value the
  // model holds.
  for (auto _ : state) benchmark::DoNotOptimize(cardel::Get_Code_State(1231.0f));
}
BENCHMARK(BM_Code_State_By_Scan)->Unit(benchmark::kMillisecond);

void BM_Open_And_Save_Joint(benchmark::State& state) {
  kit::headless::Use();
  kit::Kit_Init();
  cardel::Register_Resources();
  // The process id keeps two runs at the same time from sharing, and deleting, one directory.
  const fs::path dir = fs::temp_directory_path() / ("cardel-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(fs::path(RVS_SOURCE_DIR) / "examples" / "joint"))
    fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
  const std::string old = osys::Current_Directory();
  osys::Change_Directory(dir.string());
  for (auto _ : state) {
    cardel::Shell().Code_Name = (dir / "joint").string();
    if (!cardel::Load_Control_File() || !cardel::Save_Control_File()) state.SkipWithError("open or save failed");
  }
  // The working directory moves back before the tree it points into is removed.
  osys::Change_Directory(old);
  fs::remove_all(dir);
}
BENCHMARK(BM_Open_And_Save_Joint)->Unit(benchmark::kMillisecond);

}  // namespace
