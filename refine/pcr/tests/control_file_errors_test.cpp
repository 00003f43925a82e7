// A malformed line stops the reading of a whole control file: the error code, the messages
// of the check that failed and the number of the faulty line.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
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
      {"cw_single.pcr", 44, "", -1,
       {" => The control file ends after line 43: the field Pref1 of phase 1 is missing (line 44)",
        " => (the line of: Pref1 Pref2 Asy1 Asy2 Asy3 Asy4 S_L D_L)"},
       true},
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
      // A limit of the mode amplitudes below 0 would hold them within +0.5..-0.5.
      {"modes.pcr", 25, "Max_Amplitude -0.5", 100,
       {" The Max_Amplitude -0.5 of the amplitudes of phase 1 is negative: the amplitudes are held within"
        " -Max_Amplitude..+Max_Amplitude"},
       true},
      {"modes.pcr", 54, "Max_Amplitude -3.0", 100, {" The Max_Amplitude -3.0 of the magnetic amplitudes of phase 2 is negative"},
       true},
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

namespace rivano {
namespace {

// The fixtures as the writer writes them (a heading before most records), a line each.
struct Written_Fixture {
  std::string name;
  std::vector<std::string> lines;
};

class Written_Fixtures : public ControlFileErrors {
 protected:
  void SetUp() override {
    ControlFileErrors::SetUp();
    Data_Files({"a.dat", "b.dat", "c.dat", "d.dat", "laue1.hkl", "laue2.hkl", "flux.his"});
    // Small arrays: each reading allocates them anew.
    testing::Put_File("rivano.dim", "MaxPOINT = 1000\nMaxREFLX = 2000\nMaxPARAM = 2000\nMaxOVERL = 200\n");
  }
  std::vector<Written_Fixture> Fixtures() {
    const std::filesystem::path dir = std::filesystem::path(RVS_TEST_DATA) / "round_trip";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".pcr") names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::vector<Written_Fixture> out;
    for (const std::string& f : names) {
      EXPECT_EQ(Read_Text(Get_File(f)), 0) << f << Messages();
      Written_Fixture w{std::filesystem::path(f).filename().string(), {}};
      std::istringstream in(Text());
      for (std::string l; std::getline(in, l);) w.lines.push_back(l);
      out.push_back(std::move(w));
    }
    return out;
  }
  // A line the reader reads (not a comment, not blank).
  static bool Data_Line(const std::string& l) {
    const std::size_t a = l.find_first_not_of(' ');
    return a != std::string::npos && l[a] != '!' && l[a] != '#';
  }
  static std::string Lines_Before(const Written_Fixture& w, std::size_t n) {
    std::string t;
    for (std::size_t k = 0; k < n; ++k) t += w.lines[k] + "\n";
    return t;
  }
};

// Each record of the fixtures with the file cut before it: a reading that runs out of file
// names the line it misses (the first after the cut) and the field it was to read there,
// never the end of the file alone.
TEST_F(Written_Fixtures, EveryCutNamesTheMissingLineAndItsField) {
  int ended = 0;
  for (const Written_Fixture& w : Fixtures()) {
    for (std::size_t k = 1; k < w.lines.size(); ++k) {
      if (!Data_Line(w.lines[k])) continue;
      SCOPED_TRACE(w.name + " cut before line " + std::to_string(k + 1) + ": " + w.lines[k]);
      const int code = Read_Text(Lines_Before(w, k));
      if (code == 0) continue;   // the rest of the file is optional there
      if (code != -1) {
        // A line taken whole (a name, a symbol) is missing: its own message, and the line.
        EXPECT_NE(Messages().find(" => The control file ends after line " + std::to_string(k) + ": "), std::string::npos)
            << Messages();
        continue;
      }
      ++ended;
      const std::string head = " => The control file ends after line " + std::to_string(k) + ": the field ";
      EXPECT_EQ(Msg(1).substr(0, head.size()), head) << Messages();
      EXPECT_NE(Msg(1).find("is missing (line " + std::to_string(k + 1) + ")"), std::string::npos) << Messages();
      EXPECT_EQ(Msg(1).find("the field field "), std::string::npos) << Messages();
      EXPECT_EQ(Msg(2).substr(0, 17), " => (the line of:") << Messages();
      EXPECT_NE(Messages().find(fortio::Format("(A,I6,A)", " => Please check your input file at line: ",
                                               static_cast<int>(k + 1), " !")),
                std::string::npos)
          << Messages();
    }
  }
  EXPECT_GT(ended, 500);
}

// The first number of each record made unreadable: the refusal names the line and the
// field, the same field a cut before the line names as missing.
TEST_F(Written_Fixtures, EveryRefusedNumberNamesItsLineAndField) {
  int refused = 0;
  for (const Written_Fixture& w : Fixtures()) {
    for (std::size_t k = 1; k < w.lines.size(); ++k) {
      const std::string& l = w.lines[k];
      const std::size_t a = l.find_first_not_of(' ');
      if (!Data_Line(l) || !(std::isdigit(static_cast<unsigned char>(l[a])) || l[a] == '-')) continue;
      SCOPED_TRACE(w.name + " line " + std::to_string(k + 1) + ": " + l);
      std::string damaged = l;
      damaged.insert(l.find(' ', a) == std::string::npos ? l.size() : l.find(' ', a), "x");
      std::string text = Lines_Before(w, k) + damaged + "\n";
      for (std::size_t j = k + 1; j < w.lines.size(); ++j) text += w.lines[j] + "\n";
      const int code = Read_Text(text);
      if (!(code == 2 || (code >= 3 && code <= 12))) continue;
      ++refused;
      const std::string messages = Messages();
      const std::size_t at = messages.find(" => The field refused: ");
      ASSERT_NE(at, std::string::npos) << messages;
      const std::string field = messages.substr(at + 23, messages.find(" (field ", at) - at - 23);
      EXPECT_NE(messages.find("(field 1 of line " + std::to_string(k + 1) + ": "), std::string::npos) << messages;
      // The same line missing: the same field.
      if (Read_Text(Lines_Before(w, k)) != -1) continue;
      EXPECT_NE(Msg(1).find("the field " + field + " is missing"), std::string::npos) << Msg(1) << "\n" << messages;
    }
  }
  EXPECT_GT(refused, 300);
}

}  // namespace
}  // namespace rivano
