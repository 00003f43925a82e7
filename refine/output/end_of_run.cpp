#include "refine/output/end_of_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "lib/math/random_deviates.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"

namespace rivano {

namespace {

constexpr int Raw_Count_Unit = 4;

Phase_Record& Phase(int k) { return Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)]; }

std::string Data_Name(int n) { return ftext::Trimmed_Nul(pcr::Files(n).Data_Name); }

// The noise of a simulated pattern belongs to its run: the generator is seeded from the
// run's file code (the name without its folder) and the pattern number, so one control file
// gives one pattern wherever it runs, and copies of it under other codes give independent
// noises. The code and the number are spread over the four seed words by splitmix64.
void Seed_Simulated_Noise(int n) {
  std::string code = ftext::Trimmed_Nul(Pcr_Context().Code);
  const std::size_t slash = code.find_last_of('/');
  if (slash != std::string::npos) code = code.substr(slash + 1);
  std::uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : code) {
    h ^= c;
    h *= 1099511628211ull;
  }
  std::uint64_t x = h ^ (0x9e3779b97f4a7c15ull * static_cast<std::uint64_t>(n));
  auto next = [&x] {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  };
  const std::uint64_t a = next(), b = next();
  const int seed[4] = {static_cast<int>(static_cast<std::uint32_t>(a)), static_cast<int>(static_cast<std::uint32_t>(a >> 32)),
                       static_cast<int>(static_cast<std::uint32_t>(b)), static_cast<int>(static_cast<std::uint32_t>(b >> 32))};
  gemlat::Random_Set_Seed(seed);
}

// The calculated pattern with counting noise: every point's Y becomes a Poisson count of
// mean Y and goes to the .sim file.
}  // namespace

void Seed_Run_Noise(int n) { Seed_Simulated_Noise(n); }

int End_Of_Run_Points(int n) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  if (!pa.Y.Allocated() || !pa.YC.Allocated() || !pa.TXV.Allocated() || !pa.BK.Allocated()) return 0;
  if (n > pa.Y.Extent(1) || n > pa.YC.Extent(1) || n > pa.BK.Extent(1) || n > pa.TXV.Extent(1)) return 0;
  return std::clamp(Pattern_Readers()(n).NPTS, 0, static_cast<int>(pa.Y.Extent(0)));
}

End_Of_Run_State& End_Of_Run() {
  static End_Of_Run_State s;
  return s;
}

Viewer_Dispatch Viewer_File_Dispatch(int k) {
  Viewer_Dispatch v;
  const int jbt = Phase(k).Jbt;
  v.Unit = 130 + k;
  if (std::abs(jbt) == 1 || std::abs(jbt) == 5) {
    // A purely magnetic phase goes into the viewer file of the phase whose (blank-padded)
    // name holds "magph" and its number.
    std::string key = "magph" + std::to_string(k);
    if (k < 10) key += ' ';
    for (int j = 1; j < k; ++j) {
      std::string name = Phase(j).Phase_Name;
      if (name.size() < 164) name.resize(164, ' ');
      if (name.find(key) != std::string::npos) {
        v.Own_File = false;
        v.Unit = 130 + j;
        v.Mode = j;
        return v;
      }
    }
    v.Mode = -1;
  } else if (std::abs(jbt) == 10 || jbt == -6) {
    v.Mode = -10;
  }
  return v;
}

bool Read_Back_Raw_Counts(int n) {
  const std::string name = Data_Name(n) + ".dat";
  units::Open_Options o;
  o.status = "old";
  o.action = "read";
  if (units::Open(Raw_Count_Unit, name, o) != 0) {
    Show_Stop_Warning_Box(" => Error opening file: " + name + " Unit:" + std::to_string(Raw_Count_Unit), true);
    return false;
  }
  auto& pa = Dims().Arrays.Pattern_Arrays;
  const int npts = End_Of_Run_Points(n);
  std::string line;
  bool ok = true;
  for (int r = 0; r < 4 && ok; ++r) ok = units::Read_Record(Raw_Count_Unit, line) == 0;
  int m = 0;
  std::string why;
  if (ok) {
    double x0 = 0, step = 0, x1 = 0;
    {
      // The head is one list-directed read (it may run over lines): the line it ends on, and
      // why it does not give the range.
      fortio::Targets head(x0, step, x1);
      fortio::List_Rest rest;
      const fortio::Status st = units::Read_List_Each_Items(Raw_Count_Unit, head.view(), rest);
      if (!st.ok())
        why = Read_Failure_Why(st, 3);
      else if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(step))
        why = "a value is no finite number";
      else if (step == 0.0)
        why = "its step is 0";
      if (!why.empty()) why = " (line " + std::to_string(units::Line_Reached(Raw_Count_Unit)) + " of " + name + ": " + why + ")";
      ok = why.empty();
    }
    if (ok) m = static_cast<int>(std::clamp(std::floor((x1 - x0) / step + 1.5), 0.0, 2.0e9));
  }
  if (!ok) {
    Write_Screen_Line(" => The head of the raw-count file " + name + " cannot be read" + why + ": the counts are not read back");
    units::Close(Raw_Count_Unit);
    return false;
  }
  // The file cannot give more points than the pattern holds.
  m = std::min(m, npts);
  int done = 0;
  while (done < m) {
    if (units::Read_Record(Raw_Count_Unit, line) != 0) break;
    std::array<float, 10> v{};
    if (!fortio::Read(line, "(5(F6.0,F10.0))", v).ok()) break;
    for (std::size_t j = 0; j < 10 && done < m; j += 2) {
      ++done;
      pa.VAR(done, n) = v[j];
      pa.Y(done, n) = v[j + 1];
    }
  }
  units::Close(Raw_Count_Unit);
  if (m > 0) {
    double w = 0;
    for (int i = 1; i <= m; ++i) w += pa.VAR(i, n);
    w /= m;
    if (w != 0.0)
      for (int i = 1; i <= m; ++i) pa.YC(i, n) = static_cast<float>(pa.YC(i, n) * pa.VAR(i, n) / w);
  }
  return true;
}

}  // namespace rivano
