/*
 * Tests the life of atom records and lists: initial values, allocation and release, the binary
 * file format and the species pair texts. The binary tests write a list through a numbered unit,
 * inspect or cut the bytes, and read the result back through another unit. Each of them works in
 * its own temporary directory, and closes a unit before the file is examined or opened again. The
 * failure cases fix what a caller finds in the list after a broken read.
 */
#include "lib/cell/atom_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/units/units.h"

namespace gemlat {
namespace {

namespace fs = std::filesystem;

// Scratch directory that lives as long as the object. Its name includes the running test's name,
// so it has to be created inside a test body.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("rvs_atoms_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The overload with an error code does not throw on a file system error, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

units::Open_Options Stream(const char* action) {
  units::Open_Options o;
  o.access = "stream";
  o.form = "unformatted";
  o.action = action;
  // Writing replaces an earlier file of the same name, while reading demands an existing one.
  o.status = std::string(action) == "write" ? "replace" : "old";
  return o;
}

TEST(AtomRecords, InitialValues) {
  Atom_Type a;
  // Values are spoiled first, so that the checks show Init_Atom resetting them and not just the
  // defaults of a new object.
  a.Label = "junk";
  a.Mult = 7;
  Init_Atom(a);
  EXPECT_EQ(a.Label, std::string(20, ' '));
  EXPECT_EQ(a.Chem_Symbol, "  ");
  EXPECT_EQ(a.Sfac_Symbol, "    ");
  EXPECT_EQ(a.Wyckoff, ".");
  EXPECT_TRUE(a.Active);
  EXPECT_EQ(a.U_Type, "none");
  EXPECT_EQ(a.Th_Type, "isotr");
  EXPECT_EQ(a.Info, "None" + std::string(36, ' '));
  EXPECT_EQ(a.Mult, 0);
  EXPECT_EQ(a.Occ, 0.0f);

  Magnetic_Atom_Type m;
  m.Rk[3][1] = 5;
  Init_Magnetic_Atom(m);
  EXPECT_EQ(m.Label.size(), 10u);
  EXPECT_EQ(m.Mult, 1);
  EXPECT_EQ(m.Info, std::string(40, ' '));
  EXPECT_EQ(m.Chi_Type, "none ");
  EXPECT_EQ(m.Rk[3][1], 0.0f);
  EXPECT_TRUE(m.Active);
}

TEST(AtomLists, AllocationAndRelease) {
  Atom_List_Type list;
  // 99 is a value that success does not give, so the check for 0 proves that the status was
  // written.
  int status = 99;
  Allocate_Atom_List(0, list, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(list.N_Atoms, 0);
  EXPECT_TRUE(list.Atoms.empty());
  Allocate_Atom_List(-2, list);
  // A negative count is stored as given although no atom is allocated.
  EXPECT_EQ(list.N_Atoms, -2);
  EXPECT_TRUE(list.Atoms.empty());

  Allocate_Atom_List(5, list);
  for (auto& a : list.Atoms) a.Label = "Fe_1                ";
  // Allocating again for a smaller count must give fresh records: none of the old labels may
  // survive.
  Allocate_Atom_List(3, list);
  ASSERT_EQ(list.Atoms.size(), 3u);
  for (auto& a : list.Atoms) EXPECT_EQ(a.Label, std::string(20, ' '));
  Deallocate_Atom_List(list);
  EXPECT_FALSE(list.Allocated);
  EXPECT_TRUE(list.Atoms.empty());
  // Release empties the array but leaves the count, so N_Atoms is no bound for indexing after it.
  EXPECT_EQ(list.N_Atoms, 3);
  Deallocate_Atom_List(list);  // nothing to free

  Magnetic_Atom_List_Type mag;
  Allocate_Magnetic_Atom_List(2, mag);
  EXPECT_FALSE(mag.Field_Induced);
  EXPECT_EQ(mag.Field_Dir, (Vec3f{0, 0, 1}));
  EXPECT_EQ(mag.Atoms.size(), 2u);
  const float zero = 0.0f;
  const Vec3f dir{1, 0, 0};
  // The field counts as induced because a pointer is passed, whatever its value; a field of 0
  // still sets the flag.
  Allocate_Magnetic_Atom_List(1, mag, &zero, &dir);
  EXPECT_TRUE(mag.Field_Induced);
  EXPECT_EQ(mag.Mag_Field, 0.0f);
  EXPECT_EQ(mag.Field_Dir, dir);
  // Leaving out both arguments has to bring back the defaults, not keep the field of the previous
  // call.
  Allocate_Magnetic_Atom_List(1, mag);
  EXPECT_FALSE(mag.Field_Induced);
  EXPECT_EQ(mag.Field_Dir, (Vec3f{0, 0, 1}));
  Deallocate_Magnetic_Atom_List(mag);
  EXPECT_EQ(mag.N_Atoms, 1);
  EXPECT_TRUE(mag.Atoms.empty());
}

// Fills the first atom with distinct values in many fields, so that a swapped or shifted field
// shows up in the round trip. The second stays near its defaults and active, which gives the other
// state of the activity word.
Atom_List_Type Two_Atoms() {
  Atom_List_Type list;
  Allocate_Atom_List(2, list);
  Atom_Type& a = list.Atoms[0];
  a.Label = "Fe_1                ";
  a.Chem_Symbol = "Fe";
  a.Sfac_Symbol = "Fe+3";
  a.Wyckoff = "b";
  a.Active = false;
  a.Mult = 4;
  a.X = {0.125f, 0.25f, -0.5f};
  a.X_Code = {11, 0, 12};
  a.Occ = 0.5f;
  a.Biso = 0.73f;
  a.Th_Type = "aniso";
  a.U_Type = "u_ij";
  a.U = {0.01f, 0.02f, 0.03f, 0.001f, -0.002f, 0.003f};
  a.U_Code = {1, 2, 3, 4, 5, 6};
  a.Indices = {9, 8, 7, 6, 5};
  a.N_Vars = 2;
  a.Vars[24] = 3.5f;
  a.Vars_Code[0] = -4;
  a.Info = "from a test" + std::string(29, ' ');
  list.Atoms[1].Label = "O_12                ";
  list.Atoms[1].Moment = 2.5f;
  return list;
}

// Wyckoff is left out on purpose: the binary format does not carry it, and the round trip checks
// it apart.
void Expect_Same_Atom(const Atom_Type& a, const Atom_Type& b) {
  EXPECT_EQ(a.Label, b.Label);
  EXPECT_EQ(a.Chem_Symbol, b.Chem_Symbol);
  EXPECT_EQ(a.Sfac_Symbol, b.Sfac_Symbol);
  EXPECT_EQ(a.Active, b.Active);
  EXPECT_EQ(a.Int_Attr, b.Int_Attr);
  EXPECT_EQ(a.Mult, b.Mult);
  EXPECT_EQ(a.X, b.X);
  EXPECT_EQ(a.X_Code, b.X_Code);
  EXPECT_EQ(a.Occ, b.Occ);
  EXPECT_EQ(a.Biso, b.Biso);
  EXPECT_EQ(a.U_Type, b.U_Type);
  EXPECT_EQ(a.Th_Type, b.Th_Type);
  EXPECT_EQ(a.U, b.U);
  EXPECT_EQ(a.U_Code, b.U_Code);
  EXPECT_EQ(a.Moment, b.Moment);
  EXPECT_EQ(a.Indices, b.Indices);
  EXPECT_EQ(a.N_Vars, b.N_Vars);
  EXPECT_EQ(a.Vars, b.Vars);
  EXPECT_EQ(a.Vars_Code, b.Vars_Code);
  EXPECT_EQ(a.Info, b.Info);
}

TEST(AtomLists, BinaryRoundTripIsByteExact) {
  TempDir dir;
  const std::string file = dir.File("atoms.bin");
  Atom_List_Type list = Two_Atoms();
  ASSERT_EQ(units::Open(31, file, Stream("write")), 0);
  Write_Bin_Atom_List(list, 31);
  units::Close(31);
  // Four bytes of count and two records of 599 bytes: 4 + 2 * 599 = 1202.
  EXPECT_EQ(fs::file_size(file), 1202u);

  // Field layout: count, label at 4, Active word at 4+26, X(1) at 4+38, Info at 4+559.
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The count is a 32-bit integer with the low byte first.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\x00\x00\x00", 4));
  EXPECT_EQ(bytes.substr(4, 4), "Fe_1");
  EXPECT_EQ(bytes.substr(4 + 22, 4), "Fe+3");
  EXPECT_EQ(bytes.substr(4 + 26, 4), std::string(4, '\0'));  // inactive: 0
  // 0.125 is 0x3e000000 as a single-precision number, stored low byte first.
  EXPECT_EQ(bytes.substr(4 + 38, 4), std::string("\x00\x00\x00\x3e", 4));  // 0.125f
  EXPECT_EQ(bytes.substr(4 + 122, 5), "aniso");
  EXPECT_EQ(bytes.substr(4 + 559, 11), "from a test");
  // The second record starts at 4 + 599, and its activity word lies 26 bytes further. True is
  // stored with all bits set, not as 1.
  EXPECT_EQ(bytes.substr(4 + 599 + 26, 4), std::string(4, '\xff'));  // active: -1

  Atom_List_Type back;
  bool ok = false;
  ASSERT_EQ(units::Open(32, file, Stream("read")), 0);
  Read_Bin_Atom_List(back, 32, ok);
  units::Close(32);
  EXPECT_TRUE(ok);
  ASSERT_EQ(back.N_Atoms, 2);
  ASSERT_EQ(back.Atoms.size(), 2u);
  for (int i = 0; i < 2; ++i) Expect_Same_Atom(back.Atoms[i], list.Atoms[i]);
  EXPECT_EQ(back.Atoms[0].Wyckoff, ".");  // not stored
}

void Write_File(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first, as in the files. The cast to unsigned makes the shifts well defined for negative
// counts: -5 gives fb ff ff ff.
std::string Le32(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
  return s;
}

TEST(AtomLists, BinaryReadFailures) {
  TempDir dir;
  // A list of three atoms, cut inside the second group.
  {
    Atom_List_Type list;
    Allocate_Atom_List(3, list);
    for (int i = 0; i < 3; ++i) {
      list.Atoms[i].Label = "A" + std::to_string(i) + std::string(18, ' ');
      list.Atoms[i].Occ = 1.0f + i;
      list.Atoms[i].Info = "tail" + std::string(36, ' ');
    }
    const std::string full = dir.File("full.bin");
    ASSERT_EQ(units::Open(33, full, Stream("write")), 0);
    Write_Bin_Atom_List(list, 33);
    units::Close(33);
    std::ifstream in(full, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Keeps the count, the whole first record and 100 bytes of the second. Label and occupancy lie
    // within those 100 bytes, the info text at offset 559 does not.
    Write_File(dir.File("cut.bin"), bytes.substr(0, 4 + 599 + 100));
  }
  Atom_List_Type back;
  bool ok = true;
  ASSERT_EQ(units::Open(34, dir.File("cut.bin"), Stream("read")), 0);
  Read_Bin_Atom_List(back, 34, ok);
  units::Close(34);
  EXPECT_FALSE(ok);
  // The count stays at the 3 announced by the file although the read failed, so ok is what tells a
  // partial list from a full one.
  EXPECT_EQ(back.N_Atoms, 3);
  ASSERT_EQ(back.Atoms.size(), 3u);
  EXPECT_EQ(back.Atoms[0].Occ, 1.0f);
  EXPECT_EQ(back.Atoms[0].Info.substr(0, 4), "tail");
  EXPECT_EQ(back.Atoms[1].Label.substr(0, 2), "A1");  // read before the cut
  EXPECT_EQ(back.Atoms[1].Occ, 2.0f);
  EXPECT_EQ(back.Atoms[1].Info.substr(0, 4), "None");  // not reached
  // The third atom was allocated but not reached, and so holds its initial blanks.
  EXPECT_EQ(back.Atoms[2].Label, std::string(20, ' '));

  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    int32_t n_atoms;
  };
  const Case cases[] = {
      {"zero", Le32(0), true, 0},
      {"empty", std::string(), false, -99},               // N_Atoms untouched
      {"short_count", std::string("\x01\x00", 2), false, -99},
      {"negative", Le32(-5), false, 0},
      {"huge", Le32(2000000000) + std::string(599, ' '), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write_File(dir.File(c.name), c.bytes);
    Atom_List_Type l;
    // A mark that no case stores in its file: finding it afterwards shows that the reader left the
    // count alone.
    l.N_Atoms = -99;
    // Starts as the opposite of the expected result, so a reader that forgets to set it fails the
    // check.
    bool rok = !c.ok;
    ASSERT_EQ(units::Open(35, dir.File(c.name), Stream("read")), 0);
    Read_Bin_Atom_List(l, 35, rok);
    units::Close(35);
    EXPECT_EQ(rok, c.ok);
    EXPECT_EQ(l.N_Atoms, c.n_atoms);
    // The announced count of 2000000000 must not size the array, as the file holds just one
    // record.
    EXPECT_LE(static_cast<long>(l.Atoms.size()), 1L);
  }
  // A count of zero keeps an array held before (no longer counted).
  Atom_List_Type kept;
  Allocate_Atom_List(2, kept);
  ASSERT_EQ(units::Open(36, dir.File("zero"), Stream("read")), 0);
  Read_Bin_Atom_List(kept, 36, ok);
  units::Close(36);
  EXPECT_TRUE(ok);
  EXPECT_EQ(kept.N_Atoms, 0);
  EXPECT_EQ(kept.Atoms.size(), 2u);
}

TEST(SpeciesPairs, BuildAndCompare) {
  // Each species fills four characters of the eight, padded with blanks, and the order of the
  // arguments is kept.
  EXPECT_EQ(Get_Species_Pair("Fe_1", "O_2"), "Fe  O   ");
  EXPECT_EQ(Get_Species_Pair("Cu    ", "O_12  "), "Cu  O   ");
  EXPECT_EQ(Get_Species_Pair("Fe12345_1", "O_2"), "Fe12O   ");  // long species keep 4
  EXPECT_EQ(Get_Species_Pair("O_2", "Fe12345_1"), "O   Fe12");
  EXPECT_EQ(Get_Species_Pair("Mn", "O"), "Mn  O   ");  // short labels
  EXPECT_EQ(Get_Species_Pair("_x", "O_1").size(), 8u);

  // The comparison accepts the two labels in either order, unlike the pair text itself.
  EXPECT_TRUE(Equal_Species_Pair("O_2", "Fe_1", "Fe  O   "));
  EXPECT_TRUE(Equal_Species_Pair("Fe_1", "O_2", "Fe  O   "));
  EXPECT_FALSE(Equal_Species_Pair("Fe1", "O_2", "Fe  O   "));
  EXPECT_FALSE(Equal_Species_Pair("Mn_1", "O_2", "Fe  O   "));
  EXPECT_TRUE(Equal_Species_Pair("F_1", "O_2", "Fe  O   "));   // a species matches a longer half
  EXPECT_TRUE(Equal_Species_Pair("_1", "O_2", "Fe  O   "));    // an empty species matches any half
  // The pair text holds only "Fe12" of the long species, so the comparison has to cut the label in
  // the same way to find the match.
  EXPECT_TRUE(Equal_Species_Pair("Fe12345_1", "O_2", Get_Species_Pair("Fe12345_1", "O_2")));
  // After blank filling the second half is empty, and neither label fits an empty half.
  EXPECT_FALSE(Equal_Species_Pair("Fe_1", "O_2", "Fe"));      // a short pair text is blank-filled
}

}  // namespace
}  // namespace gemlat
