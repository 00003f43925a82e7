// Chemical and scattering tables: row counts, keys in table order, the rows that the
// documentation quotes in full, the lookups and the load/free life cycle.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/tables/chemical_tables.h"
#include "lib/tables/scattering_table_rows.h"
#include "lib/tables/scattering_tables.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

// Upper-case keys in row order, 108 in all. Word n is the key of row n, so a row that is inserted,
// dropped or moved shows up at once. After HA, the 105th, the order no longer follows the atomic
// number: BS, ZE and D close the table.
const char* kElementKeys =
    "H HE LI BE B C N O F NE NA MG AL SI P S CL AR K CA SC TI V CR MN FE CO NI CU ZN GA GE AS "
    "SE BR KR RB SR Y ZR NB MO TC RU RH PD AG CD IN SN SB TE I XE CS BA LA CE PR ND PM SM EU "
    "GD TB DY HO ER TM YB LU HF TA W RE OS IR PT AU HG TL PB BI PO AT RN FR RA AC TH PA U NP "
    "PU AM CM BK CF ES FM MD NO LR KU HA BS ZE D ";
// The keys of this table are lower case and run without a gap to bk in row 97, followed directly
// by ze in row 98. There is no row for cf or the elements after it, unlike in the element table.
const char* kAnomalousKeys =
    "h he li be b c n o f ne na mg al si p s cl ar k ca sc ti v cr mn fe co ni cu zn ga ge as "
    "se br kr rb sr y zr nb mo tc ru rh pd ag cd in sn sb te i xe cs ba la ce pr nd pm sm eu "
    "gd tb dy ho er tm yb lu hf ta w re os ir pt au hg tl pb bi po at rn fr ra ac th pa u np "
    "pu am cm bk ze ";
// One list serves all four magnetic tables. The first 97 keys without their first letter are the
// keys of J2 and J4, and words 59 to 97, MCE2 to MPR3, give those of J6 in the same way. JHO2
// stands twice on purpose, as rows 111 and 112.
const char* kMagneticJ0Keys =
    "MSC0 MSC1 MSC2 MTI0 MTI1 MTI2 MTI3 MV0 MV1 MV2 MV3 MV4 MCR0 MCR1 MCR2 MCR3 MCR4 MMN0 MMN1 "
    "MMN2 MMN3 MMN4 MMN5 MFE0 MFE1 MFE2 MFE3 MFE4 MCO0 MCO1 MCO2 MCO3 MCO4 MNI0 MNI1 MNI2 MNI3 "
    "MNI4 MCU0 MCU1 MCU2 MCU3 MCU4 MY0 MZR0 MZR1 MNB0 MNB1 MMO0 MMO1 MTC0 MTC1 MRU0 MRU1 MRH0 "
    "MRH1 MPD0 MPD1 MCE2 MND2 MND3 MSM2 MSM3 MEU2 MEU3 MGD2 MGD3 MTB2 MTB3 MDY2 MDY3 MHO2 MHO3 "
    "MER2 MER3 MTM2 MTM3 MYB2 MYB3 MU3 MU4 MU5 MNP3 MNP4 MNP5 MNP6 MPU3 MPU4 MPU5 MPU6 MAM2 "
    "MAM3 MAM4 MAM5 MAM6 MAM7 MPR3 MO1 MXX1 MXX2 JCE2 JCE3 JPR3 JND2 JND3 JGD3 JTB2 JTB3 JDY2 "
    "JDY3 JHO2 JHO2 JHO3 JER2 JER3 JTM2 JTM3 JYB3 JO1 ";
// Lower-case keys of the 214 rows, with the charge written sign first, as in fe+3. The last three,
// o-2, ze and d, stand outside the element order, which matters to the check of Z further down.
const char* kXrayKeys =
    "h h-1 he li li+1 be be+2 b c cv n o o-1 f f-1 ne na na+1 mg mg+2 al al+3 si siv si+4 p s "
    "cl cl-1 ar k k+1 ca ca+2 sc sc+3 ti ti+2 ti+3 ti+4 v v+2 v+3 v+5 cr cr+2 cr+3 mn mn+2 "
    "mn+3 mn+4 fe fe+2 fe+3 co co+2 co+3 ni ni+2 ni+3 cu cu+1 cu+2 zn zn+2 ga ga+3 ge ge+4 as "
    "se br br-1 kr rb rb+1 sr sr+2 y y+3 zr zr+4 nb nb+3 nb+5 mo mo+3 mo+5 mo+6 tc ru ru+3 "
    "ru+4 rh rh+3 rh+4 pd pd+2 pd+4 ag ag+1 ag+2 cd cd+2 in in+3 sn sn+2 sn+4 sb sb+3 sb+5 te "
    "i i-1 xe cs cs+1 ba ba+2 la la+3 ce ce+3 ce+4 pr pr+3 pr+4 nd nd+3 pm pm+3 sm sm+3 eu "
    "eu+2 eu+3 gd gd+3 tb tb+3 dy dy+3 ho ho+3 er er+3 tm tm+3 yb yb+2 yb+3 lu lu+3 hf hf+4 ta "
    "ta+5 w w+6 re os os+4 ir ir+3 ir+4 pt pt+2 pt+4 au au+1 au+3 hg hg+1 hg+2 tl tl+1 tl+3 pb "
    "pb+2 pb+4 bi bi+3 bi+5 po at rn fr ra ra+2 ac ac+3 th th+4 pa u u+3 u+4 u+6 np np+3 np+4 "
    "np+6 pu pu+3 pu+4 pu+6 am cm bk cf o-2 ze d ";

// Reads words separated by any run of blanks, so the blank at the end of a list gives no empty
// word. The blank that closes each piece of a literal is needed: without it the last word of one
// piece and the first of the next would join into one key.
std::vector<std::string> Split(const char* s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The text must not be longer than n. The difference is unsigned, so a longer text would wrap to a
// huge count and the string constructor would throw. Pad("H", 2) gives "H ".
std::string Pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

}  // namespace

// ---------------------------------------------------------------- element table

TEST(ElementTable, RowsAndKeysInOrder) {
  // Starting from a released table makes the result independent of tests that ran before and may
  // have loaded it.
  Free_Element_Table();
  EXPECT_FALSE(Element_Table_Allocated());
  Load_Element_Table();
  // The size checks are fatal because the loop below indexes both the table and the key list up to
  // 107.
  ASSERT_EQ(Element_Table.size(), 108u);
  std::vector<std::string> keys = Split(kElementKeys);
  ASSERT_EQ(keys.size(), 108u);
  for (int i = 0; i < 108; ++i) {
    EXPECT_EQ(Element_Table[i].Symbol, Pad(keys[i], 2)) << "row " << i + 1;
    EXPECT_EQ(Element_Table[i].Name.size(), 12u);
    // Row number and atomic number agree only for the first 105 rows. The last three repeat lower
    // numbers: BS has 5, ZE and D have 1. Code that indexes the table by atomic number relies on
    // this order.
    if (i < 105) {
      EXPECT_EQ(Element_Table[i].Atomic_Number, i + 1);
    }
    // A slot with oxidation state 0 never carries a radius.
    for (int k = 0; k < 5; ++k) {
      if (Element_Table[i].Oxidation_States[k] == 0) {
        EXPECT_EQ(Element_Table[i].Ionic_Radii[k], 0.0f);
      }
    }
  }
  EXPECT_EQ(Element_Table[12].Name, "Aluminum    ");
  EXPECT_EQ(Element_Table[54].Name, "Cesium      ");
  EXPECT_EQ(Element_Table[15].Name, "Sulfur      ");
  EXPECT_EQ(Element_Table[58].Name, "Praseodymium");
  // Rows 104 and 105, KU and HA, have a symbol but no name, so the field holds twelve blanks
  // rather than an empty string.
  EXPECT_EQ(Element_Table[103].Name, std::string(12, ' '));
  EXPECT_EQ(Element_Table[104].Name, std::string(12, ' '));
}

// Expected contents of one element row. The row number counts from 1, the symbol is written with
// its padding blank, and the name is written without padding and widened by the test.
struct Element_Case {
  int row;
  const char* symbol;
  const char* name;
  int z;
  float mass, cov, vdw, vol;
  int ox[5];
  float ir[5];
  float b, inc, abs;
};

// Compares whole rows without tolerance: both sides are float values, so a constant that is
// rounded differently or placed in the wrong field fails. The cases take in ordinary elements,
// rows with nothing but a mass, and the three extra rows at the end.
TEST(ElementTable, QuotedRowsExactly) {
  const Element_Case cases[] = {
      {1, "H ", "Hydrogen", 1, 1.00797f, 0.32f, 1.33f, 14.1f, {-1, 1, 0, 0, 0}, {2.08f, 0, 0, 0, 0}, -0.3739f, 80.26f, 0.3326f},
      {8, "O ", "Oxygen", 8, 15.9994f, 0.73f, 1.5f, 14.0f, {-2, 6, 0, 0, 0}, {1.40f, 0.09f, 0, 0, 0}, 0.5803f, 0.0f, 0.00019f},
      {26, "FE", "Iron", 26, 55.847f, 1.17f, 2.44f, 7.1f, {2, 3, 0, 0, 0}, {0.76f, 0.64f, 0, 0, 0}, 0.945f, 0.4f, 2.56f},
      {99, "ES", "Einsteinium", 99, 254, 0, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 0},
      {104, "KU", "", 104, 261, 0, 0, 0, {4, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 0},
      {105, "HA", "", 105, 262, 0, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 0},
      {106, "BS", "Boron-11", 5, 10.81f, 0.82f, 1.93f, 4.6f, {3, 0, 0, 0, 0}, {0.2f, 0, 0, 0, 0}, 0.665f, 1.7f, 767},
      {107, "ZE", "Zero-scatter", 1, 0, 0.82f, 1.93f, 4.6f, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 0},
      {108, "D ", "Deuterium", 1, 2.00797f, 0.32f, 1.33f, 14.1f, {-1, 1, 0, 0, 0}, {2.08f, 0, 0, 0, 0}, 0.6671f, 0, 0},
  };
  Load_Element_Table();
  for (const Element_Case& c : cases) {
    // Adds the row number to each failure message of this pass, since the checks themselves do not
    // print it.
    SCOPED_TRACE(c.row);
    const Element_Info_Type& e = Element_Table[c.row - 1];
    EXPECT_EQ(e.Symbol, c.symbol);
    EXPECT_EQ(e.Name, Pad(c.name, 12));
    EXPECT_EQ(e.Atomic_Number, c.z);
    EXPECT_EQ(e.Atomic_Mass, c.mass);
    EXPECT_EQ(e.Covalent_Radius, c.cov);
    EXPECT_EQ(e.Vdw_Radius, c.vdw);
    EXPECT_EQ(e.Atomic_Volume, c.vol);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(e.Oxidation_States[k], c.ox[k]);
      EXPECT_EQ(e.Ionic_Radii[k], c.ir[k]);
    }
    EXPECT_EQ(e.Scattering_Length, c.b);
    EXPECT_EQ(e.Incoherent_Cross_Section, c.inc);
    EXPECT_EQ(e.Absorption_Cross_Section, c.abs);
  }
}

// Pins down which elements hold zero for which quantity. A zero here stands for a value the table
// does not have, so filling one in, or losing one elsewhere, changes what the lookups return.
TEST(ElementTable, ZeroEntriesOfTheRules) {
  Load_Element_Table();
  // The explicit return type makes the lambda hand out a reference to the table row; without it
  // each call would copy the record.
  auto row = [](const std::string& s) -> const Element_Info_Type& {
    for (const auto& e : Element_Table)
      if (e.Symbol == Pad(s, 2)) return e;
    // Gives the lambda something valid to refer to when no row matches. ADD_FAILURE records the
    // failure and goes on, whereas FAIL could not be used in a function that returns a value.
    static Element_Info_Type none;
    ADD_FAILURE() << s;
    return none;
  };
  for (const char* s : {"PO", "AT", "RN", "FR", "AC", "BK", "CF", "ES", "FM", "MD", "NO", "LR", "KU", "HA", "ZE"}) {
    EXPECT_EQ(row(s).Scattering_Length, 0.0f) << s;
    EXPECT_EQ(row(s).Incoherent_Cross_Section, 0.0f) << s;
    EXPECT_EQ(row(s).Absorption_Cross_Section, 0.0f) << s;
  }
  for (const std::string& s : Split("YB AT RN FR RA AC PA NP PU AM CM BK CF ES FM MD NO LR KU HA"))
    EXPECT_EQ(row(s).Covalent_Radius, 0.0f) << s;
  for (const std::string& s : Split("TC PM AT RN FR AC PU CM BK CF ES FM MD NO LR KU HA"))
    EXPECT_EQ(row(s).Atomic_Volume, 0.0f) << s;
  for (const std::string& s : Split("HE NE AR KR XE RN ES FM MD NO LR HA ZE"))
    for (int k = 0; k < 5; ++k) EXPECT_EQ(row(s).Oxidation_States[k], 0) << s;
  // These elements list an oxidation state but have no radius for it. The rule checked in the
  // first test therefore holds one way only: state 0 means radius 0, but radius 0 does not mean
  // state 0.
  for (const std::string& s : Split("TC RE PO AT CM BK CF KU")) {
    EXPECT_NE(row(s).Oxidation_States[0], 0) << s;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(row(s).Ionic_Radii[k], 0.0f) << s;
  }
}

// Runs the single-value lookups over labels in mixed case, with digits or charges behind the
// symbol, and over unknown ones. One variable takes all results, so the value left by the call
// before shows whether a lookup has really written its output.
TEST(ElementTable, ValueLookups) {
  float v = -1;
  for (const char* s : {"fe", "Fe", "FE", "Fe3"}) {
    Get_Atomic_Mass(s, v);
    EXPECT_EQ(v, 55.847f) << s;
  }
  // Mass and volume do not find oxygen under "O1" and give 0, although "Fe3" above finds iron. The
  // covalent radius lookup does accept "O1", and also "C(", so the lookups do not all treat a
  // label alike.
  Get_Atomic_Mass("O1", v);
  EXPECT_EQ(v, 0.0f);
  Get_Atomic_Volume("O1", v);
  EXPECT_EQ(v, 0.0f);
  Get_Covalent_Radius("O1", v);
  EXPECT_EQ(v, 0.73f);
  Get_Covalent_Radius("C(", v);
  EXPECT_EQ(v, 0.77f);
  // An unknown symbol gets a default radius of 1.4. The default is not used for a known element
  // whose stored radius is zero: YB and PU below give 0.
  Get_Covalent_Radius("Xx", v);
  EXPECT_EQ(v, 1.4f);
  Get_Covalent_Radius("YB", v);
  EXPECT_EQ(v, 0.0f);
  Get_Covalent_Radius("PU", v);
  EXPECT_EQ(v, 0.0f);
  Get_Neutron_Scattering_Length("H", v);
  EXPECT_EQ(v, -0.3739f);
  Get_Neutron_Scattering_Length("D", v);
  EXPECT_EQ(v, 0.6671f);
  Get_Neutron_Scattering_Length("ZE", v);
  EXPECT_EQ(v, 0.0f);
  // Only the sign matters here. It also leaves a negative number in v, so the 0 expected for the
  // empty label next must have been written by that call.
  Get_Neutron_Scattering_Length("V", v);
  EXPECT_LT(v, 0.0f);
  Get_Neutron_Scattering_Length("", v);
  EXPECT_EQ(v, 0.0f);
  Get_Incoherent_Cross_Section("h", v);
  EXPECT_EQ(v, 80.26f);
  Get_Absorption_Cross_Section("Fe2+", v);
  EXPECT_EQ(v, 2.56f);

  // The radius belongs to a pair of element and oxidation state. H has 2.08 for -1 but a stored 0
  // for +1; O with 0, HE with 2 and an unknown element give 0 as well.
  struct { const char* s; int val; float r; } ionic[] = {
      {"H", -1, 2.08f}, {"H", 1, 0.0f}, {"O", -2, 1.40f}, {"O", 0, 0.0f}, {"HE", 2, 0.0f},
      {"Fe3+", 3, 0.64f}, {"Xx", 1, 0.0f}};
  for (const auto& c : ionic) {
    Get_Ionic_Radius(c.s, c.val, v);
    EXPECT_EQ(v, c.r) << c.s << " " << c.val;
  }
}

// The symbol comes back with its first letter in upper case and the second in lower case, or a
// blank in place of a digit or sign: "c12" gives "C " and "CA1" gives "Ca". Leading blanks are
// skipped. Text that names no element, such as "Ow" or "1H", still comes back as a symbol.
TEST(ElementTable, ChemicalSymbolOfLabels) {
  struct { const char* label; const char* sym; int z; } cases[] = {
      {"Fe2+", "Fe", 26}, {"  o1", "O ", 8}, {"CA1", "Ca", 20}, {"Ow", "Ow", -7},
      {"D2", "D ", 1},    {"Ze", "Ze", 1},   {"", "  ", -7},    {"c12", "C ", 6},
      {"Cl1", "Cl", 17},  {"1H", "1h", -7},  {"Na.", "Na", 11}, {"S-", "S ", 16}};
  for (const auto& c : cases) {
    // The filler shows any character the call fails to write, as with the empty label, which must
    // give two blanks.
    std::string sym(2, '#');
    // No element has the number -7, so finding it afterwards proves that the call leaves z alone
    // when the symbol is unknown.
    int z = -7;
    Get_Chem_Symbol(c.label, sym, &z);
    EXPECT_EQ(sym, c.sym) << c.label;
    EXPECT_EQ(z, c.z) << c.label;
  }
  // The caller's length is kept: blank-filled when longer, cut when one character.
  std::string longer(6, '#'), one(1, '#');
  Get_Chem_Symbol("Fe1", longer);
  EXPECT_EQ(longer, "Fe    ");
  int z = 0;
  // The number follows the symbol as cut to the caller's length: one character leaves "F", which
  // is fluorine with 9, not iron with 26. A caller who wants the element of the label must pass at
  // least two characters.
  Get_Chem_Symbol("Fe1", one, &z);
  EXPECT_EQ(one, "F");
  EXPECT_EQ(z, 9);
}

// Follows the table through release, loading by a lookup, damage and repair. A lookup loads the
// table only when it is absent, so changed values stay until Load_Element_Table is called
// explicitly.
TEST(ElementTable, LoadOnDemandFreeAndRestore) {
  Free_Element_Table();
  Free_Element_Table();  // second call does nothing
  EXPECT_FALSE(Element_Table_Allocated());
  float v = 0;
  Get_Atomic_Mass("O", v);  // loads on demand
  EXPECT_TRUE(Element_Table_Allocated());
  EXPECT_EQ(v, 15.9994f);
  Element_Table[7].Atomic_Mass = 99.0f;
  Element_Table[7].Symbol = "XX";
  // The address is kept to show that a reload writes into the same storage. Pointers to rows held
  // elsewhere stay valid over a reload, but not over a release.
  const Element_Info_Type* data = Element_Table.data();
  Load_Element_Table();  // restores without reallocating
  EXPECT_EQ(Element_Table.data(), data);
  EXPECT_EQ(Element_Table[7].Atomic_Mass, 15.9994f);
  EXPECT_EQ(Element_Table[7].Symbol, "O ");
  Free_Element_Table();
  Get_Covalent_Radius("fe", v);
  EXPECT_EQ(v, 1.17f);
  EXPECT_EQ(Element_Table.size(), 108u);
}

// ---------------------------------------------------------------- anomalous dispersion

TEST(AnomalousTable, RowsKeysAndQuotedRows) {
  Free_Anomalous_Scattering_Table();
  Free_Anomalous_Scattering_Table();
  EXPECT_TRUE(Anomalous_Scattering_Table.empty());
  Load_Anomalous_Scattering_Table();
  const Anomalous_Scattering_Type* data = Anomalous_Scattering_Table.data();
  // Damages one value of row 26 before the second load. The quoted row for 26 below expects -1.179
  // in this place, so it also proves that the reload restores the numbers.
  Anomalous_Scattering_Table[25].Fp[2] = 7;
  Load_Anomalous_Scattering_Table();
  EXPECT_EQ(Anomalous_Scattering_Table.data(), data);
  ASSERT_EQ(Anomalous_Scattering_Table.size(), 98u);
  std::vector<std::string> keys = Split(kAnomalousKeys);
  ASSERT_EQ(keys.size(), 98u);
  for (int i = 0; i < 98; ++i) {
    EXPECT_EQ(Anomalous_Scattering_Table[i].Symb, Pad(keys[i], 2)) << i + 1;
    for (int k = 0; k < 5; ++k) EXPECT_GE(Anomalous_Scattering_Table[i].Fpp[k], 0.0f) << i + 1;
  }
  // Expected f' and f'' by row number, the five columns in the order of the first five anodes: CR,
  // FE, CU, MO, AG. Rows 1, 2 and 98 are zero throughout; row 97 is the last one with data.
  struct { int row; float fp[5]; float fpp[5]; } rows[] = {
      {1, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {2, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {6, {0.035f, 0.026f, 0.017f, 0.002f, 0}, {0.021f, 0.015f, 0.009f, 0.002f, 0.001f}},
      {8, {0.09f, 0.069f, 0.047f, 0.008f, 0.003f}, {0.073f, 0.052f, 0.032f, 0.006f, 0.004f}},
      {26, {-1.339f, -2.095f, -1.179f, 0.301f, 0.244f}, {0.764f, 0.566f, 3.204f, 0.845f, 0.545f}},
      {29, {-0.795f, -1.129f, -2.019f, 0.263f, 0.265f}, {1.196f, 0.888f, 0.589f, 1.266f, 0.826f}},
      {42, {-0.063f, -0.012f, -0.191f, -1.825f, -1.416f}, {5.353f, 4.043f, 2.735f, 0.688f, 3.103f}},
      {64, {-5.779f, -7.565f, -9.242f, -0.564f, -0.774f}, {5.773f, 4.427f, 11.946f, 3.904f, 2.595f}},
      {92, {-10.93f, -7.126f, -5.359f, -10.673f, -6.735f}, {23.121f, 18.879f, 13.409f, 9.654f, 10.637f}},
      {97, {-14.827f, -10.539f, -6.498f, -7.99f, -7.485f}, {26.801f, 21.942f, 16.317f, 4.908f, 7.931f}},
      {98, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  for (const auto& r : rows)
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(Anomalous_Scattering_Table[r.row - 1].Fp[k], r.fp[k]) << r.row << " " << k;
      EXPECT_EQ(Anomalous_Scattering_Table[r.row - 1].Fpp[k], r.fpp[k]) << r.row << " " << k;
    }
  // A search by key, as the users make it.
  auto find = [](const char* key) {
    // Returns the row number counted from 1, or 0 when the key is absent, which is why cf gives 0
    // below.
    for (int i = 0; i < 98; ++i)
      if (Anomalous_Scattering_Table[i].Symb == Pad(key, 2)) return i + 1;
    return 0;
  };
  EXPECT_EQ(find("bk"), 97);
  EXPECT_EQ(find("cf"), 0);
  Free_Anomalous_Scattering_Table();
  EXPECT_TRUE(Anomalous_Scattering_Table.empty());
}

// From rubidium on, f' is far from zero at every one of the five wavelengths: a zero there
// is a missing value, and would silently drop the dispersion of heavy atoms.
TEST(AnomalousTable, HeavyElementsHaveNonZeroFp) {
  Load_Anomalous_Scattering_Table();
  ASSERT_EQ(Anomalous_Scattering_Table.size(), 98u);
  // Row and atomic number agree up to 97, so z - 1 is the index. The loop stops there because row
  // 98, ze, is zero by design.
  for (int z = 37; z <= 97; ++z)
    for (int k = 0; k < 5; ++k)
      EXPECT_NE(Anomalous_Scattering_Table[z - 1].Fp[k], 0.0f) << "Z " << z << " line " << k + 1;
  // The rows filled from the relativistic calculation, first and last of each block.
  EXPECT_EQ(Anomalous_Scattering_Table[83].Fp[2], -3.964f);   // Po, Cu K-alpha
  // The index is the atomic number less one: 90 is the row of Pa with number 91.
  EXPECT_EQ(Anomalous_Scattering_Table[90].Fp[0], -9.139f);   // Pa, Cr K-alpha
  EXPECT_EQ(Anomalous_Scattering_Table[92].Fpp[3], 4.265f);   // Np, Mo K-alpha
  EXPECT_EQ(Anomalous_Scattering_Table[95].Fp[4], -6.149f);   // Cm, Ag K-alpha
  Free_Anomalous_Scattering_Table();
}

// The line table is readable without any load: the test releases the dispersion table first and
// reads the lines all the same. Their order is fixed, with the five anodes of the dispersion
// columns first, then CO and NI.
TEST(AnomalousTable, XrayLines) {
  Free_Anomalous_Scattering_Table();
  EXPECT_STREQ(Xray_Line_Table[2].Symb, "CU");
  EXPECT_EQ(Xray_Line_Table[2].Kalpha[0], 1.54059f);
  const char* anodes[] = {"CR", "FE", "CU", "MO", "AG", "CO", "NI"};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(Xray_Line_Table[i].Symb, anodes[i]);
  EXPECT_EQ(Xray_Line_Table[3].Kalpha[1], 0.7136f);
  EXPECT_EQ(Xray_Line_Table[6].Kbeta, 1.50017f);
}

// The anodes of the dispersion columns are the first five lines, in column order.
TEST(AnomalousTable, AnodeWavelengths) {
  // The wavelengths are held in two tables, so a change to one must be made in the other too. The
  // comparison is exact and covers each anode row.
  for (int i = 0; i < ANODE_WAVELENGTH_ROWS; ++i) {
    EXPECT_STREQ(Anode_Wavelength_Table[i].Symb, Xray_Line_Table[i].Symb);
    EXPECT_EQ(Anode_Wavelength_Table[i].Kalpha1, Xray_Line_Table[i].Kalpha[0]);
    EXPECT_EQ(Anode_Wavelength_Table[i].Kalpha2, Xray_Line_Table[i].Kalpha[1]);
    EXPECT_EQ(Anode_Wavelength_Table[i].Kbeta, Xray_Line_Table[i].Kbeta);
  }
  EXPECT_EQ(Anode_Wavelength_Table[0].Kalpha1, 2.28988f);
  EXPECT_EQ(Anode_Wavelength_Table[4].Kbeta, 0.49708f);
}

// ---------------------------------------------------------------- magnetic form factors

TEST(MagneticTables, RowsAndKeysInOrder) {
  Free_Magnetic_Form_Factor_Tables();
  Load_Magnetic_Form_Factor_Tables();
  // The second call must leave the sizes as they are; appending would double all four tables.
  Load_Magnetic_Form_Factor_Tables();
  ASSERT_EQ(Magnetic_J0_Table.size(), 119u);
  ASSERT_EQ(Magnetic_J2_Table.size(), 97u);
  ASSERT_EQ(Magnetic_J4_Table.size(), 97u);
  ASSERT_EQ(Magnetic_J6_Table.size(), 39u);
  std::vector<std::string> keys = Split(kMagneticJ0Keys);
  ASSERT_EQ(keys.size(), 119u);
  for (int i = 0; i < 119; ++i) EXPECT_EQ(Magnetic_J0_Table[i].Symb, Pad(keys[i], 4)) << i + 1;
  for (int i = 0; i < 97; ++i) {
    // J2 and J4 drop the leading letter of the J0 key but keep the width of four: "MSC0" becomes
    // "SC0 ".
    std::string k = Pad(keys[i].substr(1), 4);
    EXPECT_EQ(Magnetic_J2_Table[i].Symb, k) << i + 1;
    EXPECT_EQ(Magnetic_J4_Table[i].Symb, k) << i + 1;
  }
  // J6 begins at row 59 of J0. With j = 0 the word is keys[58], "MCE2", giving "CE2 "; with j = 38
  // it is keys[96], "MPR3", giving "PR3 ".
  for (int j = 0; j < 39; ++j) EXPECT_EQ(Magnetic_J6_Table[j].Symb, Pad(keys[j + 58].substr(1), 4)) << j + 1;
  // Row 112 repeats 111, 119 repeats 98, 99 and 100 are all zero.
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(Magnetic_J0_Table[111].Coeff[k], Magnetic_J0_Table[110].Coeff[k]);
    EXPECT_EQ(Magnetic_J0_Table[118].Coeff[k], Magnetic_J0_Table[97].Coeff[k]);
    EXPECT_EQ(Magnetic_J0_Table[98].Coeff[k], 0.0f);
    EXPECT_EQ(Magnetic_J0_Table[99].Coeff[k], 0.0f);
  }
}

// Compares quoted rows of all four tables without tolerance. Rows 37 and 38 of J2 have different
// keys but the same seven coefficients, and both are quoted so that neither is altered alone.
TEST(MagneticTables, QuotedRowsExactly) {
  Load_Magnetic_Form_Factor_Tables();
  // The first number selects the table, 0, 2, 4 or 6 for J0 to J6, and the second is the row
  // counted from 1. The keys are written with their padding blank because they are compared as
  // they stand.
  struct { int table, row; const char* symb; float c[7]; } rows[] = {
      {0, 1, "MSC0", {0.2512f, 90.0296f, 0.329f, 39.4021f, 0.4235f, 14.3222f, -0.0043f}},
      {2, 1, "SC0 ", {10.8172f, 54.327f, 4.7353f, 14.847f, 0.6071f, 4.218f, 0.0011f}},
      {4, 1, "SC0 ", {1.342f, 10.2f, 0.3837f, 3.079f, 0.0468f, 0.118f, -0.0328f}},
      {0, 27, "MFE3", {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f}},
      {2, 27, "FE3 ", {1.3602f, 11.998f, 1.5188f, 5.003f, 0.4705f, 1.991f, 0.0038f}},
      {4, 27, "FE3 ", {-0.5507f, 11.493f, 0.2153f, 4.906f, 0.3468f, 1.523f, 0.0095f}},
      {2, 37, "NI3 ", {1.1612f, 7.7f, 1.0027f, 3.263f, 0.2719f, 1.378f, 0.0025f}},
      {2, 38, "NI4 ", {1.1612f, 7.7f, 1.0027f, 3.263f, 0.2719f, 1.378f, 0.0025f}},
      {0, 59, "MCE2", {0.2953f, 17.6846f, 0.2923f, 6.7329f, 0.4313f, 5.3827f, -0.0194f}},
      {6, 1, "CE2 ", {-0.1212f, 7.994f, -0.0639f, 4.024f, 0.1519f, 1.096f, 0.0078f}},
      {0, 80, "MU3 ", {0.5058f, 23.2882f, 1.3464f, 7.0028f, -0.8724f, 4.8683f, 0.0192f}},
      {6, 22, "U3  ", {-0.3797f, 9.953f, 0.0459f, 5.038f, 0.2748f, 1.607f, 0.0016f}},
      {0, 23, "MMN5", {0.7405f, 5.07409f, 0.29237f, 11.66547f, -1.78834f, 0.00593f, 1.75568f}},
      {2, 23, "MN5 ", {-0.11904f, 6.59893f, -0.23941f, 10.73086f, 0.35048f, 1.49116f, 0.00776f}},
      {4, 23, "MN5 ", {0.19236f, 0.32487f, 1.67062f, 6.65663f, -1.82036f, 6.19424f, -0.04334f}},
      {0, 97, "MPR3", {0.0504f, 24.9989f, 0.2572f, 12.0377f, 0.7142f, 5.0039f, -0.0219f}},
      {2, 97, "PR3 ", {0.8734f, 18.9876f, 1.5594f, 6.0872f, 0.8142f, 2.415f, 0.0111f}},
      {4, 97, "PR3 ", {-0.397f, 10.9919f, 0.0818f, 5.9897f, 0.3656f, 1.5021f, 0.011f}},
      {6, 39, "PR3 ", {-0.0224f, 7.9931f, -0.1202f, 3.9406f, 0.1299f, 0.8938f, 0.0051f}},
      {0, 98, "MO1 ", {0.115285f, 85.1973f, 0.556229f, 25.2522f, 0.332476f, 6.36207f, -0.00460676f}},
      {0, 101, "JCE2", {0.031972f, 8.926222f, 0.265792f, 7.67851f, 0.682151f, 2.329783f, 0.020578f}},
      {0, 102, "JCE3", {0.051183f, 6.115375f, 0.277738f, 7.952485f, 0.654079f, 2.287f, 0.016355f}},
      {0, 103, "JPR3", {0.023288f, 0.582954f, 0.349391f, 5.601756f, 0.615363f, 1.932779f, 0.011454f}},
      {0, 104, "JND2", {0.089354f, 2.282004f, 0.206157f, 1.708607f, 0.669916f, 2.297662f, 0.04839f}},
      {0, 105, "JND3", {0.073287f, 4.412361f, 0.371485f, 4.019648f, 0.539459f, 1.557985f, 0.017335f}},
      {0, 106, "JGD3", {0.060537f, 10.775218f, 0.271475f, 13.097898f, 0.665241f, 3.162837f, 0.001566f}},
      {0, 107, "JTB2", {0.049801f, 18.734161f, 0.277437f, 10.084129f, 0.661194f, 2.745624f, 0.010774f}},
      {0, 108, "JTB3", {0.049792f, 15.112189f, 0.270644f, 9.158312f, 0.679388f, 2.88026f, -0.000131f}},
      {0, 109, "JDY2", {0.175586f, 5.938148f, 0.228867f, 11.464046f, 0.583298f, 2.167554f, 0.011186f}},
      {0, 110, "JDY3", {0.146536f, 12.639305f, 0.375822f, 5.511785f, 0.515731f, 2.090789f, 0.093576f}},
      {0, 111, "JHO2", {0.023234f, 0.70324f, 0.270745f, 9.993475f, 0.677581f, 2.521403f, 0.027101f}},
      {0, 113, "JHO3", {0.043204f, 0.910121f, 0.279392f, 8.683387f, 0.668537f, 2.417518f, 0.008207f}},
      {0, 114, "JER2", {0.037734f, 6.081446f, 0.256447f, 9.598846f, 0.679204f, 2.139296f, 0.025543f}},
      {0, 115, "JER3", {0.038871f, 5.311772f, 0.259781f, 8.173226f, 0.678414f, 2.082836f, 0.022169f}},
      {0, 116, "JTM2", {0.03767f, 4.455198f, 0.254184f, 9.151058f, 0.677308f, 2.021746f, 0.029718f}},
      {0, 117, "JTM3", {0.028279f, 2.291633f, 0.265583f, 7.7767f, 0.67572f, 2.018924f, 0.029883f}},
      {0, 118, "JYB3", {0.09238f, 2.046342f, 0.258408f, 7.471918f, 0.609716f, 1.913869f, 0.038824f}},
  };
  // Indexed directly by the table number of a quoted row. The odd places are null only to keep
  // that numbering, so a row must never name one of them.
  const std::vector<Magnetic_Form_Type>* tables[7] = {&Magnetic_J0_Table, nullptr, &Magnetic_J2_Table, nullptr,
                                                      &Magnetic_J4_Table, nullptr, &Magnetic_J6_Table};
  for (const auto& r : rows) {
    const Magnetic_Form_Type& m = (*tables[r.table])[r.row - 1];
    EXPECT_EQ(m.Symb, r.symb) << "J" << r.table << " " << r.row;
    for (int k = 0; k < 7; ++k) EXPECT_EQ(m.Coeff[k], r.c[k]) << "J" << r.table << " " << r.row << " " << k;
  }
}

TEST(MagneticTables, SearchesAndValuesAtZero) {
  Load_Magnetic_Form_Factor_Tables();
  // Scans from the first row and needs the key at its full width of four. For JHO2, which is
  // present twice, it returns 111, the earlier row. Case counts, so "mfe3" gives 0.
  auto find = [](const char* key) {
    for (int i = 0; i < 119; ++i)
      if (Magnetic_J0_Table[i].Symb == key) return i + 1;
    return 0;
  };
  EXPECT_EQ(find("MFE3"), 27);
  EXPECT_EQ(find("MCE2"), 59);
  EXPECT_EQ(find("MPR3"), 97);
  EXPECT_EQ(find("JHO2"), 111);
  EXPECT_EQ(find("mfe3"), 0);
  // Index 26 is MFE3. The coefficients alternate between amplitude and exponent and end with a
  // constant. At zero each exponential is 1, so the amplitudes and the constant add up: 0.3972 +
  // 0.6295 - 0.0314 + 0.0044 = 0.9997.
  const float* c = Magnetic_J0_Table[26].Coeff;
  EXPECT_NEAR(c[0] + c[2] + c[4] + c[6], 0.9997f, 5e-5f);
  Free_Magnetic_Form_Factor_Tables();
  Free_Magnetic_Form_Factor_Tables();
  EXPECT_TRUE(Magnetic_J0_Table.empty() && Magnetic_J2_Table.empty() && Magnetic_J4_Table.empty() &&
              Magnetic_J6_Table.empty());
}

// ---------------------------------------------------------------- X-ray form factors

namespace {
// Evaluates the form factor as the constant plus four Gaussian terms in s squared. At s = 0 the
// exponents drop out and the result is c plus the sum of the four a values.
float F0(const Xray_Form_Type& x, float s) {
  float f = x.c;
  for (int i = 0; i < 4; ++i) f += x.a[i] * std::exp(-x.b[i] * s * s);
  return f;
}
// Returns the row number counted from 1, or 0 when the key is absent. The table must be loaded,
// since the loop reads 214 rows whatever its size, and the key may have at most four characters
// because of Pad.
int Find_Xray(const std::string& key) {
  std::string k = Pad(key, 4);
  for (int i = 0; i < 214; ++i)
    if (Xray_Form[i].Symb == k) return i + 1;
  return 0;
}
}  // namespace

// Checks release, repeated loading into the same storage, the order of all keys and selected rows
// in full. The rows for h and d are quoted with equal numbers, and o-2 has only two Gaussian
// terms, the other two being zero.
TEST(XrayFormTable, RowsKeysAndQuotedRows) {
  Free_Xray_Form_Factor_Table();
  Free_Xray_Form_Factor_Table();
  EXPECT_TRUE(Xray_Form.empty());
  Load_Xray_Form_Factor_Table();
  const Xray_Form_Type* data = Xray_Form.data();
  Load_Xray_Form_Factor_Table();
  EXPECT_EQ(Xray_Form.data(), data);
  ASSERT_EQ(Xray_Form.size(), 214u);
  std::vector<std::string> keys = Split(kXrayKeys);
  ASSERT_EQ(keys.size(), 214u);
  for (int i = 0; i < 214; ++i) EXPECT_EQ(Xray_Form[i].Symb, Pad(keys[i], 4)) << i + 1;
  struct { int row; const char* symb; int z; float a[4], b[4], c; } rows[] = {
      {1, "h", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
      {2, "h-1", 1, {0.897661f, 0.565616f, 0.415815f, 0.116973f}, {53.1368f, 15.187f, 186.576f, 3.56709f}, 0.002389f},
      {9, "c", 6, {2.31f, 1.02f, 1.5886f, 0.865f}, {20.8439f, 10.2075f, 0.5687f, 51.6512f}, 0.2156f},
      {10, "cv", 6, {2.26069f, 1.56165f, 1.05075f, 0.839259f}, {22.6907f, 0.656665f, 9.75618f, 55.5949f}, 0.286977f},
      {23, "si", 14, {6.2915f, 3.0353f, 1.9891f, 1.541f}, {2.4386f, 32.3337f, 0.6785f, 81.6937f}, 1.1407f},
      {24, "siv", 14, {5.66269f, 3.07164f, 2.62446f, 1.3932f}, {2.6652f, 38.6634f, 0.916946f, 93.5458f}, 1.24707f},
      {36, "sc+3", 21, {13.4008f, 8.0273f, 1.65943f, 1.57936f}, {0.29854f, 7.9629f, -0.28604f, 16.0662f}, -6.6667f},
      {54, "fe+3", 26, {11.1764f, 7.3863f, 3.3948f, 0.0724f}, {4.6147f, 0.3005f, 11.6729f, 38.5566f}, 0.9707f},
      {86, "mo", 42, {3.7025f, 17.2356f, 12.8876f, 3.7429f}, {0.2772f, 1.0958f, 11.004f, 61.6584f}, 4.3875f},
      {196, "u", 92, {36.0228f, 23.4128f, 14.9491f, 4.188f}, {0.5293f, 3.3253f, 16.0927f, 100.613f}, 13.3966f},
      {212, "o-2", 8, {4.758f, 3.637f, 0, 0}, {7.831f, 30.05f, 0, 0}, 1.594f},
      {213, "ze", 1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {214, "d", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
  };
  for (const auto& r : rows) {
    const Xray_Form_Type& x = Xray_Form[r.row - 1];
    SCOPED_TRACE(r.row);
    EXPECT_EQ(x.Symb, Pad(r.symb, 4));
    // Z is the number of the element and does not change with the charge: h-1 has 1 and fe+3 has
    // 26.
    EXPECT_EQ(x.Z, r.z);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(x.a[k], r.a[k]);
      EXPECT_EQ(x.b[k], r.b[k]);
    }
    EXPECT_EQ(x.c, r.c);
  }
}

// Shows what a user of the table must respect: keys are lower case with the sign before the digit,
// so "FE+3" and "fe3+" are not found, and "fe" is a different row from "fe+3".
TEST(XrayFormTable, LookupConventionAndValues) {
  Load_Xray_Form_Factor_Table();
  EXPECT_EQ(Find_Xray("fe+3"), 54);
  EXPECT_EQ(Find_Xray("FE+3"), 0);
  EXPECT_EQ(Find_Xray("fe3+"), 0);
  EXPECT_EQ(Find_Xray("fe"), 52);
  const Xray_Form_Type& ze = Xray_Form[Find_Xray("ze") - 1];
  const Xray_Form_Type& h = Xray_Form[Find_Xray("h") - 1];
  const Xray_Form_Type& d = Xray_Form[Find_Xray("d") - 1];
  // Exact comparison is right here. The amplitudes and the constant of ze are all zero, and h and
  // d hold the same numbers, so no rounding can come between them.
  for (float s : {0.0f, 0.3f, 1.2f}) {
    EXPECT_EQ(F0(ze, s), 0.0f);
    EXPECT_EQ(F0(h, s), F0(d, s));
  }
  // Index 211 is o-2. At zero the sum is 4.758 + 3.637 + 1.594 = 9.989, close to the ten electrons
  // of the ion.
  EXPECT_FLOAT_EQ(F0(Xray_Form[211], 0.0f), 9.989f);
  // Labels are unique, and Z names the element of the label.
  Load_Element_Table();
  for (int i = 0; i < 214; ++i) {
    // Starting at i + 1 compares each pair once and no row with itself. A repeated label would
    // hide the later row from a search that takes the first match.
    for (int j = i + 1; j < 214; ++j) EXPECT_NE(Xray_Form[i].Symb, Xray_Form[j].Symb);
    // Leaves out o-2, ze and d. The last two carry Z 1, which would lead to the element row of
    // hydrogen and not to their own symbols.
    if (i >= 211) continue;
    // Cuts the label before its charge or padding: "fe+3" gives "fe" and "h   " gives "h".
    std::string el = Xray_Form[i].Symb.substr(0, Xray_Form[i].Symb.find_first_of("+- "));
    // The final v of these two labels is not part of the symbol. They are named one by one because
    // a general rule would also strip vanadium, whose label is just "v".
    if (el == "cv" || el == "siv") el = el.substr(0, el.size() - 1);
    std::string up = Pad(el, 2);
    // The element table has upper-case symbols. The cast to unsigned char is needed because
    // toupper is undefined for negative char values.
    for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Indexing by Z - 1 works because the first 105 element rows stand in order of atomic number.
    EXPECT_EQ(Element_Table[Xray_Form[i].Z - 1].Symbol, up) << Xray_Form[i].Symb;
  }
  Free_Xray_Form_Factor_Table();
  EXPECT_TRUE(Xray_Form.empty());
  Load_Xray_Form_Factor_Table();
  EXPECT_EQ(Xray_Form[53].Symb, "fe+3");
}

namespace {

// ---------------------------------------------------------------- text fields of the rows

// The loaders set the text fields of a row in place: the same text as a padded copy, for
// short, full and empty fields and for a field whose bytes run past its length, also over
// a longer text left in the target.
TEST(TableRows, SetFieldGivesThePaddedText) {
  // The cases cover a text that fills the field, one that is shorter, an empty one, a field of
  // length 0, a text cut from sixteen characters to "ABCD", and one whose inner blank must
  // survive: "A B" becomes "A B ".
  struct Case {
    const char* src;
    std::size_t len;
  } cases[] = {{"FE", 2}, {"H", 2}, {"", 2}, {"", 0}, {"MFE3", 4}, {"MV3", 4}, {"Hydrogen", 12},
               {"ABCDEFGHIJKLMNOP", 4}, {"A B", 4}};
  for (const Case& c : cases) {
    // The old contents range from empty to longer than any field tested, so a leftover tail or a
    // missing blank would show.
    for (const char* before : {"", "y", "yy", "yyyy", "yyyyyyyyyyyy", "xxxxxxxxxxxxxxxxxxxxxxxxxxxx"}) {
      std::string dst = before;
      table_rows::Set_Field(dst, c.src, c.len);
      EXPECT_EQ(dst, ftext::Fixed(c.src, c.len)) << '"' << c.src << "\" " << c.len << " over \"" << before << '"';
    }
  }
  // A reload over rows someone has written gives the rows as loaded the first time.
  Load_Element_Table();
  // This must be a copy. A reference would follow the reload, and the table would be compared with
  // itself.
  const std::vector<Element_Info_Type> first = Element_Table;
  // One text is made longer than its field and one is emptied, so the reload has to shorten the
  // first and extend the second.
  Element_Table[0].Symbol = "QQQQ";
  Element_Table[5].Name = "";
  Load_Element_Table();
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(Element_Table[i].Symbol, first[i].Symbol) << i;
    EXPECT_EQ(Element_Table[i].Name, first[i].Name) << i;
  }
}

}  // namespace
