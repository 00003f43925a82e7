// The symmetry-mode block of a phase with Jbt 6 or -6: the polarisation vectors of the
// structural (and magnetic) modes and the mode amplitudes, which are the phase's further
// parameters 98 onwards of pattern 1.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

struct Mode_Vector {
  int Nm = 0;                  // mode of the vector
  std::string Atm, Irrep;      // 6 and 12 characters
  float Coeff = 0;
  std::array<float, 3> V{};    // Vx, Vy, Vz or Mx, My, Mz
  bool operator==(const Mode_Vector&) const = default;
};

constexpr int kMaxAmplitudes = lim::MPAR - 97;   // parameters 98..MPAR

struct Phase_Modes {
  // One table per phase, sized by the phase's own counts.
  std::vector<Mode_Vector> Vectors, Magnetic_Vectors;
  int N_vector_modes = 0, N_magnetic_modes = 0;
  int N_amplitudes = 0, N_magnetic_amplitudes = 0;
  std::array<int, kMaxAmplitudes> States{};   // one state per amplitude
  float Max_Amplitude = 2.0f, Max_Magnetic_Amplitude = 2.0f;
  bool Max_Given = false, Max_Magnetic_Given = false;
  std::vector<std::string> Amplitude_Names;   // structural first, then magnetic
  bool Magnetic_Refined = false;
  bool operator==(const Phase_Modes&) const = default;
};

struct Mode_Block_State {
  std::array<Phase_Modes, lim::NPHT> Phases{};
  bool Mode_Phase_Flag = false;
};
Mode_Block_State& Mode_Blocks();
inline Phase_Modes& Modes_Of(int phase) { return Mode_Blocks().Phases[static_cast<std::size_t>(phase - 1)]; }
void Reset_Mode_Blocks();

bool Read_Symmetry_Mode_Block(int iph);
void Write_Symmetry_Mode_Block(Pcr_Text& out, int iph);

// What the amplitude line holds after "A_MODES" and the count, for the states of
// amplitudes 1..n (the writer's choice of form, read back to the same states).
std::string Amplitude_State_Text(const int* states, int n);

}  // namespace rivano
