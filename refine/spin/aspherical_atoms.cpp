#include "refine/spin/aspherical_atoms.h"

#include "lib/reflections/reflections.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/phase_profile_report.h"

namespace rivano {

namespace {

bool Valid_Atom(int atom) { return atom >= 1 && atom <= lim::NATS; }

// The atom's record number (1-based), 0 when it has none.
int Record_Of(int atom) {
  if (!Valid_Atom(atom) || !Is_Aspherical_Keyword(Form_Factor_Keyword(atom))) return 0;
  const int r = Pcr_Model_State().Atoms[static_cast<std::size_t>(atom - 1)].Spc;
  const int count = static_cast<int>(Atom_Section_Data().Frames.size());
  return r >= 1 && r <= count && r <= kMaxLocalFrames ? r : 0;
}

gemlat::Vec3f Times(const gemlat::Mat3f& m, const gemlat::Vec3f& v) {
  gemlat::Vec3f r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

}  // namespace

std::string Form_Factor_Keyword(int atom) {
  std::string k(4, ' ');
  if (!Valid_Atom(atom)) return k;
  const std::string& t = Pcr_Model_State().Atoms[static_cast<std::size_t>(atom - 1)].Type;
  for (std::size_t i = 0; i < 4 && i < t.size(); ++i) k[i] = t[i];
  return k;
}

bool Is_Aspherical_Keyword(std::string_view k) {
  return k == "MULT" || k == "DIPO" || k == "QUAD" || k == "HXAP" || k == "DISP";
}

std::array<int, 6> Radial_Integers(int atom) {
  const int r = Record_Of(atom);
  if (r == 0) return {};
  return Atom_Section_Data().Frames[static_cast<std::size_t>(r - 1)].Exponents;
}

gemlat::Mat3f Local_Frame_Of(int atom) {
  const int r = Record_Of(atom);
  if (r == 0) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  return Local_Frame_Matrix(r);
}

gemlat::Vec3f Local_Direction_Base(const gemlat::Vec3f& h, const gemlat::Cell_Type& cell, const gemlat::Mat3f& frame) {
  const gemlat::Vec3f u0 = gemlat::Calc_Unit_Cartesian_Hkl(h, cell);
  return Times(cell.Orth_Cr_cel, Times(frame, u0));
}

gemlat::Vec3f Local_Direction_Through(const gemlat::Vec3f& base, const gemlat::Mat3i& r, const gemlat::Cell_Type& cell) {
  gemlat::Mat3f rf{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rf[i][j] = static_cast<float>(r[i][j]);
  return Times(cell.Cr_Orth_cel, Times(rf, base));
}

gemlat::Vec3f Local_Scattering_Direction(const gemlat::Vec3f& h, const gemlat::Mat3i& r, const gemlat::Cell_Type& cell,
                                         const gemlat::Mat3f& frame) {
  return Local_Direction_Through(Local_Direction_Base(h, cell, frame), r, cell);
}

}  // namespace rivano
