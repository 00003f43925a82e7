// A malformed line stops the reading of a whole control file: the error code, the messages
// of the check that failed and the number of the faulty line.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Get_File;
using testing::Msg;

class ControlFileErrors : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat", "b.dat", "c.dat"});
  }
  static std::string Messages() {
    std::string s;
    for (int k = 1; k <= gemlat::FindFMT_Messages.Count; ++k) s += Msg(k) + "\n";
    return s;
  }
};

// The fixture with line n (from 1) replaced by text; an empty text cuts the file there.
std::string Edited(const std::string& fixture, int n, const std::string& text) {
  const std::string all = Get_File(std::string(RVS_TEST_DATA) + "/round_trip/" + fixture);
  std::string out;
  std::size_t at = 0;
  for (int k = 1; at < all.size(); ++k) {
    const std::size_t end = all.find('\n', at);
    const std::string line = all.substr(at, end - at);
    at = end == std::string::npos ? all.size() : end + 1;
    if (k == n) {
      if (text.empty()) return out;
      out += text + "\n";
    } else {
      out += line + "\n";
    }
  }
  return out;
}

TEST_F(ControlFileErrors, TheFaultyLineStopsTheReadingWithItsNumber) {
  struct Case {
    std::string fixture;
    int line;
    std::string text;
    int code;
    std::vector<std::string> messages;   // the first message lines
    bool numbered;                       // the last line gives the line number
  } cases[] = {
      // FindFMT: the kind of fault, the line as read and the pointer to the column.
      {"cw_single.pcr", 4, "   0   7   1   4   2   2   1   0   3.5 0   0   0   0   2   0   0   0   0   1", 3,
       {" FindFMT: integer field found real !", " '0   7   1   4   2   2   1   0   3.5 0   0   0   0   2   0   0   0   0   1'",
        " ----------------------------------^"},
       true},
      {"cw_single.pcr", 36, "Ox    O   0.3059 0.0 0.2x5 0.4 1.0 0 0 0 0", 7,
       {" FindFMT: invalid character in a numeric field !", " 'Ox    O   0.3059 0.0 0.2x5 0.4 1.0 0 0 0 0'"}, true},
      {"cw_single.pcr", 42, " 5.035 5.035 13.75 90 90 12O #cell", 7, {" FindFMT: invalid character in a numeric field !"},
       true},
      // A number without a digit (the ratio written "-.", a coordinate ".") was read as 0.
      {"cw_single.pcr", 9, " 1.540560 1.544390       -.   40.000  2.0000  0.9100 -0.3000   80.00    0.0000  0.0000", 12,
       {" FindFMT: incomplete number !", " '1.540560 1.544390       -.   40.000  2.0000  0.9100 -0.3000   80.00    0.0000  0.0000'",
        " " + std::string(26, '-') + "^"},   // under the point
       true},
      {"cw_single.pcr", 36, "Ox    O   0.3059 . 0.25 0.4 1.0 0 0 0 0", 12, {" FindFMT: incomplete number !"}, true},
      {"cw_single.pcr", 36, "Ox    O   0.3059 0.0 -.E1 0.4 1.0 0 0 0 0", 12, {" FindFMT: incomplete number !"}, true},
      {"cw_single.pcr", 54, "Lin1 2 1.0 0.0x1", 100, {" FindFMT: invalid character in a numeric field !"}, false},
      // The end of the file inside a phase block.
      {"cw_single.pcr", 44, "", -1, {" => Non FATAL End of file !,  logical unit:    1"}, false},
      // Checks of the reader: the space group through the symmetry library, counts.
      {"cw_single.pcr", 31, "X 99/q", 100, {" Error in the space group symbol of phase  1: 'X 99/q'"}, true},
      {"writer_reader_rules.pcr", 83, "HALL -Q 9z", 100, {" Error in the space group symbol of phase  4: '-Q 9z'"},
       true},
      {"sxtal_domains.pcr", 12, "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0     25", 100,
       {" Number of domains of phase 1:25", " Allowed range: 0 to 24"}, true},
      {"magnetic_chiral.pcr", 18, " 2 0 0 0 0 0 1 0 0 0 0 0 -2147483648 0 1", 100,
       {" Number of propagation vectors (Nvk) of phase 1:-2147483648"}, true},
      {"cw_single.pcr", 4, "   0   7   1 -2147483648   2   2   1   0   3   0   0   0   0   2   0   0   0   0   1", 100,
       {"         Number of backg. points/pattern:****", " Maximum Number of backg. points/pattern: 277",
        " Too many background points"},
       false},
      {"annealing_irreps.pcr", 12, "  2  1  1 -2147483648  3", 100,
       {" Too many irreducible representations. Phase:   1"}, false},
      {"multi_tof_ed_cw.pcr", 2, "NPATT     81", 100, {}, true},
      {"multi_tof_ed_cw.pcr", 2, "NPATT      3       1 65536 1", 100, {" Flag of pattern 2 on the NPATT line:65536"}, true},
      {"symmetry_blocks.pcr", 69, " 1 -1 1 -2147483648 -1", 100,
       {" Error Reading time reversal symbols! ...please provide +1 or -1 for the first  5 symmetry operators"}, true},
      {"symmetry_blocks.pcr", 69, " 1 -1 1 999999998 -1", 100,
       {" Error Reading time reversal symbols! ...please provide +1 or -1 for the first  5 symmetry operators"}, true},
      {"multi_tof_ed_cw.pcr", 5, " 17 0 0 0 0 0 0", 100, {}, true},
      {"rigid_tls_monte_carlo.pcr", 14, " 1 0 0 0.25 0.25 0.25 30 0 1 7", 100,
       {" Kind of internal coordinates (KIND) of atom O1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture + " line " + std::to_string(c.line));
    const std::string text = Edited(c.fixture, c.line, c.text);
    EXPECT_EQ(Read_Text(text), c.code) << Messages();
    ASSERT_GE(gemlat::FindFMT_Messages.Count, static_cast<int>(c.messages.size()));
    for (std::size_t k = 0; k < c.messages.size(); ++k)
      EXPECT_EQ(Msg(static_cast<int>(k) + 1).substr(0, c.messages[k].size()), c.messages[k]) << Messages();
    if (c.numbered) {
      EXPECT_EQ(testing::Last_Msg(), fortio::Format("(A,I6,A)", " => Please check your input file at line: ", c.line, " !"))
          << Messages();
    }
    EXPECT_FALSE(Pcr_Model_State().Read_Complete);
  }
}

// An unknown space-group symbol stops the reading with the symmetry library's own message
// for that symbol.
TEST_F(ControlFileErrors, UnknownSymbolsCarryTheSymmetryLibraryMessage) {
  struct Case {
    std::string fixture;
    int line;
    std::string text, symbol;
    const char* mode;
  } cases[] = {
      {"cw_single.pcr", 31, "X 99/q", "X 99/q", nullptr},
      {"cw_single.pcr", 31, "P 7 2 2", "P 7 2 2", nullptr},
      {"writer_reader_rules.pcr", 83, "HALL -Q 9z", "-Q 9z", "HAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(Read_Text(Edited(c.fixture, c.line, c.text)), 100);
    const std::string shown = Msg(2);
    gemlat::Space_Group_Type g;
    gemlat::Set_SpaceGroup(c.symbol, g, {}, nullptr, c.mode);
    ASSERT_TRUE(gemlat::Symmetry_Error);
    EXPECT_EQ(shown, " " + std::string(ftext::Trim(gemlat::Symmetry_Error_Message)));
    gemlat::Reset_Symmetry_Error();
  }
}

}  // namespace
}  // namespace rivano
