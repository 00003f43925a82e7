/*
 * Turns an atom's type keyword into a density model and gathers what evaluating that model needs:
 * the six integers and the local frame of its record. The keyword is decoded first, and only an
 * aspherical model goes on to look for a record; record 0 then yields zero integers and an
 * identity frame. Atom numbers are 1-based, so table reads use atom - 1 after a range check. The
 * two direction functions split one matrix product, so that the reflection's part is formed once
 * and reused for its operators.
 */
#include "refine/spin/aspherical_atoms.h"

#include <algorithm>
#include <cstring>

#include "lib/reflections/reflections.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/phase_profile_report.h"

namespace rivano {

namespace {

bool Valid_Atom(int atom) { return atom >= 1 && atom <= lim::NATS; }

// The atom's record number (1-based), 0 when it has none.
int Record_Of(int atom, Form_Factor_Model model) {
  // This test also guards the table read below: an atom out of range has model None, so it leaves
  // here before atom - 1 serves as an index.
  if (!Is_Aspherical(model)) return 0;
  const int r = Pcr_Model_State().Atoms[static_cast<std::size_t>(atom - 1)].Spc;
  const int count = Local_Frame_Count();
  // A number beyond the records present counts as no record: with 3 records, a stored 4 gives 0.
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

Form_Factor_Model Form_Factor_Model_Of(int atom) {
  if (!Valid_Atom(atom)) return Form_Factor_Model::None;
  // The keyword as Form_Factor_Keyword gives it: the type's first four characters, blank-padded.
  const std::string& t = Pcr_Model_State().Atoms[static_cast<std::size_t>(atom - 1)].Type;
  char k[4] = {' ', ' ', ' ', ' '};
  // k has no terminator, hence the comparison over exactly four bytes: a type MULTI matches MULT,
  // while MUL becomes "MUL " and matches nothing.
  std::memcpy(k, t.data(), std::min<std::size_t>(t.size(), 4));
  struct Entry {
    char key[5];
    Form_Factor_Model model;
  };
  static constexpr Entry models[] = {{"MULT", Form_Factor_Model::Mult}, {"DIPO", Form_Factor_Model::Dipo},
                                     {"QUAD", Form_Factor_Model::Quad}, {"HXAP", Form_Factor_Model::Hxap},
                                     {"DISP", Form_Factor_Model::Disp}, {"MPOL", Form_Factor_Model::Mpol},
                                     {"OCTU", Form_Factor_Model::Octu}};
  for (const Entry& e : models)
    if (std::memcmp(k, e.key, 4) == 0) return e.model;
  return Form_Factor_Model::None;
}

bool Is_Aspherical_Keyword(std::string_view k) {
  return k == "MULT" || k == "DIPO" || k == "QUAD" || k == "HXAP" || k == "DISP";
}

namespace {

int Record_Of(int atom) { return Record_Of(atom, Form_Factor_Model_Of(atom)); }

std::array<int, 6> Radial_Integers_Of(int record) {
  if (record == 0) return {};
  const Local_Frame_Record* r = Numbered_Local_Frame(record);
  return r ? r->Exponents : std::array<int, 6>{};
}

gemlat::Mat3f Local_Frame_Of_Record(int record) {
  if (record == 0) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  return Local_Frame_Matrix(record);
}

}  // namespace

Density_Model_Atom Density_Model_Of(int atom) {
  Density_Model_Atom a;
  a.Atom = atom;
  a.Model = Form_Factor_Model_Of(atom);
  const int record = Record_Of(atom, a.Model);
  a.Radial = Radial_Integers_Of(record);
  a.Frame = Local_Frame_Of_Record(record);
  return a;
}

std::array<int, 6> Radial_Integers(int atom) { return Radial_Integers_Of(Record_Of(atom)); }

gemlat::Vec3f Local_Direction_Base(const gemlat::Vec3f& h, const gemlat::Cell_Type& cell, const gemlat::Mat3f& frame) {
  const gemlat::Vec3f u0 = gemlat::Calc_Unit_Cartesian_Hkl(h, cell);
  // The frame must act before Orth_Cr_cel, since the two matrices do not commute in general.
  return Times(cell.Orth_Cr_cel, Times(frame, u0));
}

gemlat::Vec3f Local_Direction_Through(const gemlat::Vec3f& base, const gemlat::Mat3i& r, const gemlat::Cell_Type& cell) {
  gemlat::Mat3f rf{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rf[i][j] = static_cast<float>(r[i][j]);
  return Times(cell.Cr_Orth_cel, Times(rf, base));
}

}  // namespace rivano
