// Fetchor: directives, the directive file and the usage text.
#include "tools/fetchor/fetchor_settings.h"

#include "platform/os/command_line.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "lib/math/system_utilities.h"
#include "lib/text/text_utilities.h"
#include "platform/os/os.h"
#include "platform/units/text_file.h"

namespace fetchor {
namespace {

// Turns directive text into the Retrieval_Settings of a run. A command arrives either as one line
// of text, cut at its dashes by Text_Pieces, or as shell arguments, grouped by Argument_Pieces;
// both ways end in Parse_Pieces, which reads a piece as a directive word and its values.
// Directive_File joins continued lines into one such line of text per call. The settings object is
// carried from command to command: one group of its fields is reset and the other kept, so
// commands have to be parsed in order with the same object. A refused command returns false.
std::string Unquote(std::string s) {
  std::replace(s.begin(), s.end(), '"', ' ');
  return ftext::Trim_Line(ftext::Left_Line(s));
}

// The numbers of a value text (at most 100), stopping at the first word that is not one.
std::vector<float> Numbers(const std::string& text) {
  std::array<float, 100> reals{};
  std::array<int, 100> ints{};
  int count = 0;
  gemlat::GETNUM(text, reals, ints, count);
  // The count is held to the size of the arrays before it is used as an iterator offset.
  count = std::clamp(count, 0, 100);
  std::vector<float> v(reals.begin(), reals.begin() + count);
  // One infinite or NaN value empties the whole list, so callers see it as a directive without
  // numbers and refuse it by their count checks.
  for (float x : v)
    if (!std::isfinite(x)) return {};
  return v;
}

// A word made only of digits, points, minus signs and exponent letters that reads as one
// number.
bool Is_Number_Word(const std::string& word) {
  // The character test comes first, so a directive such as -dex fails on its letters and a name
  // such as 12a never reaches GETNUM. A plus sign is not accepted either: -0.1 and 1e3 are number
  // words, +5 is not.
  if (word.empty()) return false;
  for (char c : ftext::Upper(word))
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'E')) return false;
  return Numbers(word).size() == 1;
}

// The whole part of a directive's number, held inside the range of int: a value such as 1E30
// given for a numor, a code or a detector then fails the range checks that follow.
int Whole(float x) {
  // NaN is the one value unequal to itself; it becomes 0, which the range checks on numors and
  // detectors to exclude refuse.
  if (!(x == x)) return 0;
  // 2147483520 is the largest float below 2^31. Converting a float outside the range of int is
  // undefined in C++, so both ends are caught before the cast, which then cuts toward zero: 2.9
  // gives 2.
  if (x >= 2147483520.0f) return std::numeric_limits<int>::max();
  if (x <= -2147483520.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(x);
}

std::string First_Word(const std::string& text) {
  const std::string t = ftext::Left_Line(text);
  // Without a blank find_first_of gives npos and substr returns the whole text; an empty text
  // gives an empty word.
  return t.substr(0, t.find_first_of(" \t"));
}

// Reads three lines of at least three numbers as the rows of the matrix, then an optional fourth
// line whose first number is the wavelength setting. Parse_Pieces does not use the result, so a
// file that cannot be used does not refuse the command.
bool Read_UB_File(const std::string& name, Retrieval_Settings& s, std::ostream& console) {
  if (!osys::File_Exists(name)) {
    Error_Line(console, "  The UB-matrix file does not exist!, Numor UB-matrix will be used ... ");
    return false;
  }
  std::string whole;
  units::Read_Whole_Text(name, whole);
  std::istringstream in(std::move(whole));
  // The rows are gathered in a local array and copied to s.ub after the third one, so a file that
  // breaks off in its second row does not leave a half-replaced matrix.
  std::array<float, 9> ub{};
  for (int r = 0; r < 3; ++r) {
    std::string line;
    std::vector<float> v;
    if (ftext::Get_Line(in, line)) v = Numbers(line);
    if (v.size() < 3) {
      s.ub_from_file = false;
      Error_Line(console, "  Error reading the UB-matrix!, Numor UB-matrix will be used ... ");
      return false;
    }
    // Row r fills places 3r to 3r+2, the row-by-row order of s.ub; numbers after the third on a
    // line are ignored.
    std::copy(v.begin(), v.begin() + 3, ub.begin() + 3 * r);
  }
  s.ub = ub;
  s.ub_from_file = true;
  std::string line;
  if (ftext::Get_Line(in, line)) {
    const std::vector<float> w = Numbers(line);
    if (!w.empty()) {
      s.wave = w[0];
      s.wave_from_file = true;
    }
  }
  return true;
}

}  // namespace

void Error_Line(std::ostream& console, const std::string& text) {
  console << " => Message Error: " << text << "\n";
  console.flush();
  std::string what = ftext::Trim_Line(text);
  // Leading blanks serve the console layout and are taken off for the system's error line. For a
  // text of blanks find_first_not_of gives npos, and erase then empties the string.
  what.erase(0, what.find_first_not_of(' '));
  osys::Error_Line("fetchor", what);
}

namespace {

// Each "-" outside double quotes of a directive line typed as one text starts a piece.
std::vector<std::string> Text_Pieces(const std::string& command) {
  // Collects the positions of the dashes first, then cuts from one dash to the next. The line -num
  // 100 200 -3 gives the pieces "-num 100 200 " and "-3", while the dash in -dir "/data/a-b/" is
  // inside quotes and does not cut. Text before the first dash is dropped, and a line without a
  // dash gives no pieces, which Parse_Pieces refuses.
  std::vector<std::size_t> dashes;
  bool quoted = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '"') quoted = !quoted;
    else if (command[i] == '-' && !quoted) dashes.push_back(i);
  }
  std::vector<std::string> pieces;
  for (std::size_t p = 0; p < dashes.size(); ++p) {
    const std::size_t end = p + 1 < dashes.size() ? dashes[p + 1] : command.size();
    pieces.push_back(command.substr(dashes[p], end - dashes[p]));
  }
  return pieces;
}

// Declared ahead because the two public parsers below call it before its definition; the reopened
// unnamed namespace is the same one within this source file.
bool Parse_Pieces(const std::vector<std::string>& pieces, Retrieval_Settings& s, std::ostream& console);

}  // namespace

// The command is limited to its first 1024 characters, the assembled text of continued lines
// included.
bool Parse_Directives(const std::string& command_in, Retrieval_Settings& s, std::ostream& console) {
  return Parse_Pieces(Text_Pieces(command_in.substr(0, std::min<std::size_t>(1024, command_in.size()))), s, console);
}

// Rebuilds directive pieces from separate arguments, so that a dash within a value needs no
// quotes. The arguments -zer -0.1 become the one piece "-zer -0.1", but -num 100 200 -3 becomes
// "-num 100 200" and "-3", the same split that Text_Pieces makes and that the -num branch looks
// for.
std::vector<std::string> Argument_Pieces(const std::vector<std::string>& args) {
  // An argument that begins with "-" starts a piece (a directive); the others are its values.
  // A negative number is a value too (-zer -0.1), but after -num, where it stands alone as
  // the negative step that -num reads from the piece after its own. A value holding a blank
  // is quoted, so that it stays one value.
  std::vector<std::string> pieces;
  for (const std::string& a : args) {
    const bool number = Is_Number_Word(a);
    // The word is cut to ten characters and lowered just as Parse_Pieces forms its key, so -NUM is
    // recognised too.
    const bool after_num = !pieces.empty() && ftext::Lower(First_Word(pieces.back()).substr(0, 10)) == "-num";
    if (!a.empty() && a[0] == '-' && (!number || pieces.empty() || after_num)) {
      pieces.push_back(a);
      continue;
    }
    // Values ahead of the first directive belong to nothing and are dropped.
    if (pieces.empty()) continue;
    const bool blank = a.find_first_of(" \t") != std::string::npos;
    pieces.back() += " " + (blank ? "\"" + a + "\"" : a);
  }
  return pieces;
}

bool Parse_Directive_Arguments(const std::vector<std::string>& args, Retrieval_Settings& s, std::ostream& console) {
  return Parse_Pieces(Argument_Pieces(args), s, console);
}

namespace {

// Handles the pieces in order, so a later directive overwrites the fields of an earlier one, and
// checks the mandatory fields at the end. It writes straight into s: after a refusal s holds the
// reset fields plus whatever was set before the failing piece, and changes to the kept fields pass
// on to the next command.
bool Parse_Pieces(const std::vector<std::string>& pieces, Retrieval_Settings& s, std::ostream& console) {
  // Fields that start afresh with every command.
  const Retrieval_Settings kept = s;
  s = Retrieval_Settings{};
  s.numors_per_file = kept.numors_per_file;
  s.zero_shift = kept.zero_shift;
  s.min_angle = kept.min_angle;
  s.max_angle = kept.max_angle;
  s.min_given = kept.min_given;
  s.max_given = kept.max_given;
  s.angular_positions = kept.angular_positions;
  s.permute_alphas = kept.permute_alphas;
  s.signed_normalisation = kept.signed_normalisation;
  s.excluded_detectors = kept.excluded_detectors;
  s.excluded_cells = kept.excluded_cells;
  s.vertical_percentage = kept.vertical_percentage;
  s.ub_from_file = kept.ub_from_file;
  s.ub = kept.ub;
  s.wave_from_file = kept.wave_from_file;
  s.wave = kept.wave;

  if (pieces.empty()) {
    Error_Line(console, "Not valid arguments on the command line");
    return false;
  }
  if (pieces.size() > 50) {
    Error_Line(console, "More than 50 directives in one command!");
    return false;
  }
  const char sep = '/';
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const std::string& piece = pieces[p];
    // The -num branch has already looked ahead to this piece, so it is passed over here; otherwise
    // "-3" would end in the last branch as an unknown directive.
    if (Is_Number_Word(First_Word(piece))) continue;   // a negative number of the directive before
    std::string value = piece;
    std::string word;
    gemlat::Cut_First_Word(value, nullptr, &word);
    // The key is compared whole and without regard to case: -INS matches, -instr is refused. There
    // is no branch for -fil, so that word has to be dealt with before the pieces get here.
    const std::string key = ftext::Lower(word.substr(0, std::min<std::size_t>(10, word.size())));
    value = ftext::Left_Line(value);
    const std::vector<float> v = Numbers(value);
    // An empty message refuses the command without writing a line to the console.
    auto fail = [&](const std::string& message) {
      if (!message.empty()) Error_Line(console, message);
      return false;
    };
    if (key == "-ins") {
      if (ftext::Trim_Line(value).empty()) return fail("The instrument name is empty!");
      // A name longer than four characters is cut, so the instrument tests below work on the cut
      // text.
      s.instrument = ftext::Trim_Line(value.substr(0, std::min<std::size_t>(4, value.size())));
      const std::string u = ftext::Upper(ftext::Trim_Line(s.instrument));
      s.powder_instrument = !(u == "R12" || u == "R41" || u == "R49");
    } else if (key == "-num") {
      const int n = static_cast<int>(v.size());
      if (n == 0) return fail("");
      // More than ten numbers make the directive ignored rather than refused; if no other -num
      // sets a block, the check after the loop stops the command.
      if (n > 10) continue;
      // An odd count cannot be split into pairs. Three is the exception: it means first, last and
      // step.
      if (n == 5 || n == 7 || n == 9) return fail("The number of blocks for Numors are wrong!");
      // Orders the two ends, so -num 200 100 gives the block 100 to 200 and block_first never
      // exceeds block_last.
      auto block = [&](int b, float x, float y) {
        s.block_first[b] = Whole(std::min(x, y));
        s.block_last[b] = Whole(std::max(x, y));
      };
      if (n == 1) {
        s.n_blocks = 1;
        block(0, v[0], v[0]);
      } else if (n == 2 || n == 3) {
        s.n_blocks = 1;
        block(0, v[0], v[1]);
        if (n == 3) s.step = Whole(v[2]);
        // A negative step arrives as the next piece because of its dash. For -num 100 200 -3, v
        // holds two numbers, the next piece is "-3", and skip_modulus becomes 3 while step stays
        // 1.
        if (n == 2 && p + 1 < pieces.size()) {
          const std::string w = First_Word(pieces[p + 1]);
          const std::vector<float> k = Numbers(w);
          if (Is_Number_Word(w) && k.size() == 1 && k[0] < 0) {
            s.skip_multiples = true;
            s.skip_modulus = Whole(std::fabs(k[0]));
          }
        }
      } else {
        // Counts of 4, 6, 8 and 10 give 2 to 5 blocks, which fits the five places of block_first
        // and block_last.
        s.n_blocks = n / 2;
        for (int b = 0; b < s.n_blocks; ++b) block(b, v[2 * b], v[2 * b + 1]);
      }
      for (int b = 0; b < s.n_blocks; ++b)
        if (s.block_first[b] < 1 || s.block_last[b] < 1) return fail("Numors numbers are not valid!");
      // A numor is named by six digits.
      for (int b = 0; b < s.n_blocks; ++b)
        if (s.block_last[b] > 999999) return fail("Numors above 999999 cannot be named by six digits!");
      if (s.step < 1) return fail("The step between numors must be 1 or more!");
    } else if (key == "-dir") {
      std::string folder = Unquote(value);
      // The separator is added here because data_folder is kept ending with one; an empty folder
      // is left empty, so that it does not turn into the root.
      if (!folder.empty() && folder.back() != sep && folder.back() != '\\') folder += sep;
      if (!gemlat::Check_Directory_Exists(folder)) return fail("  The Directory " + folder + "  doesn't exist!");
      s.data_folder = folder;
    } else if (key == "-mat") {
      const std::string name = ftext::Trim_Line(Unquote(value)).empty() ? "ubfrom.raf" : Unquote(value);
      Read_UB_File(name, s, console);
    } else if (key == "-ver") {
    } else if (key == "-inf") {
      s.information_only = true;
    } else if (key == "-add") {
      // Without a value, numors_per_file keeps what an earlier command gave, while dT is back at 0
      // from the reset.
      s.add = true;
      if (!ftext::Trim_Line(value).empty()) {
        // The first letter of the value decides, in either case: "t 0.5" gives dT 0.5 and "N 4"
        // gives groups of 4. The word is then cut off so that Numbers starts at the number. Values
        // too small are raised to 0.01 and 1 instead of being refused.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
        std::string rest = value;
        gemlat::Cut_First_Word(rest);
        const std::vector<float> r = Numbers(rest);
        if (c == 'T') {
          if (r.size() != 1) return fail("The correct format for 'add' is: -add T dT ");
          s.dT = std::max(r[0], 0.01f);
        } else if (c == 'N') {
          if (r.size() != 1) return fail("The correct format for 'add' is: -add N n ");
          s.numors_per_file = std::max(Whole(r[0]), 1);
        } else {
          return fail("The correct format for 'add' is: -add T dT  or -add N n");
        }
      }
    } else if (key == "-cal") {
      const std::string file = Unquote(value);
      if (file.empty() || !osys::File_Exists(file)) return fail("  The calibration file is not found in " + file);
      s.calibration_file = file;
    } else if (key == "-zer") {
      if (v.size() != 1) return fail("");
      s.zero_shift = v[0];
    } else if (key == "-ang") {
      s.angular_positions = true;
    } else if (key == "-prm") {
      s.permute_alphas = true;
    } else if (key == "-fmt") {
      if (v.size() != 1) return fail("Code not valid for Output Format!");
      s.format_given = true;
      s.format = Whole(v[0]);
    } else if (key == "-yc") {
      if (v.size() != 2) return fail("");
      s.year = Whole(v[0]);
      s.cycle = Whole(v[1]);
      // A year before 1973 or a cycle outside 1 to 6 leaves the flag false but does not refuse the
      // command.
      s.year_cycle_given = s.year >= 1973 && s.cycle >= 1 && s.cycle <= 6;
    } else if (key == "-dex" || key == "-cex") {
      const bool det = key == "-dex";
      if (v.size() < (det ? 2u : 1u)) return fail("");
      const int limit = det ? Max_Excluded_Detectors : Max_Excluded_Cells;
      // Numbers count from 1 and the arrays from 0, so detector 5 sets place 4. Flags are set here
      // and never cleared, so exclusions add up over the commands; those ahead of a number out of
      // range stay set even though the command is refused.
      for (float x : v) {
        const int k = Whole(x);
        if (k < 1 || k > limit)
          return fail(std::string(det ? "Detectors" : "Cells") + " to be excluded are numbered 1 to " +
                      std::to_string(limit) + "!");
        (det ? s.excluded_detectors[k - 1] : s.excluded_cells[k - 1]) = true;
      }
    } else if (key == "-cod") {
      if (ftext::Trim_Line(value).empty()) return fail("The Codefile is empty!");
      // The cut to 40 characters comes before the quotes are removed, so an opening quote takes up
      // one of the 40.
      s.code = Unquote(ftext::Trim_Line(value).substr(0, 40));
    } else if (key == "-nor" || key == "-tor") {
      if (v.size() != 1)
        return fail(key == "-nor" ? "A value for Monitor normalization should be given!"
                                  : "A value for Time normalization should be given!");
      s.normalisation = v[0];
      // The sign carries the kind of normalisation: -nor 60 stores 60 and -tor 60 stores -60. This
      // field survives to the next command, whereas normalisation goes back to -1.
      s.signed_normalisation = key == "-nor" ? v[0] : -v[0];
    } else if (key == "-xmin" || key == "-xmax") {
      const bool mn = key == "-xmin";
      if (v.size() != 1)
        return fail(mn ? "A value for minimum two-theta should be given!"
                       : "A value for maximum two-theta should be given!");
      // For a very large value snprintf cuts the printed text to fit the buffer; the stored angle
      // is not affected.
      char buf[16];
      std::snprintf(buf, sizeof buf, "%8.3f", v[0]);
      console << (mn ? " => Minimum Twotheta output: " : " => Maximum Twotheta output: ") << buf << " degrees\n";
      (mn ? s.min_angle : s.max_angle) = v[0];
      (mn ? s.min_given : s.max_given) = true;
    } else if (key == "-per") {
      if (v.size() != 1)
        return fail("The instruction -per needs a value for percentage of contributing vertical cells for R8B!");
      s.vertical_percentage = v[0];
    } else if (key == "-lab") {
      if (value.empty() || (value[0] != 'T' && value[0] != 't'))
        return fail("At the moment the only option is -label T");
      s.temperature_label = true;
    } else if (key == "-det") {
      if (v.size() != 1) return fail("Need the number of detector!");
      s.detector = Whole(v[0]);
    } else {
      return fail(" Command line: " + ftext::Trim_Line(piece));
    }
  }
  // The mandatory fields are tested after the loop, so the directives may come in any order. The
  // folder is required even when -yc is given.
  if (ftext::Trim_Line(s.instrument).empty()) {
    Error_Line(console, "Instrument name was not provided!");
    return false;
  }
  if (s.n_blocks == 0) {
    Error_Line(console, "No numors were written!");
    return false;
  }
  if (ftext::Trim_Line(s.data_folder).empty()) {
    Error_Line(console, "The folder of the numors (-dir) has to be given!");
    return false;
  }
  // With -ins R7B and no -cod the code becomes R7B.
  if (ftext::Trim_Line(s.code).empty()) s.code = ftext::Trim_Line(s.instrument);
  return true;
}

}  // namespace

// Takes lines until one without an ampersand completes the command. The lines "-ins R52 &" and
// "-num 5" give "-ins R52 -num 5", and processed_ rises by one for the two. The position moves on
// with each line taken, so a line is never returned twice.
bool Directive_File::Next(std::string& command) {
  command.clear();
  while (pos_ < lines_.size()) {
    std::string line = ftext::Left_Line(lines_[pos_++]);
    if (line.size() > 1024) line.resize(1024);
    // Files with CR LF line ends leave a carriage return, which would otherwise stick to the last
    // value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A comment line ends the commands even in the middle of a continued one; what was assembled
    // so far is discarded.
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) {
      command.clear();
      return false;
    }
    const auto amp = line.find('&');
    // Text after the ampersand is ignored, and the parts are joined by one blank so that words of
    // two lines do not run together.
    const std::string part = amp == std::string::npos ? line : line.substr(0, amp);
    if (!ftext::Trim_Line(part).empty()) command = ftext::Left_Line(ftext::Trim_Line(command) + " " + ftext::Trim_Line(part));
    if (amp != std::string::npos && !ftext::Trim_Line(line).empty()) continue;
    ++processed_;
    if (ftext::Trim_Line(command).empty()) return false;   // an empty line with nothing assembled
    ++commands_;
    return true;
  }
  // Reached when the lines run out, also while a continued command still waits for its last line;
  // that part is discarded.
  ended_at_eof_ = true;
  command.clear();
  return false;
}

// A new directive needs its branch in Parse_Pieces, its lines here and its word in the option list
// of the main program.
void Write_Usage(std::ostream& console) {
  static const char* const lines[] = {
      "  ",
      "  FETCHOR PROGRAM",
      "  ================",
      "  The program FETCHOR can be used for retrieving information on the KES DataBase or for",
      "  creating corrected files from powder diffraction instruments (R7A, R7B, R8B,...)",
      "  ",
      "  The invocation of the program without arguments produces this information.",
      "  The minimal information for running the program is to provide as arguments the name of",
      "  the instrument and the numors.",
      "  ",
      "  List of possible arguments",
      "  If '-fil myfile' is provided as argument, the arguments containing the instructions",
      "  are written in myfile. In such a case the list of arguments can be extended over",
      "  several lines if each line ends with an ampersand '&', which is considered as a",
      "  continuation character. The arguments then finish with the first line without &.",
      "  ",
      "  Mandatory arguments",
      "  ",
      "  -ins   instrument_name     : Instrument name (R7B, R7A,...)",
      "  -num   num1  [num2 [step]] : Numors from num1 to num2 every step numors. ",
      "                               If step < 0 the multiples of |nstep| are skipped",
      "         n1 n2 ... [n9 n10]  : Up to 5 blocks of range in Numors (2 blocks is the minimum)",
      "  ",
      "  -dir   pathdir             : The program search the data in directory 'pathdir' ",
      "  ",
      "  (Optionals):",
      "  -add                       : Adds all Numors",
      "  -add   [N n ]              : Adds blocks of n Numors between num1 and num2",
      "  -add   [T dT]              : Adds Numors with temperatures within a range of +/- dT ",
      "  -cal   filename            : File name of calibration data for the instrument (including path)",
      "  -zer   zero_shift          : Zero-shift to be applied before writing the data",
      "  -xmin  value               : Minimum 2theta angle for output",
      "  -xmax  value               : Maximum 2theta angle for output",
      "  -ang                       : Angular positions of calibration file are used for a banana detector",
      "  -prm                       : Permutation of alphas according to angular positions is used for a banana detector",
      "  -cod   Codefiles           : Prepends the content of 'codefiles' to the name of the files ",
      "                             : If not given, the instrument name is used for naming the files",
      "  -det   n                   : Create a file with the scan measured by detector n",
      "  -fil   file_instructions   : File containing the directives for run fetchor program",
      "  -fmt   0|1|2               : 0 Convert the Numors to INSTR=0 ",
      "                             : 1 Convert the Numors to XYSigma Format (this is the default value)",
      "                             : 2 Convert the Numors to INSTR=5 Format (appropriate for R7B/R52)",
      "  -inf                       : The program reads only the headers and produces a file called ",
      "                             : 'info_data_inst.inf', listing relevant info on the given numors",
      "  -lab   T                   : Appends the Temperature(in 0.01K) to the name of the files ",
      "  -nor   value               : Normalization value for Monitor normalization",
      "  -tor   value               : Normalization value for Time normalization",
      "  -dex   n_1  n_2 ...nexcl   : Identification numbers of detectors to be excluded ",
      "  -cex   n_1  n_2 ...nexcel  : Identification numbers of cells to be excluded (banana detector)",
      "  -per   value               : Percentage of vertical cells to add for integration (R8B)",
      "                             : (if not given, Value=100, then all the 128 cells contribute)",
      "                             : Example: -per 31.25 means 128*0.3125=40 central cells contribute",
      "  -yc    year cycle          : Year (4 digits) and cycle(1-4) integer numbers (needs KES DataBase)",
      "  -mat  file_name            : The UB matrix (SXtals) is read from file file_name instead of using",
      "                             : that of the NUMOR. If file_name is not given, 'ubfrom.raf' is assumed",
      "  ",
      "  ",
      "  Examples of use of this program:",
      "  ",
      "  fetchor  -ins r7b -dir /data/r7b/ -num 12341 12387 -cod ymn2 -add -fmt 0",
      "  ",
      "  fetchor  -ins r8b -dir /share/data/r8b/ -num 85544 85553 -cod test -add -fmt 1",
      "  ",
      "  fetchor  -fil run_r52",
      "  ",
      "  The content of the file 'run_r52' in the last example is formed by the four lines below:",
      " -ins R52 -dir \"/data/r52/\" -num 897965  897972 -add &",
      " -fmt 1 -cod \"Feoxal\" -tor 60.0 -zer 2.53 &",
      " -cal \"/data/r52/calib_r52.cal\" &",
      " -cex 867 868 869 870 871 872 2543 2544 2545 2546 2547 2548 2549 2550 2551 2552",
      "  "};
  for (const char* l : lines) console << l << "\n";
}

}  // namespace fetchor
