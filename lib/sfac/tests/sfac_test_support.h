// Structures, groups and reflection lists of the structure-factor tests.
#pragma once

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/cell/atom_types.h"
#include "lib/reflections/reflections.h"
#include "lib/sfac/structure_factors.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat::testing {

// A failed lookup is reported with EXPECT because the ASSERT macros cannot be used in a function
// that returns a value; the caller therefore carries on with the group as it is.
inline Space_Group_Type Group(const std::string& symbol, const char* mode = nullptr) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g, {}, nullptr, mode);
  EXPECT_FALSE(Symmetry_Error) << symbol << ": " << Symmetry_Error_Message;
  return g;
}

// The tests fill this by position, so the order of the members must not change.
struct Atom_Spec {
  const char* label;
  const char* chem;
  const char* sfac;
  Vec3f x;
  float occ, biso;
};

// Text members are brought to the fixed widths 20, 2 and 4; members not named here keep the
// defaults of Atom_Type.
inline Atom_Type Make_Atom(const Atom_Spec& s) {
  Atom_Type a;
  a.Label = ftext::Fixed(s.label, 20);
  a.Chem_Symbol = ftext::Fixed(s.chem, 2);
  a.Sfac_Symbol = ftext::Fixed(s.sfac, 4);
  a.X = s.x;
  a.Occ = s.occ;
  a.Biso = s.biso;
  return a;
}

// N_Atoms and Allocated are kept beside the vector and have to agree with it, since library code
// reads the count as well as the size.
inline Atom_List_Type Atoms(const std::vector<Atom_Spec>& specs) {
  Atom_List_Type l;
  l.Allocated = true;
  for (const Atom_Spec& s : specs) l.Atoms.push_back(Make_Atom(s));
  l.N_Atoms = static_cast<int>(l.Atoms.size());
  return l;
}

// h, k, l, sin(theta)/lambda and the reference F (real, imaginary).
struct Ref_Case {
  int h, k, l;
  float s;
  // Reflections() does not copy these two; they are there for a test to compare with.
  double re, im;
};

inline Reflection_List_Type Reflections(const std::vector<Ref_Case>& cases) {
  Reflection_List_Type r;
  for (const Ref_Case& c : cases) {
    Reflection_Type x;
    x.Hkl = {c.h, c.k, c.l};
    x.SinTh_Lda = c.s;
    x.Mult = 1;
    r.Reflections.push_back(x);
  }
  r.Num_Reflections = static_cast<int>(r.Reflections.size());
  return r;
}

inline std::string Slurp(const std::string& path) {
  // Binary mode keeps line ends as they are, so comparisons are exact to the byte. A file that
  // cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A listing written on unit 77 into a scratch file, returned as text.
template <class Fn>
std::string Listing(Fn fn) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Test name and process number keep tests running side by side from sharing a file. Calls within
  // one test reuse the path one after another.
  const std::string path = (std::filesystem::temp_directory_path() /
                            (std::string("sfac_") + info->name() + "_" + std::to_string(::getpid()) + ".lst"))
                               .string();
  units::Open_Options o;
  o.status = "replace";
  EXPECT_EQ(units::Open(77, path, o), 0);
  fn(77);
  // The unit is closed before the file is read so that every record has reached it.
  units::Close(77);
  std::string text = Slurp(path);
  std::filesystem::remove(path);
  return text;
}

inline std::string Golden(const std::string& name) { return Slurp(std::string(RVS_TEST_DATA) + "/" + name); }

}  // namespace gemlat::testing
