// The per-cycle clock of the rigid-body set-up, TLS betas and the orientation file.
#include "refine/rigid/rigid_ort_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/fortio/fortio.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/rigid/rigid_groups.h"
#include "refine/rigid/tls_tensors.h"
#include "refine/model/phase_profile_report.h"
#include "refine/pcr/run_files.h"
#include "platform/os/os.h"

namespace rivano {

namespace {

// Turns the T, L and S tensors of rigid groups into the betas of single atoms and writes these
// with the atom positions to a text file per phase. The group found for an atom selects both the
// tensors and the centre its vector is taken from, and the betas follow from the two. Everything
// reads the shared Rigid_Bodies() state, so the groups must be set up before a call. Flags in that
// state decide whether the first or the final writer acts.
std::size_t Ix(int row) { return static_cast<std::size_t>(row - 1); }

}  // namespace

int Rigid_Tls_Group_Of(int row) {
  const Rigid_Body_State& s = Rigid_Bodies();
  const Rigid_Group_Table_Type& g = s.Groups;
  const int c = s.Atom_Group[Ix(row)];
  // Group numbers start at 1, so an atom without a group (0) must leave here, before the number is
  // used as an index.
  if (c < 1 || c > Max_Rigid_Groups) return 0;
  // The sign of an option code does not affect the choice: -5 and 5 both give a TLS group.
  const int option = std::abs(g.Group_Option[c]);
  if (option == 5) return c;
  if (option == 2) {
    const int r = g.Ref_Group[c];
    // Only one step is followed: a satellite of group 1 with option 5 gives 1, but a satellite of
    // another satellite gives 0.
    if (r >= 1 && r <= Max_Rigid_Groups && std::abs(g.Group_Option[r]) == 5) return r;
  }
  return 0;
}

gemlat::Vec3d Rigid_Tls_Vector(int row) {
  const Rigid_Body_State& s = Rigid_Bodies();
  const Rigid_Group_Table_Type& g = s.Groups;
  const int c = s.Atom_Group[Ix(row)];
  const int t = Rigid_Tls_Group_Of(row);
  gemlat::Vec3d v{};
  if (t == 0) return v;
  const gemlat::Vec3f& off = s.Atom_Cartesian_Offset[Ix(row)];
  for (int k = 0; k < 3; ++k) v[k] = static_cast<double>(off[k]) - g.Group_Mass_Centre[t][k];
  // Here t differs from c only for a satellite, whose own offset starts at its reference atom.
  // Both offsets are already in the Cartesian frame, so they add without a further rotation.
  if (t != c && g.Ref_Atom_1[c] >= 1) {
    const gemlat::Vec3f& ref = s.Atom_Cartesian_Offset[Ix(g.Ref_Atom_1[c])];
    for (int k = 0; k < 3; ++k) v[k] += ref[k];
  }
  return v;
}

Tls_Block Group_Tls_Block(int t) {
  const Rigid_Group_Table_Type& g = Rigid_Bodies().Groups;
  Tls_Block p{};
  for (std::size_t k = 0; k < 6; ++k) {
    p[k] = g.Group_T[t][k];
    p[6 + k] = g.Group_L[t][k];
  }
  const gemlat::Mat3f& sm = g.Group_S[t];
  // S goes in as its diagonal, then 12 13 23, then 21 31 32, so S21 lands in element 18.
  // Tls_Displacement takes the same block, so the order must not change alone.
  p[12] = sm[0][0];
  p[13] = sm[1][1];
  p[14] = sm[2][2];
  p[15] = sm[0][1];
  p[16] = sm[0][2];
  p[17] = sm[1][2];
  p[18] = sm[1][0];
  p[19] = sm[2][0];
  p[20] = sm[2][1];
  return p;
}

std::array<double, 6> Rigid_Tls_Betas(int row, int phase) {
  const int t = Rigid_Tls_Group_Of(row);
  if (t == 0) return {};
  const Tls_Block p = Group_Tls_Block(t);
  return Cartesian_U_To_Betas(Tls_Displacement(p, Rigid_Tls_Vector(row)), Phase_Frames(phase).Orth_Cr);
}

std::string Rigid_Ort_File_Name(int phase) { return Run_File_Code() + std::to_string(phase) + ".ort"; }

namespace {

void Write_Ort_File(int phase, int n_atoms, int offset) {
  Rigid_Body_State& s = Rigid_Bodies();
  Pcr_Model& model = Pcr_Model_State();
  std::string text;
  for (int k = 1; k <= n_atoms; ++k) {
    const int i = offset + k;
    const bool free_atom = s.Atom_Label_Number[Ix(i)] == 0;
    // Group atoms without TLS tensors are left out but still counted by k, so atom numbers in the
    // file can jump, for example from 1 to 3.
    if (!free_atom && Rigid_Tls_Group_Of(i) == 0) continue;
    std::string species = model.Atoms[Ix(i)].Type.substr(0, 2);
    species.resize(2, ' ');
    auto& ap = model.Atom_Parameters;
    std::array<float, 6> beta{};
    if (free_atom) {
      for (int n = 0; n < 6; ++n) beta[static_cast<std::size_t>(n)] = ap.V(i, atom_slot::Beta + n);
    } else {
      const std::array<double, 6> b = Rigid_Tls_Betas(i, phase);
      for (std::size_t n = 0; n < 6; ++n) beta[n] = static_cast<float>(b[n]) + 0.0f;   // no signed zeros
    }
    text += fortio::Format("(A,A2,I2,3F8.5)", std::string("ATOM      "), species, k, ap.V(i, atom_slot::X),
                           ap.V(i, atom_slot::Y), ap.V(i, atom_slot::Z));
    text += '\n';
    text += fortio::Format("(A,A2,I2,1X,6F8.5)", std::string("BETA      "), species, k, beta[0], beta[1], beta[2],
                           beta[3], beta[4], beta[5]);
    text += '\n';
  }
  const std::string name = Rigid_Ort_File_Name(phase);
  if (!osys::Write_File_Atomically(name, text)) {
    Write_Screen_Line(" => The rigid-body orientation file " + name + " cannot be written");
  }
}

}  // namespace

void Write_Rigid_Body_Ort_File(int phase, int n_atoms, int offset) {
  Rigid_Body_State& s = Rigid_Bodies();
  if (s.Ort_File_Done) return;
  // The first phase to arrive claims the run's file, and later phases return above until the state
  // is reset.
  s.Ort_File_Done = true;
  s.Ort_File_Phase = phase;
  Write_Ort_File(phase, n_atoms, offset);
}

void Write_Final_Rigid_Body_Ort_File(int phase, int n_atoms, int offset) {
  const Rigid_Body_State& s = Rigid_Bodies();
  if (s.Ort_File_Done && s.Ort_File_Phase == phase) Write_Ort_File(phase, n_atoms, offset);
}

}  // namespace rivano
