// The forms of a list-directed line, the same values whatever form the line takes: for every
// reader whose lines are read list-directed, in free format or "separated by blanks or
// commas", each form such a read takes (commas between the values, a repeat count, nulls and
// a slash where the variables already hold the file's values, a text after the values) is
// written into one line of a copy of a valid file, and the reader, run as a user runs it,
// must read it to the same outputs as the file with blanks between its values, exit status
// and all, and say nothing the blank-separated file does not make it say. Where the reader
// passes over the rest of the line, a number more on it must be told, naming the file and
// the line (a decimal comma, "1,5" for 1.5, makes one value two).
//
// A second table holds the readings that fall back to a value the line does not give (a
// default, or the value kept from before): each is made to fall back, and the run must say
// so on the screen and in the listing, naming the file and the line, and go on.
//
// A third table holds the ends of a text file every reader takes alike: a copy of a valid file
// with the UTF-8 byte-order mark before its first line, and one that a block of NUL bytes
// ends, read to the same outputs as the file, the block told once, naming the file and the
// line where it begins.
//
// Every reader of such lines is in the one table, the refinement program's and the tools'
// alike. A reader joins Readers() with one line: its files, the line and the words of it that
// are the values read, what its format allows (the list syntax of the run time or only
// blanks and commas, nulls, a slash, a text or a number more after the values, and forms
// written out that the others do not make), the command that reads it (or a call of a reader
// that no program runs alone, reader_calls.h) and the outputs compared. A fallback joins
// Fallbacks() the same way, with the line written to make it fall back and the words that the
// run must say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "tests/reader_calls.h"
#include "tests/reader_runs.h"
#include "tests/run_program.h"

namespace fs = std::filesystem;
using program_test::Slurp;
using reader_runs::Comparable;
using reader_runs::Reader_Files;
using reader_runs::Reader_Run;
using reader_runs::Split_Lines;

namespace {

// ------------------------------------------------------------------ the readers
struct Line_At {
  // Counted from 1. 0 leaves the choice to starts, and in the fallback and refusal tables a place
  // with neither line nor starts stands for the whole file, so an entry there that forgets both
  // replaces the whole text, not one line.
  int line = 0;             // its number, or
  // The rows spell enough of the line to tell it from its neighbours, blanks between words
  // included: "MAGDOM  u,v,w" with its two blanks, or "FIX flux_" where "FIX" alone could meet
  // another line first.
  std::string starts = {};  // the first line that begins with this after its blanks,
  // With starts "N_Clat" and after 1 the line meant is the one right below the N_Clat line, which
  // is how a row reaches values that carry no keyword of their own.
  int after = 0;            // then this many lines further on
};

// A form of a line: its name, the line as the form writes it, whether the run must tell the
// line (a number more after the values), and the value it leaves without one to keep (a null,
// a slash before it, or the line ending before it), which the run must name with the line:
// taking the program's default (by_default: the run goes on as before, and the listing says
// it too) or refusing the line.
struct Form {
  // Entries and the helper in Forms() fill this type by position, so the order of the fields is
  // part of its use: a third element true in an also entry sets told, and a fourth would set
  // no_value.
  std::string name;
  std::string line;
  // A told form must still leave the compared outputs as they are; what changes is the check of
  // the messages, from "no warning beyond those of the base run" to "the line is named on the
  // screen, and in the listing when the row has one".
  bool told = false;
  // Counted from 1 among the values read, not among the words of the line; 0 says that no value is
  // lacking. Above 0 the outputs are not compared, since the run may then work with another number
  // than the file gives.
  int no_value = 0;
  // Looked at when no_value is above 0. True asks for the exit status of the base run and a note
  // in the listing; false leaves both endings open, a refusal or a run that goes on, provided that
  // the line and the value are named.
  bool by_default = false;
  // The outputs are not compared for such a form: the run works with an earlier line's number,
  // which can differ from this line's. The exit status and the warnings must still be those of the
  // base run.
  bool kept = false;   // the value the variable kept is the file's, of an earlier line: nothing is said
};

// One row of the table: where a line is found, which of its words are values, and what its read
// allows. Forms() turns the flags into lines to write, and the parameterized test below runs each
// of them against the blank-separated line. A flag set too generously asks the reader for
// something it does not do and fails the test; one left out drops the form without a word.
struct Reader {
  std::string name;
  Reader_Files files;
  Line_At at;
  // Words are parted by blanks and tabs alone, so commas do not start a new word. In "NPATT      2
  // 1 0" the flags start at word 3, after the keyword and the count; in "W_PAT   3.000 1.000" the
  // weights start at word 2.
  int first = 1;                   // the first word of the line that is a value read (after a keyword)
  // Needed where words follow the values: the NPATT line has values = 2 so that "<- Flags for
  // patterns" is not taken for more flags. With 0, a line of 6 words whose first is 2 has 6 - 2 +
  // 1 = 5 values.
  int values = 0;                  // how many words from first on are values read (0: the rest of the line)
  // The line is read list-directed as the Fortran run time reads it (repeat counts, and nulls
  // and a slash where the fields below allow them); false: its values are parted by blanks or
  // commas, and its format says no more of them.
  bool list = true;
  // A field of fixed columns whose blanks are nothing (first column and width, 1-based): its
  // forms are its number with blanks inside it, and the line takes no other.
  int column = 0, width = 0;
  // In ascending order, since Forms() takes the last element as the highest value and walks back
  // from it to find the run of neighbours. A null for one of these must change nothing in the
  // outputs.
  std::vector<int> nullable = {};  // values (1-based) whose variables hold the file's value before the read
  // A null here reads without a complaint but can change the result, so it is checked for silence
  // and exit status and not for equal outputs. A value listed in nullable as well is treated as
  // nullable.
  std::vector<int> kept = {};      // values whose variables hold another value of the file (an earlier line's)
  // Values whose variables hold the program's default before the read: a null, a slash before
  // them or a line that ends first takes it, and the run says so. Every other value has no
  // value to keep: the run refuses such a line, naming the value.
  std::vector<int> defaults = {};
  // What the run calls each value in its words (default "value K", K counted from the first
  // value read).
  std::vector<std::string> names = {};
  // No form one value short is made for such a row: the read would fetch the missing value from
  // the following line, and nothing would be lacking for the run to tell.
  bool spans = false;              // the read goes on over the end of the line: a short line takes the next one's values
  // Has an effect when the last value of the line is nullable: with nullable {5, 6} of six values
  // the form is the first four values and a slash. The slash before the last value alone is tried
  // for each list-directed row, whatever this flag says.
  bool slash = false;              // a slash may end the line's values from the first of the last nullable run on
  // Adds one form, with "   ! a note" written right after the last value and in front of whatever
  // words the line already has there.
  bool text_after = false;         // a text after the values is passed over
  // Adds one form, with a 7 written after the last value. It must be told because a decimal comma
  // makes the same picture: "1,5" for one value leaves a 5 over.
  bool number_after = false;       // a number after the values is passed over, and told
  // File names within the run folder. Left empty, as for the LAYER_C line, the forms are judged by
  // the exit status and the warnings alone.
  std::vector<std::string> compare = {};   // outputs that every form must leave as they are
  // A file name within the run folder. It is searched for the file and line in the forms that must
  // be told and in those that take a default; for a refused line it is not looked at.
  std::string listing = {};        // where a note must stand besides the screen (the run's listing)
  // When it is given, the base run too is made with this line in the file, so that base and forms
  // differ by their separators and not by their values. It may also shorten a line whose own text
  // would get in the way.
  std::string line = {};           // the line, blank-separated, in place of the file's (values the defaults do not give)
  // These are whole lines, keyword included, written as they stand; a "\n" in one makes two lines
  // of it. Their values must equal those of the blank-separated line, as their outputs are
  // compared with the base run: "CELL 3*4.17 3*90" stands for 4.17 three times and 90 three times.
  std::vector<Form> also = {};     // forms its format takes that those above do not make, written out
};

// The table is built at the first call and kept, so the references handed out stay valid to the
// end of the program and an index means the same row in each test. The helpers above the table are
// made again at each call and serve the first one alone.
const std::vector<Reader>& Readers() {
  const std::string pat = "tests/data/number_rule/patterns";
  const auto rivanoc = [](std::vector<std::string> folders, std::string file, std::string code) {
    // The folders give the files of the run, the example's first and then those that add to it or
    // that the test needs besides; file is the one whose line is rewritten, which need not be the
    // control file named by code.
    return Reader_Files{std::move(folders), std::move(file), {"rivanoc", code}};
  };
  const auto tool = [](std::string folder, std::string file, std::vector<std::string> command) {
    // A tool's files sit in a single folder, and the whole command line is given by the row, as
    // its arguments differ from tool to tool.
    return Reader_Files{{std::move(folder)}, std::move(file), std::move(command)};
  };
  const auto call = [](std::string folder, std::string file, reader_calls::Call c) {
    // The command stays empty and the call takes its place. Such rows compare "read.txt" in most
    // cases, the text in which the call leaves what was read.
    return Reader_Files{{std::move(folder)}, std::move(file), {}, std::move(c)};
  };
  // A control file of the reader's tests, with the empty data files it names.
  const auto pcr = [](std::string file) {
    return Reader_Files{{"refine/pcr/tests/data/round_trip", "tests/data/list_forms/pcr_files"}, file, {},
                        reader_calls::Control_File_Reader(file, "a")};
  };
  // The same, with the values the reading makes of the lines it keeps as they stand.
  const auto pcr_values = [](std::string file) {
    return Reader_Files{{"refine/pcr/tests/data/round_trip", "tests/data/list_forms/pcr_files"}, file, {},
                        reader_calls::Control_File_Values_Reader(file, "a")};
  };
  // Shared by three rows that rewrite different lines of the same file. The refusals further down
  // read the same example through the program instead of through this call.
  const Reader_Files magnetic{{"examples/magnetic"}, "magnetic.pcr", {}, reader_calls::Control_File_Reader("magnetic.pcr", "magnetic")};
  // Rows use designated initializers, which C++ accepts in the order of the fields of Reader only:
  // .defaults after .nullable and .kept, .listing after .compare. Fields left out keep the
  // defaults of the type, so a row without .list is read list-directed and a row without .column
  // is no fixed-column row.
  static const std::vector<Reader> r = {
      // The refinement program's readers.
      {.name = "W_PAT line", .files = rivanoc({"examples/joint"}, "joint.pcr", "joint"), .at = {.starts = "W_PAT"},
       .first = 2, .defaults = {1, 2}, .number_after = true,
       .compare = {"joint.sum", "joint_1.prf", "joint_2.prf"}, .listing = "joint.out", .line = "W_PAT   3.000 1.000"},
      {.name = "NPATT line", .files = rivanoc({"examples/joint"}, "joint.pcr", "joint"), .at = {.starts = "NPATT"},
       .first = 3, .values = 2, .defaults = {1, 2}, .text_after = true, .number_after = true,
       .compare = {"joint.sum", "joint_1.prf"}, .listing = "joint.out",
       .line = "NPATT      2       1 0 <- Flags for patterns (1:refined, 0: excluded)"},
      {.name = "resolution file, U V W X Y Z",
       .files = rivanoc({"examples/rutile", "tests/data/number_rule/irf"}, "rutile.irf", "rutile"),
       .at = {.starts = "0.0120"}, .values = 6, .nullable = {5, 6}, .kept = {1, 2, 3, 4}, .slash = true, .text_after = true,
       .number_after = true,
       .compare = {"rutile.prf", "rutile.sum"}, .listing = "rutile.out"},
      {.name = "resolution file, WAVE",
       .files = rivanoc({"examples/rutile", "tests/data/number_rule/irf"}, "rutile.irf", "rutile"), .at = {.starts = "WAVE"},
       .first = 2, .values = 3, .kept = {1, 2, 3}, .text_after = true, .number_after = true,
       .compare = {"rutile.prf", "rutile.sum"}, .listing = "rutile.out"},
      {.name = "free format (Ins 0), range", .files = rivanoc({"examples/rutile"}, "rutile.dat", "rutile"), .at = {.line = 1},
       .values = 3, .text_after = true, .compare = {"rutile.prf", "rutile.sum"}},
      {.name = "free format (Ins 0), intensities", .files = rivanoc({"examples/rutile"}, "rutile.dat", "rutile"),
       .at = {.line = 10}, .spans = true, .compare = {"rutile.prf", "rutile.sum"}},
      {.name = "background file (.bac), values",
       .files = rivanoc({"examples/rutile", "tests/data/number_rule/bac"}, "rutile.bac", "rutile"), .at = {.line = 50},
       .spans = true, .compare = {"rutile.prf", "rutile.sum"}},
      {.name = "WGHT line", .files = rivanoc({"examples/rutile", "tests/data/list_forms/wght"}, "rutile.pcr", "rutile"),
       .at = {.starts = "WGHT"}, .first = 2, .values = 6, .defaults = {1, 2, 3, 4, 5, 6}, .number_after = true,
       .compare = {"rutile.prf", "rutile.sum"}, .listing = "rutile.out",
       .line = "WGHT    0.1000   0.0000   0.0000   0.0000   0.0000   0.3333  refine"},
      {.name = "UXD header value (Ins 9)", .files = rivanoc({pat}, "ins9.uxd", "ins9"), .at = {.starts = "_STEPSIZE"},
       .first = 2, .values = 1, .text_after = true, .number_after = true, .compare = {"ins9.prf"}, .listing = "ins9.out",
       .line = "_STEPSIZE= 0.02"},
      {.name = "range line (Ins 4)", .files = rivanoc({pat}, "ins4.dat", "ins4"), .at = {.line = 3}, .values = 3,
       .spans = true, .text_after = true, .number_after = true, .compare = {"ins4.prf"}, .listing = "ins4.out"},
      // The control file's lines as its reader reads them (the model written again).
      {.name = "control file, the Chi2 of the previous run", .files = pcr("cw_single.pcr"), .at = {.line = 2}, .first = 8,
       .values = 1, .defaults = {1}, .compare = {"read.txt"}},
      {.name = "control file, the line of the pattern to plot", .files = pcr("cw_single.pcr"),
       .at = {.line = 57}, .values = 3, .compare = {"read.txt"}},
      // A command line is written back as it stands: its forms must read as it does, and say nothing.
      {.name = "control file, LAYER_C of the commands", .files = pcr("atom_layouts.pcr"), .at = {.starts = "LAYER_C"},
       .first = 2, .values = 1},
      {.name = "control file, BASR basis vectors", .files = pcr("annealing_irreps.pcr"), .at = {.starts = "BASR"}, .first = 2,
       .values = 9},
      {.name = "control file, magnetic-domain populations", .files = magnetic, .at = {.starts = "MAGDOM  u,v,w"}, .first = 4,
       .values = 2, .compare = {"read.txt"}},
      {.name = "control file, the N_Clat line of a magnetic group", .files = magnetic, .at = {.starts = "N_Clat", .after = 1},
       .values = 4},
      {.name = "Laue raw intensities", .files = rivanoc({"refine/sxtal/tests/data"}, "laue_set1.int", "sx_laue"),
       .at = {.line = 3}, .text_after = true, .number_after = true, .compare = {"sx_laue.sum"}, .listing = "sx_laue.out"},
      // The tools' readers.
      {.name = ".sat (kovane), CELL", .files = tool("tools/kovane/examples", "half.sat", {"kovane", "half"}),
       .at = {.starts = "CELL"}, .first = 2, .values = 6, .compare = {"half.kup"},
       .also = {{"repeat counts", "CELL 3*5 3*90"}}},
      {.name = ".sat (kovane), CWTOL", .files = tool("tools/kovane/examples", "half.sat", {"kovane", "half"}),
       .at = {.starts = "CWTOL"}, .first = 2, .values = 2, .compare = {"half.kup"},
       .also = {{"a slash ending the values", "CWTOL 1.5406 0.1 / tolerance in degrees"}}},
      {.name = "molecule file (corvex), CELL", .files = tool("tools/corvex/examples", "water.gmx", {"corvex", "water"}),
       .at = {.starts = "CELL"}, .first = 2, .values = 6, .compare = {"water.tpcr"}},
      {.name = "molecule file (corvex), xyz_frame", .files = tool("tools/corvex/examples", "water.gmx", {"corvex", "water"}),
       .at = {.starts = "xyz_frame"}, .first = 2, .values = 9, .compare = {"water.tpcr"},
       .also = {{"a repeat count of 3", "xyz_frame 0.3 0.25 0.25  0.25 0.35 0.25  3*0.25"}}},
      {.name = ".gmx (valorac), DMAX", .files = tool("tools/valorac/examples", "rutile.gmx", {"valorac", "rutile"}),
       .at = {.starts = "DMAX"}, .first = 2, .values = 2, .compare = {"rutile_sum.bvs"}},
      {.name = ".red (sifterc), CELL", .files = tool("tools/sifterc/examples", "nio.red", {"sifterc", "nio"}),
       .at = {.starts = "CELL"}, .first = 2, .values = 6, .compare = {"nio.int"},
       .also = {{"repeat counts", "CELL 3*4.17 3*90"}}},
      {.name = ".red (sifterc), SCALE", .files = tool("tools/sifterc/examples", "nio.red", {"sifterc", "nio"}),
       .at = {.starts = "SCALE"}, .first = 2, .values = 1, .defaults = {1}, .compare = {"nio.int"}, .listing = "nio.out"},
      {.name = ".hkl, HKL_T 1 (sifterc)", .files = tool("tools/sifterc/examples", "nio.hkl", {"sifterc", "nio"}),
       .at = {.line = 2}, .nullable = {1}, .kept = {2, 3, 4, 5}, .spans = true, .number_after = true, .compare = {"nio.int"},
       .listing = "nio.out",
       .also = {{"a reflection over two lines", "0 0 -4\n3319.727 101.143"},
                {"a slash ending the line's values", "0 0 -4 3319.727 101.143 / measured twice"},
                {"a repeat count that runs past the values", "0 0 -4 3319.727 2*101.143", true},
                {"nulls after the values", "0 0 -4 3319.727 101.143 2*"},
                {"a number after nulls after the values", "0 0 -4 3319.727 101.143 ,, 7", true}}},
      {.name = ".hkl, HKL_T 1 (sifterc), the first reflection",
       .files = tool("tools/sifterc/examples", "nio.hkl", {"sifterc", "nio"}), .at = {.line = 1}, .spans = true,
       .compare = {"nio.int"}},
      {.name = "symbol file (modana), KVEC", .files = tool("examples/modana", "pnma_kx.smb", {"modana", "pnma_kx"}),
       .at = {.starts = "KVEC"}, .first = 2, .values = 3, .text_after = true, .number_after = true,
       .compare = {"pnma_kx.rv"}, .listing = "pnma_kx.mdo"},
      {.name = "keyword file (Pairan), PDF_RANGE", .files = tool("tests/data/number_rule/pairan", "ni.gmx", {"Pairan", "ni"}),
       .at = {.starts = "PDF_RANGE"}, .first = 2, .values = 3, .compare = {"ni.prf"}},
      {.name = "G(r) columns (Pairan)", .files = tool("tests/data/number_rule/pairan", "ni_obs.dat", {"Pairan", "ni"}),
       .at = {.line = 500}, .compare = {"ni.prf"}, .also = {{"a repeat count on the last value", "   6.48000 8.031376 1*0.05000"}}},
      {.name = ".sat (kovane), a position of the list", .files = tool("tools/kovane/examples", "half.sat", {"kovane", "half"}),
       .at = {.starts = "19.837"}, .values = 1, .names = {"position"}, .compare = {"half.kup"}},
      {.name = "keyword file (Pairan), the tol of the set-up block",
       .files = tool("tests/data/number_rule/pairan", "ni.gmx", {"Pairan", "ni"}), .at = {.starts = "tol"}, .first = 2,
       .values = 1, .compare = {"ni.prf"}},
      {.name = "job file (Sablon), UVWX", .files = call("tools/sablon/examples", "srtio3.gmx", reader_calls::Sablon_Job_Reader("srtio3.gmx")),
       .at = {.starts = "UVWX"}, .first = 2, .values = 4, .defaults = {1, 2, 3, 4}, .compare = {"read.txt"}},
      {.name = "job file (Sablon), Pattern",
       .files = call("tools/sablon/examples", "srtio3.gmx", reader_calls::Sablon_Job_Reader("srtio3.gmx")),
       .at = {.starts = "Pattern"}, .first = 2, .values = 3, .defaults = {1, 2, 3}, .compare = {"read.txt"}},
      {.name = "input file (Kaleo), nh_nv_pixels",
       .files = call("tests/data/list_forms/kaleo", "psd.gmx", reader_calls::Kaleo_Input_Reader("psd.gmx")),
       .at = {.starts = "nh_nv_pixels"}, .first = 2, .values = 2, .defaults = {1, 2}, .compare = {"read.txt"}},
      {.name = "dimension file (rivanoc), MaxPOINT",
       .files = rivanoc({"examples/rutile", "tests/data/list_forms/rivbar"}, "rivano.dim", "rutile"),
       .at = {.starts = "MaxPOINT"}, .first = 3, .values = 1, .defaults = {1}, .compare = {"rutile.prf", "rutile.sum"}},
      {.name = "dimension file (rivbar), MaxPOINT",
       .files = call("tests/data/list_forms/rivbar", "rivano.dim", reader_calls::Rivbar_Dimension_Reader("rivano.dim")),
       .at = {.starts = "MaxPOINT"}, .first = 3, .values = 1, .defaults = {1}, .compare = {"read.txt"}},
      {.name = "reflections, powder list (selvane), the count",
       .files = call("tests/data/number_rule/selvane", "powder.hkl", reader_calls::Selvane_List_Reader("powder.hkl", 0, true)),
       .at = {.line = 2}, .values = 1, .compare = {"read.txt"}},
      {.name = "resolution file (grafel), WAVE",
       .files = call("tests/data/number_rule/irf", "rutile.irf", reader_calls::Grafel_Irf_Reader), .at = {.starts = "WAVE"},
       .first = 2, .values = 3, .compare = {"read.txt"}},
      {.name = "structure file (lumeno), CELL", .files = call("tools/lumeno/examples", "rutile.lmv", reader_calls::Lumeno_Reader),
       .at = {.starts = "CELL"}, .first = 2, .values = 6, .compare = {"read.txt"}, .also = {{"repeat counts", "CELL 2*4.5941 2.9589 3*90"}}},
      {.name = "reflections, free format (selvane)",
       .files = call("tests/data/number_rule/selvane", "free.hkl", reader_calls::Selvane_List_Reader("free.hkl", 1, false)),
       .at = {.line = 1}, .list = false, .number_after = true, .compare = {"read.txt"}},
      {.name = "keyword file (selvane), THRE",
       .files = call("tools/selvane/examples", "pnma.gmx", reader_calls::Selvane_Keyword_Reader), .at = {.starts = "THRE"},
       .first = 2, .values = 1, .defaults = {1}, .compare = {"read.txt"}},
      {.name = "keyword file (selvane), CELL",
       .files = call("tools/selvane/examples", "pnma.gmx", reader_calls::Selvane_Keyword_Reader), .at = {.starts = "CELL"},
       .first = 2, .values = 6, .compare = {"read.txt"}, .also = {{"repeat counts", "CELL 7.1 5.3 8.9 3*90"}}},
      {.name = "magnetic CIF, the number of the parent group",
       .files = call("tests/data/number_rule/mcif", "anti_c.mcif", reader_calls::Magnetic_Cif_Reader),
       .at = {.starts = "_parent_space_group.IT_number"}, .first = 2, .values = 1, .compare = {"read.txt"}},
      {.name = "instrument file, WAVE_LIMITS",
       .files = call("fuzz/corpus/instrument_file", "full.geom", reader_calls::Instrument_File_Reader("full.geom")),
       .at = {.starts = "WAVE_LIMITS"}, .first = 2, .values = 2, .list = false, .compare = {"read.txt"}},
      {.name = "calibration file (R52), the cell positions",
       .files = call("fuzz/corpus/calibration_file", "r52.cal", reader_calls::Calibration_Reader("r52.cal", "R52")),
       .at = {.line = 2}, .list = false, .spans = true, .compare = {"read.txt"}},
      {.name = "free format of the pattern library, intensities",
       .files = call("examples/rutile", "rutile.dat", reader_calls::Pattern_Library_Reader("rutile.dat", "DEFAULT")),
       .at = {.line = 10}, .spans = true, .compare = {"read.txt"}},
      {.name = "range line of the pattern library (DMC)",
       .files = call(pat, "ins8.dat", reader_calls::Pattern_Library_Reader("ins8.dat", "DMC")), .at = {.line = 3},
       .values = 3, .spans = true, .compare = {"read.txt"}},
      {.name = "range line of the pattern library (TIMEVARIABLE)",
       .files = call(pat, "ins11.dat", reader_calls::Pattern_Library_Reader("ins11.dat", "TIMEVARIABLE")),
       .at = {.line = 5}, .values = 3, .spans = true, .compare = {"read.txt"}},
      {.name = "range line of the pattern library (R7AOLD)",
       .files = call(pat, "ins1.dat", reader_calls::Pattern_Library_Reader("ins1.dat", "R7AOLD")), .at = {.line = 1},
       .values = 3, .spans = true, .compare = {"read.txt"}},
      {.name = "tables of irreps (modanaw), a record of numbers",
       .files = call("tools/modanaw/tests/data", "PIR_data.txt", reader_calls::Irreps_Table_Reader), .at = {.line = 5},
       .list = false, .spans = true, .compare = {"read.txt"}},
      // The lines the control file keeps as they stand, read for the values they give.
      {.name = "control file, the count after back_ of a VARY line", .files = pcr_values("multi_tof_ed_cw.pcr"),
       .at = {.starts = "VARY dtt1t"}, .first = 5, .values = 1, .defaults = {1}, .text_after = true,
       .number_after = true, .compare = {"read.txt"}, .line = "VARY dtt1t P0 back_ 4"},
      {.name = "control file, the count after eff_ of a VARY line", .files = pcr_values("laue.pcr"),
       .at = {.starts = "VARY eff_"}, .first = 3, .values = 1, .defaults = {1}, .text_after = true,
       .number_after = true, .compare = {"read.txt"}, .line = "VARY eff_ 3 abs_2 multiphase"},
      {.name = "control file, the count after flux_ of a FIX line", .files = pcr_values("laue.pcr"),
       .at = {.starts = "FIX flux_"}, .first = 3, .values = 1, .defaults = {1}, .text_after = true,
       .number_after = true, .compare = {"read.txt"}, .line = "FIX flux_ 3"},
      {.name = "control file, Max_Amplitude of a symmetry-mode block", .files = pcr_values("modes.pcr"),
       .at = {.starts = "Max_Amplitude"}, .first = 2, .values = 1, .defaults = {1}, .text_after = true,
       .number_after = true, .compare = {"read.txt"}},
      {.name = "reflection file of a phase, the cell after CELL:",
       .files = {{"tests/data/list_forms/cell_check", "tests/data/list_forms/pcr_files"}, "cell.hkl", {},
                 reader_calls::Control_File_Values_Reader("cell.pcr", "a")},
       .at = {.line = 2}, .first = 6, .values = 6, .defaults = {1, 2, 3, 4, 5, 6}, .text_after = true,
       .number_after = true, .compare = {"read.txt"}},
      {.name = "control file, DLIM of a phase name", .files = pcr_values("atom_layouts.pcr"), .at = {.starts = "Cmds DLIM"},
       .first = 3, .values = 2, .defaults = {1, 2}, .text_after = true, .number_after = true, .compare = {"read.txt"}},
      {.name = "control file, a DLIM command", .files = pcr_values("automatic_constraints.pcr"), .at = {.starts = "VARY xyz 0.5"},
       .first = 2, .values = 2, .defaults = {1, 2}, .text_after = true, .number_after = true, .compare = {"read.txt"},
       .line = "DLIM 1 0.85"},
      {.name = "integrated intensities, a propagation vector",
       .files = rivanoc({"refine/sxtal/tests/data"}, "sx_moved_vector.int", "sx_moved_vector"), .at = {.line = 5}, .values = 4,
       .text_after = true, .number_after = true, .compare = {"sx_moved_vector.sum"}, .listing = "sx_moved_vector.out"},
      {.name = "control file, the job code after !Job (grafel)",
       .files = call("examples/rutile", "rutile_sim.pcr", reader_calls::Grafel_Job_Lookup("rutile_sim.pcr")),
       .at = {.starts = "!Job", .after = 1}, .values = 1, .defaults = {1}, .text_after = true, .compare = {"read.txt"}},
      {.name = "control file, the job code after !Job (rivbar)",
       .files = call("examples/rutile", "rutile_sim.pcr", reader_calls::Rivbar_Job_Lookup("rutile_sim.pcr")),
       .at = {.starts = "!Job", .after = 1}, .values = 1, .defaults = {1}, .text_after = true, .compare = {"read.txt"}},
      {.name = "profile-points file (.spr), the count of profiles",
       .files = call("tests/data/list_forms/spr", "pts.spr", reader_calls::Profile_Points_Reader("pts.spr")), .at = {.line = 2},
       .values = 2, .compare = {"read.txt"}},
      {.name = "profile-points file (.spr), a profile",
       .files = call("tests/data/list_forms/spr", "pts.spr", reader_calls::Profile_Points_Reader("pts.spr")), .at = {.line = 5},
       .values = 9, .spans = true, .compare = {"read.txt"}},
      {.name = "resolution file, LISTSIGGAM rows (time of flight)",
       .files = call("tests/data/list_forms/tof", "bank.irf", reader_calls::Tof_Resolution_Reader("bank.irf")),
       .at = {.starts = "LISTSIGGAM", .after = 1}, .values = 3, .spans = true, .compare = {"read.txt"}},
      {.name = "resolution file, LISTALFBET rows on one line (time of flight)",
       .files = call("tests/data/list_forms/tof", "bank.irf", reader_calls::Tof_Resolution_Reader("bank.irf")),
       .at = {.starts = "LISTALFBET", .after = 1}, .values = 9, .spans = true, .number_after = true, .compare = {"read.txt"}},
      {.name = "correction file (Cor 1), a pair", .files = rivanoc({pat, "tests/data/list_forms/cor1"}, "ins11.cor", "ins11"),
       .at = {.line = 2}, .values = 2, .text_after = true, .number_after = true, .compare = {"ins11.prf", "ins11.sum"},
       .listing = "ins11.out"},
      {.name = "correction file (Cor 2), form, code and count",
       .files = rivanoc({pat, "tests/data/list_forms/cor2"}, "ins11.cor", "ins11"), .at = {.line = 2}, .values = 3,
       .spans = true, .compare = {"ins11.prf", "ins11.sum"}, .listing = "ins11.out"},
      {.name = "correction file (Cor 2), the coefficients",
       .files = rivanoc({pat, "tests/data/list_forms/cor2"}, "ins11.cor", "ins11"), .at = {.line = 3}, .values = 3,
       .spans = true, .compare = {"ins11.prf", "ins11.sum"}, .listing = "ins11.out"},
      {.name = "variance-correction file, code and multiplier",
       .files = rivanoc({pat, "tests/data/list_forms/wgt"}, "ins11.wgt", "ins11"), .at = {.line = 2}, .values = 2,
       .defaults = {1, 2}, .text_after = true, .number_after = true, .compare = {"ins11.prf", "ins11.sum", "test_var.xy"},
       .listing = "ins11.out"},
      {.name = "variance-correction file, a line of the table",
       .files = rivanoc({pat, "tests/data/list_forms/wgt"}, "ins11.wgt", "ins11"), .at = {.line = 3}, .values = 2,
       .defaults = {1, 2}, .text_after = true, .number_after = true, .compare = {"ins11.prf", "ins11.sum", "test_var.xy"},
       .listing = "ins11.out"},
      {.name = "additional background profile, values",
       .files = rivanoc({pat, "tests/data/list_forms/more_bac"}, "ins11_1.bac", "ins11"), .at = {.line = 2}, .spans = true,
       .compare = {"ins11.prf", "ins11.sum"}},
      {.name = "additional background profile (Ins 10), a point",
       .files = rivanoc({pat, "tests/data/list_forms/more_bac10"}, "ins10_1.bac", "ins10"), .at = {.line = 7}, .values = 2,
       .nullable = {1}, .defaults = {2}, .text_after = true, .number_after = true, .compare = {"ins10.prf", "ins10.sum"},
       .listing = "ins10.out"},
      {.name = "temperature file, the temperature after TSAMP",
       .files = call("tests/data/list_forms/temperature", "temps.txt",
                     reader_calls::Temperature_File_Reader("temps.txt", "ins11.dat")),
       .at = {.starts = "ins11.dat"}, .first = 3, .values = 1, .defaults = {1}, .text_after = true, .number_after = true,
       .compare = {"read.txt"}, .listing = "listing.txt"},
      {.name = "numerical profile file, its head",
       .files = call("tests/data/list_forms/shp", "ins11.shp", reader_calls::Numerical_Profile_Reader("ins11")),
       .at = {.line = 2}, .values = 3, .spans = true, .compare = {"read.txt"}},
      {.name = "numerical profile file, a point",
       .files = call("tests/data/list_forms/shp", "ins11.shp", reader_calls::Numerical_Profile_Reader("ins11")),
       .at = {.line = 4}, .values = 3, .spans = true, .compare = {"read.txt"}},
      {.name = "raw counts read back (Ins -11), the range",
       .files = rivanoc({pat, "tests/data/list_forms/raw_counts"}, "ins11.dat", "ins11"), .at = {.line = 5}, .values = 3,
       .spans = true,
       .compare = {"ins11.prf"}},
      {.name = "profile file (grafel), TEMP",
       .files = call("tests/data/list_forms/grafel_fit", "run.lnt", reader_calls::Grafel_Prf_Record_Reader("run.lnt")),
       .at = {.line = 1}, .first = 7, .values = 1, .list = false, .defaults = {1}, .text_after = true, .compare = {"read.txt"}},
      {.name = "profile file (grafel), the reflection counts",
       .files = call("tests/data/number_rule/prf", "ins10.prf", reader_calls::Grafel_Prf_Record_Reader("ins10.prf")),
       .at = {.line = 3}, .list = false, .spans = true, .compare = {"read.txt"}},
      {.name = "fit file (grafel), the number of points",
       .files = call("tests/data/list_forms/grafel_fit", "run.lnt", reader_calls::Grafel_Prf_Record_Reader("run.lnt")),
       .at = {.starts = "Points:"}, .first = 2, .values = 1, .list = false, .text_after = true, .compare = {"read.txt"}},
      {.name = "fit file (grafel), a peak line",
       .files = call("tests/data/list_forms/grafel_fit", "run.lnt", reader_calls::Grafel_Prf_Record_Reader("run.lnt")),
       .at = {.line = 7}, .values = 10, .list = false, .text_after = true, .compare = {"read.txt"}},
      {.name = "fit file (grafel), a point after the peaks",
       .files = call("tests/data/list_forms/grafel_fit", "run.lnt", reader_calls::Grafel_Prf_Record_Reader("run.lnt")),
       .at = {.line = 9}, .values = 5, .list = false, .spans = true, .compare = {"read.txt"}},
      {.name = "raw data file (grafel), the wavelength",
       .files = call("fuzz/corpus/grafel_raw_data_file", "scan.5k7o", reader_calls::Raw_Detector_Reader("scan.5k7o")),
       .at = {.line = 2}, .first = 3, .values = 1, .defaults = {1}, .text_after = true, .compare = {"read.txt"}},
      {.name = "raw data file (grafel), the detector efficiencies",
       .files = call("fuzz/corpus/grafel_raw_data_file", "scan.5k7o", reader_calls::Raw_Detector_Reader("scan.5k7o")),
       .at = {.line = 4}, .defaults = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       .compare = {"read.txt"}},
      {.name = "raw data file (grafel), the detector shifts",
       .files = call("fuzz/corpus/grafel_raw_data_file", "scan.5k7o", reader_calls::Raw_Detector_Reader("scan.5k7o")),
       .at = {.line = 5}, .defaults = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       .compare = {"read.txt"}},
      {.name = "raw data file (grafel), a line of counts",
       .files = call("fuzz/corpus/grafel_raw_data_file", "scan.5k7o", reader_calls::Raw_Detector_Reader("scan.5k7o")),
       .at = {.line = 14}, .values = 21, .kept = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
       .compare = {"read.txt"}},
      {.name = "efficiency file (grafel)",
       .files = call("fuzz/corpus/grafel_efficiency_file", "points.eff", reader_calls::Efficiency_File_Reader("points.eff", 3)),
       .at = {.line = 1}, .values = 3, .defaults = {2, 3}, .names = {"point number", "x term", "divisor"},
       .compare = {"read.txt"}},
      {.name = "peak file (grafel), the range and counts",
       .files = call("fuzz/corpus/pik_file", "doublets-0200-0400.pik", reader_calls::Pik_File_Reader("doublets-0200-0400.pik")),
       .at = {.line = 3}, .values = 12, .list = false, .text_after = true, .compare = {"read.txt"}},
      {.name = "peak file (grafel), the wavelengths",
       .files = call("fuzz/corpus/pik_file", "doublets-0200-0400.pik", reader_calls::Pik_File_Reader("doublets-0200-0400.pik")),
       .at = {.line = 4}, .values = 2, .list = false, .text_after = true, .compare = {"read.txt"}},
      {.name = "peak file (grafel), a global parameter",
       .files = call("fuzz/corpus/pik_file", "doublets-0200-0400.pik", reader_calls::Pik_File_Reader("doublets-0200-0400.pik")),
       .at = {.line = 9}, .values = 2, .list = false, .text_after = true, .compare = {"read.txt"}},
      {.name = "peak file (grafel), a background point",
       .files = call("fuzz/corpus/pik_file", "doublets-0200-0400.pik", reader_calls::Pik_File_Reader("doublets-0200-0400.pik")),
       .at = {.line = 17}, .values = 3, .list = false, .text_after = true, .compare = {"read.txt"}},
      {.name = "peak file (grafel), a peak",
       .files = call("fuzz/corpus/pik_file", "doublets-0200-0400.pik", reader_calls::Pik_File_Reader("doublets-0200-0400.pik")),
       .at = {.line = 22}, .values = 8, .list = false, .text_after = true, .compare = {"read.txt"}},
      {.name = "ISIS multi-bank profile, a data line",
       .files = call("fuzz/corpus/patterns_isis_banks", "two_banks.his", reader_calls::Isis_Banks_Reader("two_banks.his")),
       .at = {.line = 4}, .values = 3, .compare = {"read.txt"}},
      {.name = "ISIS multi-bank profile, fac_y",
       .files = call("fuzz/corpus/patterns_isis_banks", "two_banks.his", reader_calls::Isis_Banks_Reader("two_banks.his")),
       .at = {.line = 2}, .first = 2, .values = 1, .defaults = {1}, .compare = {"read.txt"}},
      {.name = "PANalytical points (CSV)",
       .files = call("fuzz/corpus/patterns_csv", "scan.csv", reader_calls::Pattern_Library_Reader("scan.csv", "PANALYTICAL")),
       .at = {.line = 8}, .values = 2, .compare = {"read.txt"}, .line = "10 100"},
      {.name = "background points file",
       .files = call("fuzz/corpus/patterns_background_file", "int.bck", reader_calls::Background_File_Reader("int.bck", "INT")),
       .at = {.line = 2}, .values = 2, .compare = {"read.txt"}},
      {.name = "resolution file (cardel), WAVE",
       .files = call("fuzz/corpus/cardel_irf", "cw.irf", reader_calls::Cardel_Irf_Reader("cw.irf")), .at = {.starts = "WAVE"},
       .first = 2, .values = 3, .list = false, .compare = {"read.txt"}},
      {.name = "resolution file (cardel), U V W X Y Z",
       .files = call("fuzz/corpus/cardel_irf", "cw.irf", reader_calls::Cardel_Irf_Reader("cw.irf")), .at = {.line = 8},
       .values = 6, .list = false, .compare = {"read.txt"}},
      {.name = "plane file (Kaleo), camera_constant",
       .files = call("tests/data/list_forms/kaleo_planes", "planes.eld", reader_calls::Kaleo_Plane_Reader("planes.eld")),
       .at = {.starts = "camera_constant"}, .first = 2, .values = 1, .defaults = {1}, .names = {"camera_constant"},
       .text_after = true, .number_after = true, .compare = {"read.txt"}},
      {.name = "plane file (Kaleo), a plane of the bases",
       .files = call("tests/data/list_forms/kaleo_planes", "planes.eld", reader_calls::Kaleo_Plane_Reader("planes.eld")),
       .at = {.starts = "reciprocal_bases", .after = 1}, .values = 3, .names = {"value 1 (u1)", "value 2 (u2)", "value 3 (angle)"},
       .compare = {"read.txt"}},
      {.name = "additional scattering factors, B_",
       .files = call("tests/data/list_forms/sfac", "extra.txt", reader_calls::Scattering_Factors_Reader("extra.txt")),
       .at = {.starts = "B_Fe"}, .first = 2, .values = 2, .text_after = true, .compare = {"read.txt"}},
      {.name = "additional scattering factors, XCOEFF_",
       .files = call("tests/data/list_forms/sfac", "extra.txt", reader_calls::Scattering_Factors_Reader("extra.txt")),
       .at = {.starts = "XCOEFF_"}, .first = 2, .values = 9, .text_after = true, .compare = {"read.txt"}},
      {.name = "density map (ondara), GRID",
       .files = call("tests/data/list_forms/density_map", "cube.map", reader_calls::Density_Map_Reader("cube.map")),
       .at = {.starts = "GRID"}, .first = 2, .values = 9, .text_after = true, .number_after = true, .compare = {"read.txt"}},
      {.name = "density map (ondara), the densities",
       .files = call("tests/data/list_forms/density_map", "cube.map", reader_calls::Density_Map_Reader("cube.map")),
       .at = {.starts = "DENSITY_MAP", .after = 1}, .spans = true, .compare = {"read.txt"}},
      {.name = "column data file (Pairan), r and G",
       .files = tool("tests/data/list_forms/pairan_columns", "ni_cols.dat", {"Pairan", "ni"}), .at = {.line = 500},
       .list = false, .compare = {"ni.prf"}},
      {.name = "magnetic structure block (.gmx), kvect",
       .files = call("tests/data/list_forms/mag_block", "helical.gmx", reader_calls::Magnetic_Block_Reader("helical.gmx")),
       .at = {.starts = "kvect"}, .first = 2, .values = 3, .text_after = true, .compare = {"read.txt"}},
      {.name = "magnetic structure block (.gmx), matom",
       .files = call("tests/data/list_forms/mag_block", "helical.gmx", reader_calls::Magnetic_Block_Reader("helical.gmx")),
       .at = {.starts = "matom"}, .first = 2, .values = 7, .text_after = true, .compare = {"read.txt"}},
      {.name = "magnetic space-group database, a point operator",
       .files = call("data/Docs", "magnetic_data.txt", reader_calls::Magnetic_Database_Reader("magnetic_data.txt")),
       .at = {.line = 1}, .values = 12, .spans = true, .compare = {"read.txt"}},
      {.name = "magnetic space-group database, a Wyckoff position",
       .files = call("data/Docs", "magnetic_data.txt", reader_calls::Magnetic_Database_Reader("magnetic_data.txt")),
       .at = {.line = 108}, .values = 22, .spans = true, .compare = {"read.txt"}},
      {.name = "structure file of the bond-valence editor (valora), DMAX",
       .files = call("tools/valorac/examples", "rutile.gmx", reader_calls::Valora_Model_Reader("rutile.gmx")),
       .at = {.starts = "DMAX"}, .first = 2, .values = 2, .defaults = {1, 2}, .text_after = true, .number_after = true,
       .compare = {"read.txt"}},
      {.name = "control file of the reduction editor (sifter), KVEC",
       .files = call("tests/data/list_forms/sifter_keys", "keys.red", reader_calls::Sifter_Document_Reader("keys.red")),
       .at = {.starts = "KVEC"}, .first = 2, .values = 3, .text_after = true, .compare = {"read.txt"}},
      {.name = "control file of the reduction editor (sifter), TRANSF",
       .files = call("tests/data/list_forms/sifter_keys", "keys.red", reader_calls::Sifter_Document_Reader("keys.red")),
       .at = {.starts = "TRANSF"}, .first = 2, .values = 9, .text_after = true, .compare = {"read.txt"}},
      {.name = "control file of the reduction editor (sifter), SCALE",
       .files = call("tests/data/list_forms/sifter_keys", "keys.red", reader_calls::Sifter_Document_Reader("keys.red")),
       .at = {.starts = "SCALE"}, .first = 2, .values = 1, .text_after = true, .compare = {"read.txt"}},
      {.name = "moment operator text, the time inversion",
       .files = call("tests/data/list_forms/moment_ops", "moments.txt", reader_calls::Moment_Operator_Reader("moments.txt")),
       .at = {.line = 1}, .first = 3, .values = 1, .defaults = {1}, .text_after = true, .compare = {"read.txt"}},
      // Fixed columns whose blanks are nothing: the plotting program's profile files, the
      // numor files of the instruments and the pattern library's count formats.
      {.name = "profile file, old layout (grafel)",
       .files = call("tests/data/number_rule/prf", "rutile.prf", reader_calls::Grafel_Prf_Reader("rutile.prf")),
       .at = {.line = 7}, .column = 9, .width = 7, .compare = {"read.txt"}},
      {.name = "profile file, Prf=+3 body (grafel)",
       .files = call("tests/data/number_rule/prf", "ins10.prf", reader_calls::Grafel_Prf_Reader("ins10.prf")),
       .at = {.line = 10}, .column = 14, .width = 8, .compare = {"read.txt"}},
      {.name = "numor file, F block (fetchor)",
       .files = tool("tools/fetchor/examples", "012346", {"fetchor", "-ins", "r52", "-dir", "./", "-num", "12346", "-cod", "van"}),
       .at = {.line = 36}, .column = 17, .width = 16, .compare = {"van_012346.xys"},
       .also = {{"an exponent without a point (eight implied decimals)", "  1.00000000E+06    60000000E+03"}}},
      {.name = "single-crystal numor, F block (R12)",
       .files = call("fuzz/corpus/sxtal_numor", "r12_001200", reader_calls::Sxtal_Numor_Reader), .at = {.line = 19},
       .column = 17, .width = 16, .compare = {"read.txt"}},
      {.name = "old cell counts of the pattern library (R7AOLD)",
       .files = call(pat, "ins1.dat", reader_calls::Pattern_Library_Reader("ins1.dat", "R7AOLD")), .at = {.line = 2},
       .column = 11, .width = 6, .compare = {"read.txt"}},
      {.name = "cell counts of the pattern library (R7B)",
       .files = call(pat, "ins3.dat", reader_calls::Pattern_Library_Reader("ins3.dat", "R7B")), .at = {.line = 6},
       .column = 23, .width = 8, .compare = {"read.txt"}},
      {.name = "blocked sigmas of the pattern library (NLS)",
       .files = call(pat, "ins4.dat", reader_calls::Pattern_Library_Reader("ins4.dat", "NLS")), .at = {.line = 4},
       .column = 9, .width = 8, .compare = {"read.txt"}},
      {.name = "marker counts of the pattern library (H64)",
       .files = call(pat, "ins6.dat", reader_calls::Pattern_Library_Reader("ins6.dat", "H64")), .at = {.line = 5},
       .column = 11, .width = 6, .compare = {"read.txt"}},
      {.name = "range blocks of the pattern library (DMC)",
       .files = call(pat, "ins8.dat", reader_calls::Pattern_Library_Reader("ins8.dat", "DMC")), .at = {.line = 4},
       .column = 9, .width = 8, .compare = {"read.txt"}},
      {.name = "variable time of the pattern library",
       .files = call(pat, "ins11.dat", reader_calls::Pattern_Library_Reader("ins11.dat", "TIMEVARIABLE")),
       .at = {.line = 6}, .column = 7, .width = 10, .compare = {"read.txt"}},
      {.name = "GSAS of the pattern library",
       .files = call(pat, "ins12.dat", reader_calls::Pattern_Library_Reader("ins12.dat", "GSAS")), .at = {.line = 3},
       .column = 17, .width = 8, .compare = {"read.txt"}},
      {.name = "JCP of the pattern library",
       .files = call(pat, "ins13j.jcp", reader_calls::Pattern_Library_Reader("ins13j.jcp", "PANALYTICAL")),
       .at = {.line = 7}, .column = 11, .width = 11, .compare = {"read.txt"}},
  };
  // The position of a row is the parameter of its test and part of the name of its scratch folder,
  // while the test's visible name comes from name. Rows can therefore be moved or inserted freely,
  // provided that no two names become equal once their punctuation is replaced.
  return r;
}

// ------------------------------------------------------------------ the readers described
// Every reader whose description says that it reads a line list-directed, in free format or
// with its values separated by blanks or commas, and the rows of Readers() that stand for it
// (a row can stand for several of them, one of them needs several rows when it reads lines of
// several kinds). A reader listed here with no row of that name fails the test below.
struct Described_Reader {
  // A description in plain words, used in the failure messages and matched against nothing; the
  // link to the table is made by rows alone.
  std::string reader;
  // Must equal the name field of a row letter for letter, punctuation and blanks included.
  // Renaming a row in Readers() means renaming it here as well.
  std::vector<std::string> rows;
};

// A second list beside the table, kept by hand, so that a row taken out of the table or forgotten
// in it shows up as a difference between the two.
const std::vector<Described_Reader>& Described_Readers() {
  // Built once, like the table of readers. The same row may be listed under several readers; the
  // check below gathers the names in a set, where a repeat does no harm.
  static const std::vector<Described_Reader> d = {
      {"the control file's run header: NPATT, W_PAT, the Chi2 comment, WGHT",
       {"NPATT line", "W_PAT line", "control file, the Chi2 of the previous run", "WGHT line"}},
      {"the control file's run tail: the line after \"Pattern to plot\"", {"control file, the line of the pattern to plot"}},
      {"the control file's phase commands: LAYER_x, NN_GRID, MAGDOM populations",
       {"control file, LAYER_C of the commands", "control file, magnetic-domain populations"}},
      {"the control file's phase symmetry block: the basis vectors", {"control file, BASR basis vectors"}},
      {"the magnetic group of the control file: the line after N_Clat", {"control file, the N_Clat line of a magnetic group"}},
      {"the refinement program's resolution file", {"resolution file, U V W X Y Z", "resolution file, WAVE"}},
      {"the observed pattern in free format (Ins 0)", {"free format (Ins 0), range", "free format (Ins 0), intensities"}},
      {"the initial background profile (.bac)", {"background file (.bac), values"}},
      {"the Laue integrated-intensity pattern and its raw observations", {"Laue raw intensities"}},
      {"the pattern library's free format", {"free format of the pattern library, intensities"}},
      {"the pattern library's count formats, their range lines",
       {"range line (Ins 4)", "range line of the pattern library (DMC)", "range line of the pattern library (TIMEVARIABLE)",
        "range line of the pattern library (R7AOLD)"}},
      {"the UXD pattern reader", {"UXD header value (Ins 9)"}},
      {"the plotting program's resolution file, for the plot and the peak fit", {"resolution file (grafel), WAVE"}},
      {"the instrument definition file", {"instrument file, WAVE_LIMITS"}},
      {"the detector calibration files", {"calibration file (R52), the cell positions"}},
      {"the magnetic CIF reader: the number of the parent group", {"magnetic CIF, the number of the parent group"}},
      {"corvex's molecule file", {"molecule file (corvex), CELL", "molecule file (corvex), xyz_frame"}},
      {"Kaleo's input file", {"input file (Kaleo), nh_nv_pixels"}},
      {"Sablon's job file", {"job file (Sablon), UVWX", "job file (Sablon), Pattern"}},
      {"Pairan's observed G(r)", {"G(r) columns (Pairan)"}},
      {"Pairan's keyword file and its set-up block",
       {"keyword file (Pairan), PDF_RANGE", "keyword file (Pairan), the tol of the set-up block"}},
      {"lumeno's structure file", {"structure file (lumeno), CELL"}},
      {"modana's input and symbol file", {"symbol file (modana), KVEC"}},
      {"selvane's reflection lists", {"reflections, free format (selvane)", "reflections, powder list (selvane), the count"}},
      {"selvane's keyword file", {"keyword file (selvane), THRE", "keyword file (selvane), CELL"}},
      {"valorac's bond-valence instructions", {".gmx (valorac), DMAX"}},
      {"the irreps table file", {"tables of irreps (modanaw), a record of numbers"}},
      {"sifterc's control file", {".red (sifterc), CELL", ".red (sifterc), SCALE"}},
      {"sifterc's reflection files", {".hkl, HKL_T 1 (sifterc)", ".hkl, HKL_T 1 (sifterc), the first reflection"}},
      {"the toolbar's dimension file", {"dimension file (rivbar), MaxPOINT"}},
      {"the refinement program's dimension file", {"dimension file (rivanoc), MaxPOINT"}},
      {"kovane's satellite input", {".sat (kovane), CELL", ".sat (kovane), CWTOL", ".sat (kovane), a position of the list"}},
      {"the control file's VARY and FIX keywords (eff_, flux_, back_)",
       {"control file, the count after back_ of a VARY line", "control file, the count after eff_ of a VARY line",
        "control file, the count after flux_ of a FIX line"}},
      {"the control file's symmetry-mode block: max_amplitude", {"control file, Max_Amplitude of a symmetry-mode block"}},
      {"the cell check of a phase's reflection file", {"reflection file of a phase, the cell after CELL:"}},
      {"the constraint commands (SAME, DLIM)", {"control file, DLIM of a phase name", "control file, a DLIM command"}},
      {"the integrated-intensity file: its propagation vectors", {"integrated intensities, a propagation vector"}},
      {"the \"!Job\" line looked up by the plotting program and the toolbar",
       {"control file, the job code after !Job (grafel)", "control file, the job code after !Job (rivbar)"}},
      {"the profile-points file", {"profile-points file (.spr), the count of profiles", "profile-points file (.spr), a profile"}},
      {"the time-of-flight lists of the resolution file",
       {"resolution file, LISTSIGGAM rows (time of flight)", "resolution file, LISTALFBET rows on one line (time of flight)"}},
      {"the correction file of a pattern",
       {"correction file (Cor 1), a pair", "correction file (Cor 2), form, code and count",
        "correction file (Cor 2), the coefficients"}},
      {"the variance-correction file",
       {"variance-correction file, code and multiplier", "variance-correction file, a line of the table"}},
      {"the additional background profiles",
       {"additional background profile, values", "additional background profile (Ins 10), a point"}},
      {"the temperature file of a pattern", {"temperature file, the temperature after TSAMP"}},
      {"the numerical profile file", {"numerical profile file, its head", "numerical profile file, a point"}},
      {"the raw counts written back at the end of a run", {"raw counts read back (Ins -11), the range"}},
      {"the plotting program's profile file: TEMP, the reflection counts, fit and LNT files",
       {"profile file (grafel), TEMP", "profile file (grafel), the reflection counts", "fit file (grafel), the number of points",
        "fit file (grafel), a peak line", "fit file (grafel), a point after the peaks"}},
      {"the multi-detector raw data files",
       {"raw data file (grafel), the wavelength", "raw data file (grafel), the detector efficiencies",
        "raw data file (grafel), the detector shifts", "raw data file (grafel), a line of counts"}},
      {"the efficiency file", {"efficiency file (grafel)"}},
      {"the peak file",
       {"peak file (grafel), the range and counts", "peak file (grafel), the wavelengths", "peak file (grafel), a global parameter",
        "peak file (grafel), a background point", "peak file (grafel), a peak"}},
      {"the pattern library's ISIS multi-bank profiles, PANalytical points and background points",
       {"ISIS multi-bank profile, a data line", "ISIS multi-bank profile, fac_y", "PANalytical points (CSV)",
        "background points file"}},
      {"the editor's resolution file", {"resolution file (cardel), WAVE", "resolution file (cardel), U V W X Y Z"}},
      {"Kaleo's electron-diffraction plane file",
       {"plane file (Kaleo), camera_constant", "plane file (Kaleo), a plane of the bases"}},
      {"the additional scattering factors", {"additional scattering factors, B_", "additional scattering factors, XCOEFF_"}},
      {"the density-map files", {"density map (ondara), GRID", "density map (ondara), the densities"}},
      {"Pairan's column data files", {"column data file (Pairan), r and G"}},
      {"the magnetic space-group database file",
       {"magnetic space-group database, a point operator", "magnetic space-group database, a Wyckoff position"}},
      {"the magnetic structure block of a .gmx file",
       {"magnetic structure block (.gmx), kvect", "magnetic structure block (.gmx), matom"}},
      {"the bond-valence editor's DMAX field and the reduction editor's keys",
       {"structure file of the bond-valence editor (valora), DMAX", "control file of the reduction editor (sifter), KVEC",
        "control file of the reduction editor (sifter), TRANSF", "control file of the reduction editor (sifter), SCALE"}},
      {"the time-inversion number of a magnetic operator text", {"moment operator text, the time inversion"}},
  };
  // Fixed-column rows need no entry here, because the check leaves out rows with a column above 0.
  return d;
}

// Checks the two lists against each other in both directions without running any reader: first
// that each row named by a description exists, then that each row of a line with separated values
// is named by some description. It fails quickly after a rename, before the long runs say
// anything.
TEST(List_Forms_Readers, EveryDescribedReaderHasItsRows) {
  // Names only: two rows of equal name would count as one here.
  std::set<std::string> rows;
  for (const Reader& r : Readers()) rows.insert(r.name);
  std::set<std::string> used;
  for (const Described_Reader& d : Described_Readers()) {
    // An entry with an empty list would pass the loop below without a check, so it is caught
    // apart.
    EXPECT_FALSE(d.rows.empty()) << d.reader << " has no row";
    for (const std::string& row : d.rows) {
      // EXPECT and not ASSERT, so that one run lists all the missing names together.
      EXPECT_TRUE(rows.count(row)) << d.reader << ": no row named '" << row << "'";
      // Names without a row are put in too. That changes nothing below, where the set is asked for
      // names of existing rows only.
      used.insert(row);
    }
  }
  // A row of a list-directed line stands for a reader described: the fixed-column rows stand
  // for the readers whose blanks are nothing, told apart by their column.
  for (const Reader& r : Readers())
    if (r.column == 0) EXPECT_TRUE(used.count(r.name)) << "the row '" << r.name << "' stands for no reader described";
}

// ------------------------------------------------------------------ the forms
// The words of a line and the blanks before each.
struct Words {
  // Two lists of equal length: lead[k] is the text of blanks in front of word[k], empty for a
  // first word at column 1. Putting lead and word together in turn, then tail, gives the line back
  // character for character.
  std::vector<std::string> lead, word;
  // Also holds the whole line when it is nothing but blanks; then both lists are empty.
  std::string tail;   // blanks after the last word
};

// "CELL 3 4 " gives the words CELL, 3 and 4, the leads "", " " and " ", and the tail " ". The
// blanks are kept because a form may change the separators between the values and nothing else, or
// a difference in the outputs could come from shifted columns.
Words Split_Words(const std::string& line) {
  Words w;
  std::size_t p = 0;
  // p stands at the first character not yet put away. Each pass takes one run of blanks and one
  // word, so p moves on by at least one and the loop ends; an empty line never enters it.
  while (p < line.size()) {
    const std::size_t b = line.find_first_not_of(" \t", p);
    // Nothing but blanks is left: they belong to no word and become the tail.
    if (b == std::string::npos) {
      w.tail = line.substr(p);
      break;
    }
    // The last word has no blank after it, so the search gives npos; the smaller of that and the
    // length is the end of the line, which keeps the lengths below right.
    const std::size_t e = std::min(line.find_first_of(" \t", b), line.size());
    w.lead.push_back(line.substr(p, b - p));
    w.word.push_back(line.substr(b, e - b));
    p = e;
  }
  return w;
}

// The line of the reader with its values v (the words first .. first+n-1) written as
// joined gives them, the words before and after them as they stand.
std::string With_Values(const Words& w, int first, int n, const std::string& values) {
  // For "NPATT      2       1 0 <- Flags", first 3, n 2 and the text "1,0" the result is "NPATT
  // 2       1,0 <- Flags": the blanks that stood between the values go, all the others stay.
  std::string out;
  for (int k = 0; k < first - 1; ++k) out += w.lead[static_cast<std::size_t>(k)] + w.word[static_cast<std::size_t>(k)];
  // The first value keeps the blanks it had in front, so that the values begin at the same column
  // as in the file. first is at least 1, which keeps the index from falling below 0.
  out += w.lead[static_cast<std::size_t>(first - 1)] + values;
  // Starts at the 0-based index first - 1 + n, the first word after the values. In the NPATT line
  // that is 3 - 1 + 2 = 4, the "<-". When the values end the line the loop does nothing.
  for (std::size_t k = static_cast<std::size_t>(first - 1 + n); k < w.word.size(); ++k) out += w.lead[k] + w.word[k];
  return out + w.tail;
}

// The line with the number of its fixed field (columns col .. col + width - 1) written with
// a blank after each of the positions at (counted in the number's characters), the blanks
// before it fewer by as many: empty when the field has not the room.
std::string Blanks_Inside(const std::string& line, int col, int width, std::vector<std::size_t> at) {
  // Columns are counted from 1 in the rows and from 0 in the string, hence the 1 taken off.
  const std::size_t a = static_cast<std::size_t>(col - 1), w = static_cast<std::size_t>(width);
  // The field must lie whole on the line. A line cut short of it gives no form, rather than one
  // padded with blanks that the file does not have.
  if (line.size() < a + w) return {};
  const std::string field = line.substr(a, w);
  // b is both the place of the number's first character and the count of blanks before it, which
  // are the room there is to give away.
  const std::size_t b = field.find_first_not_of(' ');
  // A blank field has no number to split, and a number with fewer blanks before it than are to go
  // inside would push the following columns to the right.
  if (b == std::string::npos || b < at.size()) return {};
  const std::size_t e = field.find_last_not_of(' ');
  std::string number = field.substr(b, e - b + 1);
  // A blank already inside means that the field is not one plain number, as when the row's column
  // or width is off, so no form is made of it.
  if (number.find(' ') != std::string::npos) return {};
  // From the last position to the first, so that an insertion does not move the places still to
  // come. With positions 1 and 2, "123" becomes "12 3" and then "1 2 3". The positions must be
  // given in ascending order.
  for (auto k = at.rbegin(); k != at.rend(); ++k) {
    // A blank put at 0 or at the end would stand beside the number and not inside it, and the form
    // would prove nothing. A number of two digits therefore has the form with one blank and not
    // the one with two.
    if (*k == 0 || *k >= number.size()) return {};
    number.insert(*k, " ");
  }
  // The width is kept: as many blanks go from the front as went inside. In a field of 7, "   1234"
  // with one blank after its first digit becomes "  1 234", and the fields after it stay in their
  // columns.
  return line.substr(0, a) + std::string(b - at.size(), ' ') + number + field.substr(e + 1) + line.substr(a + w);
}

// Builds from the flags of the row the lines to be written, each with what the run is expected to
// do with it. The line given is the blank-separated one, the file's or the row's own, and must
// hold at least first - 1 + values words. The forms of the row's also field come last.
std::vector<Form> Forms(const Reader& r, const std::string& line) {
  // Fixed columns are a world apart: commas, counts and slashes mean nothing in them, so this
  // branch returns before the words are looked at.
  if (r.column > 0) {
    std::vector<Form> f;
    const std::string one = Blanks_Inside(line, r.column, r.width, {1});
    const std::string two = Blanks_Inside(line, r.column, r.width, {1, 2});
    // A form that the field has no room for is left out without a word. If both are missing and
    // also is empty, the test fails for want of forms, so a wrong column cannot pass unseen.
    if (!one.empty()) f.push_back({"a blank inside the number", one});
    if (!two.empty()) f.push_back({"two blanks inside the number", two});
    f.insert(f.end(), r.also.begin(), r.also.end());
    return f;
  }
  const Words w = Split_Words(line);
  // With values at 0 all the words from first on are values; such a row must not have text after
  // its values on the line, or the text would be joined by commas too.
  const int n = r.values > 0 ? r.values : static_cast<int>(w.word.size()) - r.first + 1;
  // v holds the n values as they are spelled in the file, and the forms are made of those
  // spellings: "0.0000" stays "0.0000", so a difference in the outputs comes from the separators
  // and not from rounding.
  std::vector<std::string> v(w.word.begin() + r.first - 1, w.word.begin() + r.first - 1 + n);
  // Puts the separator between the items and not after the last one. An empty item leaves two
  // separators side by side, which is how a null comes out of a list with an empty string in it.
  const auto joined = [&](const std::vector<std::string>& items, const std::string& sep) {
    std::string s;
    for (std::size_t k = 0; k < items.size(); ++k) s += (k ? sep : "") + items[k];
    return s;
  };
  std::vector<Form> f;
  // The three comma forms differ in the blanks around the comma, since a reader that cuts words at
  // blanks first sees different words in each: "3.000,1.000" is one word, "3.000 , 1.000" three,
  // and "3.000, 1.000" two.
  f.push_back({"commas", With_Values(w, r.first, n, joined(v, ","))});
  f.push_back({"commas and blanks", With_Values(w, r.first, n, joined(v, " , "))});
  f.push_back({"a comma and a blank after each value", With_Values(w, r.first, n, joined(v, ", "))});
  // The comma closes the last value and starts no further one: "3.000 1.000," still holds two
  // values, and the run must not speak of a null or of something more on the line.
  f.push_back({"a comma after the last value", With_Values(w, r.first, n, joined(v, " ") + ",")});
  // Such rows go without repeat counts here and without the nulls and slashes below, where list is
  // asked for again. The text, the number more and the line one value short are still tried on
  // them.
  if (!r.list) {
    // Values parted by blanks or commas, and nothing more.
  } else {
    // A count on the first value only: "3.000 1.000" is written "1*3.000 1.000". The star has to
    // be understood even where it repeats nothing.
    std::vector<std::string> one = v;
    one[0] = "1*" + one[0];
    f.push_back({"a repeat count of 1", With_Values(w, r.first, n, joined(one, " "))});
    // Looks for two equal neighbours by their spelling, so 90 and 90.0 do not count as equal. A
    // line with no such pair simply has no form of this kind, and a row can write one out in also.
    for (std::size_t k = 0; k + 1 < v.size(); ++k)
      if (v[k] == v[k + 1]) {
        // For the values 0.1000 0.0000 0.0000 0.0000 0.0000 0.3333 the first pair is at k = 1: one
        // value is copied, then "2*0.0000", then the rest from k + 2 on, giving "0.1000 2*0.0000
        // 0.0000 0.0000 0.3333".
        std::vector<std::string> two(v.begin(), v.begin() + static_cast<long>(k));
        two.push_back("2*" + v[k]);
        two.insert(two.end(), v.begin() + static_cast<long>(k) + 2, v.end());
        f.push_back({"a repeat count of 2", With_Values(w, r.first, n, joined(two, " "))});
        // One pair is enough. Going on would find the overlapping pairs of the same run and write
        // the same kind of form again.
        break;
      }
  }
  // These forms must give the outputs of the base run, because the variables hold the file's
  // values before the read. They are plain forms, with nothing to tell.
  if (r.list && !r.nullable.empty()) {
    std::vector<std::string> nulls = v;
    // The values are counted from 1 in the row and from 0 in the vector.
    for (int k : r.nullable) nulls[static_cast<std::size_t>(k - 1)] = "";
    std::string s;   // a null is nothing between two commas; one at the end needs its comma after it
    for (std::size_t k = 0; k < nulls.size(); ++k) s += (k ? "," : "") + nulls[k];
    // Six values a to f with 5 and 6 nullable give "a,b,c,d,,,": the first comma ends d and each
    // of the other two closes a null. Without the last comma the line would end before value 6
    // instead of giving a null for it.
    if (nulls.back().empty()) s += ",";
    f.push_back({"nulls", With_Values(w, r.first, n, s)});
    // The last run of nulls as r*.
    int from = r.nullable.back(), count = 1;
    // Walks back from the last nullable value as long as its neighbour below is nullable too. For
    // {5, 6} it goes from 6 to 5 and count becomes 2; for {1, 2, 6} it would stop at once with
    // from 6 and count 1. The test of count comes first and keeps the index inside the list.
    while (count < static_cast<int>(r.nullable.size()) &&
           r.nullable[r.nullable.size() - 1 - static_cast<std::size_t>(count)] == from - 1)
      --from, ++count;
    // The star form and the slash leave out everything from the value from on, so they fit only
    // when the run reaches the last value. With nullable {1} of five values neither is made.
    if (r.nullable.back() == n) {
      std::vector<std::string> star(v.begin(), v.begin() + from - 1);
      // A count with nothing after its star stands for that many nulls: values 1 to 4 followed by
      // "2*" fill a line of six values.
      star.push_back(std::to_string(count) + "*");
      f.push_back({"nulls as a repeat count", With_Values(w, r.first, n, joined(star, " "))});
      if (r.slash) {
        // The slash ends the read, and the values from there on keep what they hold: four values
        // and "/" stand for all six.
        std::vector<std::string> cut(v.begin(), v.begin() + from - 1);
        cut.push_back("/");
        f.push_back({"a slash", With_Values(w, r.first, n, joined(cut, " "))});
      }
    }
  }
  // The forms that leave a value without one: a null where the variable has no value to keep
  // (or holds the program's default), a slash before the last value, a line one value short.
  const auto in = [](const std::vector<int>& list, int k) { return std::find(list.begin(), list.end(), k) != list.end(); };
  // Decides what the run owes for a value k left out, in this order: nullable means equal outputs,
  // kept means silence and the same exit status, and otherwise the line and the value must be
  // named. The order matters for a value listed twice, where the stricter comparison of outputs
  // wins.
  const auto missing = [&](std::string form, std::string text, int k) {
    if (in(r.nullable, k)) return Form{std::move(form), std::move(text)};
    // The last element is kept; the 0 before it keeps the form out of the branch for missing
    // values in the test.
    if (in(r.kept, k)) return Form{std::move(form), std::move(text), false, 0, false, true};
    // For the efficiency file, defaults {2, 3} of three values, a null for value 1 may end the
    // run, while a slash before value 3 must let it go on with the default.
    return Form{std::move(form), std::move(text), false, k, in(r.defaults, k)};
  };
  if (r.list) {
    // Finds the first value that has nothing of the file's to fall back on. A row with nullable
    // {1} and kept {2, 3, 4, 5} over five values runs to k = 6 and gets no form of this kind.
    int k = 1;
    while (k <= n && (in(r.nullable, k) || in(r.kept, k))) ++k;
    if (k <= n) {
      // One value alone is emptied, the others stay and are joined by commas: the weights "3.000
      // 1.000" become ",1.000", a null followed by a value.
      std::vector<std::string> nulls = v;
      nulls[static_cast<std::size_t>(k - 1)] = "";
      std::string s = joined(nulls, ",");
      // A null at the end needs a comma of its own to be one. With a single value the joined text
      // is empty, and this makes it ",", a line whose only value is null.
      if (k == n) s += ",";
      f.push_back(missing("a null where the variable has no value", With_Values(w, r.first, n, s), k));
    }
    // All the values but the last, then the slash. With a single value that leaves the slash alone
    // after the keyword.
    std::vector<std::string> cut(v.begin(), v.end() - 1);
    cut.push_back("/");
    // What is expected goes by the last value, n, whatever the first form was about: the same row
    // can owe a refusal for its first value and a default for its last.
    f.push_back(missing("a slash before the last value", With_Values(w, r.first, n, joined(cut, " ")), n));
  }
  // Made for blank-or-comma rows too, since each read of one line has to notice that the line ends
  // early. Rows that read on over the line end are left out.
  if (!r.spans) {
    // Not built by With_Values, because words behind the values would move up into the gap:
    // dropping 0.3333 from "0.0000 0.3333 refine" must not let "refine" be read as the sixth
    // value. The line ends right after value n - 1.
    std::string shorter;
    for (int k = 0; k < r.first - 1; ++k) shorter += w.lead[static_cast<std::size_t>(k)] + w.word[static_cast<std::size_t>(k)];
    for (int k = 0; k + 1 < n; ++k) shorter += w.lead[static_cast<std::size_t>(r.first - 1 + k)] + v[static_cast<std::size_t>(k)];
    // A read of the line alone fails at its end: the run refuses the line, or takes what it
    // takes of a line that cannot be read, and says so.
    f.push_back(Form{"a line one value short", shorter, false, n});
  }
  // The blank-separated values stay, so a failure here is about the text and not about the
  // separators.
  if (r.text_after) f.push_back({"a text after the values", With_Values(w, r.first, n, joined(v, " ") + "   ! a note")});
  // The third element is told: the run passes over the 7, gives the same outputs and names the
  // line. For "_STEPSIZE= 0.02" the line written is "_STEPSIZE= 0.02 7".
  if (r.number_after) f.push_back({"a number more", With_Values(w, r.first, n, joined(v, " ") + " 7"), true});
  f.insert(f.end(), r.also.begin(), r.also.end());
  return f;
}

// The lines of a text that warn, or that tell a line of a file ("line 7 of nio.red holds
// ...", "is a decimal comma meant?"): a form that reads as the line says none of them more.
std::multiset<std::string> Warnings(const std::string& text) {
  // Compiled once, as this function runs for each form of each row. The pattern wants a number and
  // "of" after the word line, so ordinary output that merely mentions a line is not taken for a
  // warning.
  static const std::regex told("\\b[Ll]ine +[0-9]+ of |decimal comma");
  // A multiset and not a set, so that a warning the base run gives once and the form gives twice
  // makes a difference. The order of the messages does not count.
  std::multiset<std::string> w;
  for (const std::string& l : Split_Lines(text))
    if (l.find("WARNING") != std::string::npos || std::regex_search(l, told)) w.insert(l);
  return w;
}

// Whether a line of the text names the file and its line: "line 7 of nio.red", "Line 7 of
// rutile.gmx (DMAX ...)", "the data file rutile.dat ... at line 10".
bool Names_Line(const std::string& text, const std::string& file, int line) {
  const std::regex at("\\bline +" + std::to_string(line) + "\\b", std::regex::icase);
  // The dots are escaped, or "nio.red" would match any character in the dot's place. The name must
  // begin the text or follow a blank, a slash, a quote or a parenthesis, so "ins11.bac" is not
  // found at the end of a longer name, while a path before it is accepted.
  const std::regex name("(^|[ /'(])" + std::regex_replace(file, std::regex(R"([.])"), R"(\.)") + "\\b");
  // Number and name have to stand on the same line of the output. A message that breaks between
  // them is not accepted, and one that names another file on the line where the number stands does
  // not count either.
  for (const std::string& l : Split_Lines(text))
    if (std::regex_search(l, at) && std::regex_search(l, name)) return true;
  return false;
}

// A message of many lines read on from one line to the next, as one line.
std::string Flat(const std::string& text) {
  // Used where a phrase is searched that the program may have wrapped: the line ends become single
  // blanks, and a phrase broken over two lines is found again.
  std::string f;
  for (std::string l : Split_Lines(text)) {
    const std::size_t b = l.find_first_not_of(' ');
    // The arrow that opens a message line is dropped, since on a continuation line it would stand
    // in the middle of the phrase. The check for npos comes first: a blank line has no such place,
    // and compare would throw on it.
    if (b != std::string::npos && l.compare(b, 3, "=> ") == 0) l.erase(0, b + 3);
    f += " " + l;
  }
  // Indentation of continuation lines and runs of blanks shrink to one. A phrase to be found in
  // this text must have its own runs of blanks shrunk the same way.
  return std::regex_replace(f, std::regex("  +"), " ");
}

// What the reader calls its value k (1-based) in its words.
std::string Value_Name(const Reader& r, int k) {
  // Names may be given for all the values or for the first few. The efficiency file calls value 2
  // "x term", while a row without names has "value 2" searched for.
  if (static_cast<std::size_t>(k) <= r.names.size()) return r.names[static_cast<std::size_t>(k - 1)];
  return "value " + std::to_string(k);
}

// The parameter is an index into Readers() and not the row itself, which keeps it cheap to copy
// and usable in the name of the scratch folder.
class List_Forms : public ::testing::TestWithParam<std::size_t> {};

// First a base run with the blank-separated line, then one run for each form, each in a folder of
// its own. What is checked depends on the form, from the strongest exception down: a missing
// value, a kept value, then equal outputs with either silence or a note.
TEST_P(List_Forms, EveryFormReadsAsTheBlankSeparatedLine) {
  const Reader& r = Readers()[GetParam()];
  // The index in the name keeps tests apart that run at the same time in separate processes; with
  // a shared folder one would delete the other's files.
  const fs::path root = fs::path(testing::TempDir()) / ("list_forms_" + std::to_string(GetParam()));
  // A run stopped by an ASSERT leaves its folder behind, and old outputs in it could be taken for
  // those of this run.
  fs::remove_all(root);
  const fs::path source = reader_runs::Source_File(r.files);
  // ASSERT, because the path is read right below and an empty one would give a puzzling failure
  // about the line instead of the missing file.
  ASSERT_FALSE(source.empty()) << r.name << ": no " << r.files.file;
  const std::vector<std::string> fresh = Split_Lines(Slurp(source.string()));
  // The line is looked up in the file in its unchanged state. The number found serves for writing
  // the forms and for the number the messages must give, so an example file may gain lines above
  // it without a change of a row found by starts.
  const int n = reader_runs::Line_Of(fresh, r.at.line, r.at.starts, r.at.after);
  ASSERT_GT(n, 0) << r.name << ": no line";
  // The forms are made of the file's own line unless the row brings one. n counts from 1, the
  // vector from 0.
  const std::string line = r.line.empty() ? fresh[static_cast<std::size_t>(n - 1)] : r.line;
  // With a line of the row's own the base run has it written in at n; otherwise 0 goes in place of
  // the number, as the file already holds the line that the forms are made from.
  const Reader_Run base = reader_runs::Run_Reader(r.files, root / "base" / "run", r.line.empty() ? 0 : n, line);
  // The base must succeed, or two failures alike would pass as an agreement between form and file.
  ASSERT_EQ(base.outcome.status, 0) << r.name << " does not read its own file\n" << base.text();
  int k = 0;
  const std::vector<Form> forms = Forms(r, line);
  // Guards against a row that tests nothing, such as a fixed column whose number has no blank
  // before it.
  ASSERT_FALSE(forms.empty()) << r.name << ": the line has no form to write";
  for (const Form& f : forms) {
    SCOPED_TRACE(r.name + ", " + f.name + ": '" + f.line + "'");
    // The counter goes up before it is used, so the folders are f1, f2 and so on in the order of
    // Forms(). A fresh folder for each form keeps an output of one run from standing in for one
    // that the next run failed to write.
    const Reader_Run run = reader_runs::Run_Reader(r.files, root / ("f" + std::to_string(++k)) / "run", n, f.line);
    // Comes first, as neither the exit status nor the outputs of the base run can be demanded when
    // a value is lacking.
    if (f.no_value > 0) {
      // A value without one: the run names the line and the value, and takes the default or
      // refuses the line (no crash, no wait).
      EXPECT_TRUE(Names_Line(run.text(), r.files.file, n)) << "the run does not tell line " << n << "\n" << run.text();
      // Searched in the flattened text because the name of a value may be split over two lines of
      // a long message. The line and file above are searched in the text as it was printed.
      EXPECT_NE(Flat(run.text()).find(Value_Name(r, f.no_value)), std::string::npos)
          << "the run does not name " << Value_Name(r, f.no_value) << "\n" << run.text();
      EXPECT_FALSE(run.outcome.timed_out);
      // By the shell's convention a status of 128 and more is that of a program ended by a signal.
      // A refusal has to be an ordinary exit.
      EXPECT_LT(run.outcome.status, 128) << run.text();
      // The run went on with a default, so its status must be that of the base run, and whoever
      // reads the listing later must find the note there as well as on the screen.
      if (f.by_default) {
        EXPECT_EQ(run.outcome.status, base.outcome.status) << run.text();
        if (!r.listing.empty()) {
          EXPECT_TRUE(Names_Line(Slurp((run.folder / r.listing).string()), r.files.file, n)) << r.listing << " does not tell it";
        }
      }
      // Skips the comparison of outputs, which would fail for a good reason: the default need not
      // be the number that the file gives.
      continue;
    }
    // ASSERT, since outputs left by a run that ended otherwise are not worth comparing; the forms
    // still to come are then not run either.
    ASSERT_EQ(run.outcome.status, base.outcome.status) << run.text();
    // The value came from an earlier line and may change the results, so silence is all that is
    // asked beyond the status.
    if (f.kept) {
      EXPECT_EQ(Warnings(run.text()), Warnings(base.text())) << run.text();
      continue;
    }
    // Both sides go through Comparable with their own run folder, as the two runs work in
    // different folders. EXPECT lets the loop go on, so one failure shows all the outputs that
    // differ.
    for (const std::string& out : r.compare)
      EXPECT_EQ(Comparable(run.folder / out, run.folder), Comparable(base.folder / out, base.folder)) << out << " differs";
    // Equality both ways: a warning more is a fault of the form, and a warning lost means that it
    // was read along another path than the file.
    if (!f.told) {
      EXPECT_EQ(Warnings(run.text()), Warnings(base.text())) << run.text();
      continue;
    }
    // Here the warnings are not compared, as the note on the number more is itself one of them. It
    // has to be on the screen in any case, and in the listing for rows that name one.
    EXPECT_TRUE(Names_Line(run.text(), r.files.file, n)) << "the run does not tell line " << n << "\n" << run.text();
    if (!r.listing.empty()) {
      EXPECT_TRUE(Names_Line(Slurp((run.folder / r.listing).string()), r.files.file, n)) << r.listing << " does not tell it";
    }
  }
  // Reached after failed EXPECTs too, so the folder survives only where an ASSERT ended the test,
  // as for a base run that failed.
  fs::remove_all(root);
}

std::string Test_Name(const std::string& s) {
  std::string t;
  // The cast is needed because isalnum has no defined result for a negative char, which a letter
  // outside ASCII gives where char is signed.
  for (char c : s) t += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return t;
}

// The range runs from 0 up to but not including the size, so a new row becomes a test without a
// change here.
INSTANTIATE_TEST_SUITE_P(Readers, List_Forms, ::testing::Range<std::size_t>(0, Readers().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) { return Test_Name(Readers()[i.param].name); });

// ------------------------------------------------------------------ the fallbacks
struct Fallback {
  // Also the source of the test's name through Test_Name, so it must stay unique within this table
  // after punctuation is replaced.
  std::string name;
  Reader_Files files;
  Line_At at;                       // the line replaced (line 0: the whole file is `line`)
  std::string line;                 // written in its place
  // Searched as exact text, with blanks as printed and without joining broken lines, so a phrase
  // must lie within one line of the output. A message that wraps has to be given as several
  // shorter phrases.
  std::vector<std::string> says;    // what the run must say (each on the screen, and in the listing)
  // Empty for readers that are called without a program around them; then the screen alone is
  // searched.
  std::string listing = {};
};

// The readings checked here must end with status 0: the program takes a value of its own and
// carries on. Lines that stop a run belong in Refusals().
const std::vector<Fallback>& Fallbacks() {
  const std::string pat = "tests/data/number_rule/patterns";
  const auto rivanoc = [](std::vector<std::string> folders, std::string file, std::string code) {
    // The same helper as in Readers(), repeated because it is local to that function; a change to
    // the order of the fields of Reader_Files touches both.
    return Reader_Files{std::move(folders), std::move(file), {"rivanoc", code}};
  };
  // These file sets are named once since several entries rewrite different lines of the same
  // example; each entry still gets a run folder of its own.
  const Reader_Files kovane{{"tools/kovane/examples"}, "half.sat", {"kovane", "half"}};
  const Reader_Files valorac{{"tools/valorac/examples"}, "rutile.gmx", {"valorac", "rutile"}};
  const Reader_Files corvex{{"tools/corvex/examples"}, "water.gmx", {"corvex", "water"}};
  const Reader_Files pairan{{"tests/data/number_rule/pairan"}, "ni.gmx", {"Pairan", "ni"}};
  // A reader called directly: the command is left empty and the call is the fourth element, as in
  // the rows of the first table.
  const Reader_Files sablon{{"tools/sablon/examples"}, "srtio3.gmx", {}, reader_calls::Sablon_Job_Reader("srtio3.gmx")};
  const Reader_Files kaleo{{"tests/data/list_forms/kaleo"}, "psd.gmx", {}, reader_calls::Kaleo_Input_Reader("psd.gmx")};
  const Reader_Files rivbar{{"tests/data/list_forms/rivbar"}, "rivano.dim", {}, reader_calls::Rivbar_Dimension_Reader("rivano.dim")};
  const Reader_Files lumeno{{"tools/lumeno/examples"}, "rutile.lmv", {}, reader_calls::Lumeno_Reader};
  static const std::vector<Fallback> f = {
      {"W_PAT weights that cannot be read", rivanoc({"examples/joint"}, "joint.pcr", "joint"), {.starts = "W_PAT"},
       "W_PAT   1.000 x", {"line 3 of joint.pcr", "W_PAT", "'x' is no number", "every weight is taken as 1.0"}, "joint.out"},
      {"NPATT flags that cannot be read", rivanoc({"examples/joint"}, "joint.pcr", "joint"), {.starts = "NPATT"},
       "NPATT      2       1 x", {"line 2 of joint.pcr", "pattern flags", "every pattern is refined"}, "joint.out"},
      {"a WGHT line that cannot be read", rivanoc({"examples/rutile", "tests/data/list_forms/wght"}, "rutile.pcr", "rutile"),
       {.starts = "WGHT"}, "WGHT    0.1000   0.0000   x   0.0000   0.0000   0.3333  fixed",
       {"line 4 of rutile.pcr: the WGHT line cannot be read ('x' is no number): the coefficients are taken as 0.1 0 0 0 0 "
        "0.3333333, fixed"},
       "rutile.out"},
      {"no WGHT line after Iwg 3", rivanoc({"examples/rutile", "tests/data/list_forms/wght"}, "rutile.pcr", "rutile"),
       {.starts = "WGHT"}, "!", {"line 6 of rutile.pcr: pattern 1 has Iwg 3, and this line is no WGHT line"}, "rutile.out"},
      {"the Chi2 of the previous run", rivanoc({"examples/rutile"}, "rutile.pcr", "rutile"), {.line = 2},
       "! Current global Chi2 (Bragg contrib.) = x",
       {"line 2 of rutile.pcr: the Chi2 of the previous run cannot be read ('x' is no number): it stays"}, "rutile.out"},
      {"a resolution keyword line that cannot be read",
       rivanoc({"examples/rutile", "tests/data/number_rule/irf"}, "rutile.irf", "rutile"), {.starts = "WAVE"},
       "WAVE 1.540560 1.544390", {"rutile.irf: the WAVE line cannot be read (it holds fewer than 3 values: value 3 is missing): it is not used"},
       "rutile.out"},
      {"a second resolution line that cannot be read",
       rivanoc({"examples/rutile", "tests/data/number_rule/irf"}, "rutile.irf", "rutile"), {.starts = "0.0120"},
       "   0.0120  -0.0080   0.0045   0.012   0.000   0.000\n   0.0120  -0.0080",
       {"rutile.irf: the second resolution line cannot be read (it holds fewer than 6 values: value 3 is missing): the second wavelength "
        "takes the U V W X Y Z of the first"},
       "rutile.out"},
      {"a temperature after TSAMP (Ins 0)", rivanoc({"examples/rutile"}, "rutile.dat", "rutile"), {.line = 1},
       "       10.000000        0.020000      130.000000   TSAMP x",
       {"line 1 of rutile.dat: the temperature after TSAMP cannot be read: it is taken as 0"}, "rutile.out"},
      // A variance-correction file that ends before its head line: the run goes on without
      // the corrections, and says where the file ends.
      {"an empty variance-correction file", rivanoc({pat, "tests/data/list_forms/wgt"}, "ins11.wgt", "ins11"), {}, "",
       {"the file ins11.wgt is empty: the code of the scattering variable and the multiplier are not given: the variances "
        "are not corrected"},
       "ins11.out"},
      {"a variance-correction file of its title only", rivanoc({pat, "tests/data/list_forms/wgt"}, "ins11.wgt", "ins11"), {},
       "Variance corrections\n",
       {"the file ins11.wgt ends after its line 1: the code of the scattering variable and the multiplier are not given: "
        "the variances are not corrected"},
       "ins11.out"},
      {"an empty additional background file (Ins 10)", rivanoc({pat, "tests/data/list_forms/more_bac10"}, "ins10_1.bac", "ins10"),
       {}, "", {"the file ins10_1.bac is empty: the background of points 1 to"}, "ins10.out"},
      // The tools' readers.
      {"a CWTOL without its tolerance (kovane)", kovane, {.starts = "CWTOL"}, "CWTOL 1.5406",
       {"CWTOL, line 5 of half.sat ('CWTOL 1.5406'): it gives no tolerance (it gives fewer than 2 values: value 2 is missing); 0.3 is taken"}, "half.kup"},
      {"a TOFTOL without its tolerance (kovane)", kovane, {.starts = "CWTOL"}, "TOFTOL 6200",
       {"TOFTOL, line 5 of half.sat ('TOFTOL 6200'): it gives no tolerance (it gives fewer than 2 values: value 2 is missing); 20.0 is taken"}, "half.kup"},
      {"an NSOL that does not read (kovane)", kovane, {.starts = "NSOL"}, "NSOL many",
       {"NSOL, line 6 of half.sat ('NSOL many'): 'many' is no number; 10 is taken"}, "half.kup"},
      {"a DMAX of one value (valorac)", valorac, {.starts = "DMAX"}, "DMAX 2.8",
       {"Line 7 of rutile.gmx (DMAX 2.8) does not read: 3.2 0.0 is taken"}, "rutile.bvs"},
      {"a DMAX without values (valorac)", valorac, {.starts = "DMAX"}, "DMAX",
       {"Line 7 of rutile.gmx (DMAX) gives no value: 3.2 0.0 is taken"}, "rutile.bvs"},
      {"a RESTDA that does not read (valorac)", valorac, {.starts = "DMAX"}, "DMAX 3.0 0\nRESTDA 2.9 6O",
       {"Line 8 of rutile.gmx (RESTDA 2.9 6O) does not read: 2.5 45.0 is taken"}, "rutile.bvs"},
      {"a TOL that does not read (valorac)", valorac, {.starts = "DMAX"}, "DMAX 3.0 0\nTOL abc",
       {"Line 8 of rutile.gmx (TOL abc) does not read: 30.0 is taken"}, "rutile.bvs"},
      {"a TOL below 0.001 (valorac)", valorac, {.starts = "DMAX"}, "DMAX 3.0 0\nTOL 0.0005",
       {"Line 8 of rutile.gmx (TOL 0.0005) gives a tolerance below 0.001: 30.0 is taken"}, "rutile.bvs"},
      {"a PERCOLATION without its value (valorac)", valorac, {.starts = "DMAX"}, "DMAX 3.0 0\nPERCOLATION",
       {"Line 8 of rutile.gmx (PERCOLATION) gives no value: 3.0 is taken"}, "rutile.bvs"},
      {"a second CELL of two values (corvex)", corvex, {.starts = "CELL"}, "CELL 8 9 10 90 100 90\nCELL 7 7",
       {"Line 3 of water.gmx ('CELL 7 7'): the six values of the cell cannot be read (it ends before value 3): the line is "
        "passed over"},
       "water.tpcr"},
      {"a frame that does not read (corvex)", corvex, {.starts = "xyz_frame"},
       "xyz_frame 0.3 0.25 0.25  0.25 0.35 0.25  0.25 0.25 x",
       {"Line 11 of water.gmx ('xyz_frame 0.3 0.25 0.25  0.25 0.35 0.25  0.25 0.25 x'): the nine values of the frame "
        "cannot be read ('x' is no number): the line is passed over"},
       "water.tpcr"},
      {"a PDF_RANGE of two values (Pairan)", pairan, {.starts = "PDF_RANGE"}, "PDF_RANGE 1.5 0.02",
       {"Line 2 of ni.gmx (PDF_RANGE 1.5 0.02) does not read: the grid 0.1 0.01 20.0 is taken"}, "ni_pdf.out"},
      {"a QMAX without its value (Pairan)", pairan, {.starts = "SCALE_FACTOR"}, "SCALE_FACTOR 0.9\nQMAX",
       {"Line 6 of ni.gmx (QMAX) gives no value: 0.0 is taken"}, "ni_pdf.out"},
      {"a MODIF that does not read (Pairan)", pairan, {.starts = "SCALE_FACTOR"}, "SCALE_FACTOR 0.9\nMODIF 0.9 1O 0",
       {"Line 6 of ni.gmx (MODIF 0.9 1O 0) does not read: 0.95 10.0 0.0 is taken"}, "ni_pdf.out"},
      {"a GLOBAL_ITERATIONS that does not read (Pairan)", pairan, {.starts = "SCALE_FACTOR"},
       "SCALE_FACTOR 0.9\nGLOBAL_ITERATIONS many", {"Line 6 of ni.gmx (GLOBAL_ITERATIONS many) does not read: 1 is taken"},
       "ni_pdf.out"},
      {"a phase without its concentration (Pairan)", pairan, {.starts = "Cell"}, "PHASE_Ni\nCell  3.524 3.524 3.524 90 90 90",
       {"Line 7 of ni.gmx (PHASE_Ni) gives no value: the concentration 1.0 is taken"}, "ni_pdf.out"},
      {"a DNS without its value (Pairan)", pairan, {.starts = "Atom"}, "Atom  Ni1  Ni  0.0 0.0 0.0  0.40  1.0\nDNS",
       {"Line 10 of ni.gmx (DNS) gives no value: -1.0 (the density of the atoms) is taken"}, "ni_pdf.out"},
      {"an RCUT that does not read (Pairan)", pairan, {.starts = "Atom"}, "Atom  Ni1  Ni  0.0 0.0 0.0  0.40  1.0\nRCUT 1.5.1",
       {"Line 10 of ni.gmx (RCUT 1.5.1) does not read: 0.0 is taken"}, "ni_pdf.out"},
      {"an SRATIO that does not read (Pairan)", pairan, {.starts = "Atom"}, "Atom  Ni1  Ni  0.0 0.0 0.0  0.40  1.0\nSRATIO ?",
       {"Line 10 of ni.gmx (SRATIO ?) does not read: 1.0 is taken"}, "ni_pdf.out"},
      {"a SUPCEL of two values (Pairan)", pairan, {.starts = "Atom"}, "Atom  Ni1  Ni  0.0 0.0 0.0  0.40  1.0\nSUPCEL 2 2",
       {"Line 10 of ni.gmx (SUPCEL 2 2) does not read: the super-cell as it was (1 1 1) is taken"}, "ni_pdf.out"},
      {"a Lambda that is no number (Sablon)", sablon, {.starts = "Lambda"}, "Lambda 0x10",
       {"Line 5 of srtio3.gmx (Lambda 0x10) does not read ('0X10' is no number): 1.56 is taken"}},
      {"a SupCel that does not read (Sablon)", sablon, {.starts = "Lambda"}, "Lambda 1.56\nSupCel 2 2 N",
       {"Line 6 of srtio3.gmx (SupCel 2 2 N) does not read: the super-cell as it was (1 1 1) is taken"}},
      {"a Pattern line of two values (Sablon)", sablon, {.starts = "Pattern"}, "Pattern 5 0.1",
       {"Line 7 of srtio3.gmx (Pattern 5 0.1) does not read (it ends before value 3): 1.0 0.05 140.0 is taken"}},
      {"a UVWX line of two values (Sablon)", sablon, {.starts = "UVWX"}, "UVWX    0.1 0.2",
       {"Line 6 of srtio3.gmx (UVWX    0.1 0.2) does not read (it ends before value 3): 0.02 -0.02 0.12 0.0015 is taken"}},
      {"a RandomB that does not read (Sablon)", sablon, {.starts = "Lambda"}, "Lambda 1.56\nRandomB x",
       {"Line 6 of srtio3.gmx (RandomB x) does not read ('X' is no number): 0.5 is taken"}},
      {"a Size_LG of one value (Sablon)", sablon, {.starts = "Size_LG"}, "Size_LG 100",
       {"Line 9 of srtio3.gmx (Size_LG 100) does not read (it ends before value 2): 4900.0 4900.0 is taken"}},
      {"a Backgd that is no finite number (Sablon)", sablon, {.starts = "Backgd"}, "Backgd nan",
       {"Line 8 of srtio3.gmx (Backgd nan) does not read ('NAN' is no finite number): 20.0 is taken"}},
      {"pixel sizes that do not read (Kaleo)", kaleo, {.starts = "pixel_mm_hv"}, "pixel_mm_hv x 2",
       {" => Line 8 of psd.gmx (pixel_mm_hv x 2) does not read ('x' is no number): the pixel sizes 2.5 1.5625 are taken"}},
      {"pixel counts that do not read (Kaleo)", kaleo, {.starts = "nh_nv_pixels"}, "nh_nv_pixels 1024 five",
       {" => Line 7 of psd.gmx (nh_nv_pixels 1024 five) does not read ('five' is no number): the pixel counts 640 256 are taken"}},
      {"a dimension that does not read (the toolbar's rivano.dim)", rivbar, {.starts = "MaxREFLX"},
       "MaxREFLX =x1 ! refl", {"Line 2 of rivano.dim (MaxREFLX =x1 ! refl) does not read (Bad integer for item 1 in list input): 20000 is taken"}},
      {"a fraction that does not read (the toolbar's rivano.dim)", rivbar, {.starts = "shorten"}, "shorten = half",
       {"Line 5 of rivano.dim (shorten = half) does not read (Bad real number in item 1 of list input): 0.7 is taken"}},
      // A null or a slash leaves the viewer's value of the cell or the box as it stands; a line
      // that ends before its last value is the one that takes the default whole.
      {"a null gamma in CELL (lumeno)", lumeno, {.starts = "CELL"}, "CELL 4.5941 4.5941 2.9589 90 90 1*",
       {"Line 3 (CELL 4.5941 4.5941 2.9589 90 90 1*), CELL: value 6 is a null: the cell 4.5941 4.5941 2.9589 90 90 90 is taken"}},
      {"a slash before gamma in CELL (lumeno)", lumeno, {.starts = "CELL"}, "CELL 4.5941,4.5941,2.9589,90,90 /",
       {"CELL: a slash ends the values before value 6: the cell 4.5941 4.5941 2.9589 90 90 90 is taken"}},
      {"a CELL line one value short (lumeno)", lumeno, {.starts = "CELL"}, "CELL 4.5941 4.5941 2.9589 90 90",
       {"CELL: it ends before value 6: the cell 10 10 10 90 90 90 is taken"}},
      {"a null in BOX (lumeno)", lumeno, {.starts = "BOX"}, "BOX -0.010,1.010,,1.010,-0.010,1.010",
       {"BOX: value 3 is a null: the box -0.01 1.01 -0.15 1.01 -0.01 1.01 is taken"}},
  };
  // The values that the phrases quote as taken, such as 3.2 0.0 for DMAX, are the programs'
  // defaults; changing a default means changing its phrase here.
  return f;
}

// A suite of its own, so that the fallbacks can be run or filtered apart from the forms; its
// parameter is an index into Fallbacks().
class Fallbacks_Said : public ::testing::TestWithParam<std::size_t> {};

// There is no base run to compare with: the proof is the text of the messages and a status of 0.
// Whether the program then really used the value it names is not looked at here.
TEST_P(Fallbacks_Said, TheValueTakenIsTold) {
  const Fallback& c = Fallbacks()[GetParam()];
  const fs::path root = fs::path(testing::TempDir()) / ("fallback_" + std::to_string(GetParam()));
  // Clears what an earlier test that ended at an ASSERT may have left under the same index.
  fs::remove_all(root);
  Reader_Run run;
  // No number and no beginning given: the whole file is replaced. This has to be asked before the
  // search for the line, which would have nothing to look for.
  if (c.at.line == 0 && c.at.starts.empty()) {
    // The function receives the file's text and gives back the new one; here the old text is
    // ignored. An empty line in the entry thus makes an empty file, not a file with one blank
    // line.
    run = reader_runs::Run_Reader_On(c.files, root / "run", [&](const std::string&) { return c.line; });
  } else {
    const std::vector<std::string> fresh = Split_Lines(Slurp(reader_runs::Source_File(c.files).string()));
    const int n = reader_runs::Line_Of(fresh, c.at.line, c.at.starts, c.at.after);
    // A keyword renamed in the example file ends the test here with a clear message, instead of a
    // run on an unchanged file that says nothing.
    ASSERT_GT(n, 0) << c.name << ": no line";
    run = reader_runs::Run_Reader(c.files, root / "run", n, c.line);
  }
  // EXPECT, so that the phrases are still searched when the run failed; together they show whether
  // it stopped before or after its message.
  EXPECT_EQ(run.outcome.status, 0) << run.text();
  // Read once for all the phrases. An entry without a listing gets an empty text, which the loop
  // does not look at.
  const std::string listing = c.listing.empty() ? std::string() : Slurp((run.folder / c.listing).string());
  for (const std::string& s : c.says) {
    // The plain screen output is searched, not the flattened text that the refusals use, so the
    // wording and the blanks are held exactly.
    EXPECT_NE(run.outcome.out.find(s), std::string::npos) << "the screen does not say '" << s << "'\n" << run.outcome.out;
    if (!c.listing.empty()) {
      EXPECT_NE(listing.find(s), std::string::npos) << c.listing << " does not say '" << s << "'";
    }
  }
  // Not reached when the line was not found; in that case no run was made and there is nothing to
  // keep.
  fs::remove_all(root);
}

// The names come from the entries, so a filter can pick one fallback by its words whatever its
// position in the table.
INSTANTIATE_TEST_SUITE_P(Fallbacks, Fallbacks_Said, ::testing::Range<std::size_t>(0, Fallbacks().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) { return Test_Name(Fallbacks()[i.param].name); });

// ------------------------------------------------------------------ the refusals
// A line (or the whole file) that a reader refuses: the run ends with a non-zero status, and
// says why, naming the file and the line, on the screen, and on standard error where
// the program has one apart.
struct Refusal {
  // Shown in the test's name; the program or reader stands in parentheses at its end in most
  // entries, which tells equal faults in different readers apart.
  std::string name;
  Reader_Files files;
  Line_At at;                       // the line replaced (line 0: the whole file is `line`)
  // An empty text has two meanings, told apart by the place: with a line given it makes that line
  // blank, as for the propagation vector, and without one it makes the whole file empty.
  std::string line;
  // Blanks are shrunk and wrapped lines joined before the search, so a phrase may run over the
  // line breaks of the message, unlike those of the fallbacks.
  std::vector<std::string> says;    // what the run must say
  // The phrases are then searched in standard error alone as well as in the whole text of the run,
  // so a message that went to the screen only does not pass.
  bool on_error = false;            // on standard error too
};

// The counterpart of Fallbacks(): here the reader has no value it could take, and going on would
// compute with something the file does not say. Kinds of fault include bad numbers, files that end
// early, NUL bytes and counts out of range.
const std::vector<Refusal>& Refusals() {
  const auto rivanoc = [](std::vector<std::string> folders, std::string file, std::string code) {
    return Reader_Files{std::move(folders), std::move(file), {"rivanoc", code}};
  };
  const auto call = [](std::string folder, std::string file, reader_calls::Call c) {
    return Reader_Files{{std::move(folder)}, std::move(file), {}, std::move(c)};
  };
  // The program itself is run on this example, so that its exit status and standard error can be
  // checked; the first table reads the same file through a direct call.
  const Reader_Files magnetic = rivanoc({"examples/magnetic"}, "magnetic.pcr", "magnetic");
  const std::string pat = "tests/data/number_rule/patterns";
  // cor1 and cor2 rewrite a file of the same name from two folders, one for each layout of the
  // corrections; which one is read decides the words of the refusal.
  const Reader_Files cor1 = rivanoc({pat, "tests/data/list_forms/cor1"}, "ins11.cor", "ins11");
  const Reader_Files cor2 = rivanoc({pat, "tests/data/list_forms/cor2"}, "ins11.cor", "ins11");
  const Reader_Files more_bac = rivanoc({pat, "tests/data/list_forms/more_bac"}, "ins11_1.bac", "ins11");
  const Reader_Files shp = call("tests/data/list_forms/shp", "ins11.shp", reader_calls::Numerical_Profile_Reader("ins11"));
  const Reader_Files sifterc{{"tools/sifterc/examples"}, "nio.red", {"sifterc", "nio"}};
  const Reader_Files kovane{{"tools/kovane/examples"}, "half.sat", {"kovane", "half"}};
  const Reader_Files valorac{{"tools/valorac/examples"}, "rutile.gmx", {"valorac", "rutile"}};
  // The file rewritten is the reflection list, while the command names the input file that leads
  // to it.
  const Reader_Files fourier{{"tests/data/list_forms/fourier"}, "rutile.fou", {"fourier", "rutile.inp"}};
  std::string numbers;   // a reflection line of 2,000 numbers: lines run together
  // 400 times five numbers make the 2,000 that the message must count.
  for (int k = 0; k < 400; ++k) numbers += " 1 0 0 4.0 0.0";
  // Makes one entry for each bad spelling of a population, with the rest of the line left as it
  // should be. The lambda holds references to locals of this function, which is fine because it is
  // called while the table is being built and not kept.
  const auto domain = [&](const std::string& value) {
    // The value appears in the line as written and in the phrase in capitals, as the program
    // quotes it: domain("0.5x") writes "0.5x" and expects "'0.5X' is no number". The three values
    // after it are sound, so the fault can lie in the first one only.
    return Refusal{"a magnetic-domain population " + value + " (rivanoc)", magnetic, {.starts = "MAGDOM  u,v,w"},
                   "MAGDOM  u,v,w,0.5 : " + value + " 0.3 0.0 0.0",
                   {"Error reading population of magnetic domains", "line 207 of magnetic.pcr",
                    "'" + ftext::Upper(value) + "' is no number"},
                   true};
  };
  // Lines with a NUL byte are put together from std::string("WA") + '\0' + "VE 1.2": written as
  // one literal, the text would be cut at the NUL when it is turned into a string. The messages
  // show the byte as <NUL>, and the column they give, 3 here, is that of the NUL itself.
  static const std::vector<Refusal> r = {
      domain("1E"),
      domain("0.5x"),
      domain("abc"),
      domain("--1"),
      {"a magnetic-domain population of a decimal comma (rivanoc)", magnetic, {.starts = "MAGDOM  u,v,w"},
       "MAGDOM  u,v,w,0.5 : 1,5 0.0",
       {"line 207 of magnetic.pcr: 'MAGDOM u,v,w,0.5 : 1,5 0.0' the 4 populations and codes of the MAGDOM line cannot be "
        "read (it ends before value 4): is a decimal comma meant?"},
       true},
      // A moment operator one component short would read its third component as the phase.
      {"a moment operator without its phase (rivanoc)", magnetic, {.starts = "MSYM u,v,w,0.0"}, "MSYM u,v,w",
       {"Error reading the MSYM operator of phase 3: MSYM u,v,w",
        "line 223 of magnetic.pcr: it gives 2 components before its last comma, where three and the phase"},
       true},
      {"a moment operator of a character it cannot hold (rivanoc)", magnetic, {.starts = "MSYM u,v,w,0.0"},
       "MSYM u,v,2w,0.0",
       {"Error reading the MSYM operator of phase 3: MSYM u,v,2w,0.0",
        "line 223 of magnetic.pcr: Invalid character... 2 in Sym. Op."},
       true},
      {"a magnetic-domain operator without its value (rivanoc)", magnetic, {.starts = "MAGDOM  u,v,w"},
       "MAGDOM  u,v,w : 0.5 0.0",
       {"Error reading a magnetic domain of Phase", "line 207 of magnetic.pcr: the operator 'U,V,W' does not read: it gives 2"},
       true},
      {"a semicolon in the WAVE line (rivanoc)", rivanoc({"examples/rutile", "tests/data/number_rule/irf"}, "rutile.irf", "rutile"),
       {.starts = "WAVE"}, "WAVE 1.540560;1.544390;0.50000",
       {"line 4 holds '1.540560;1.544390;0.50000', which is no number: a semicolon parts no values (blanks or commas do)"},
       true},
      {"an empty integrated intensity file (rivanoc)", rivanoc({"examples/sxtal"}, "catio3_sx.int", "catio3_sx"), {}, "",
       {"The integrated intensity file catio3_sx.int is empty"}, true},
      {"a format line without its closing parenthesis (rivanoc)", rivanoc({"examples/sxtal"}, "catio3_sx.int", "catio3_sx"),
       {.line = 2}, "(3i4,2f10.2,i4,3f8.4",
       {"Error reading the format item in the integrated intensity file, line 2 of catio3_sx.int: '(3i4,2f10.2,i4,3f8.4' "
        "is no format of its reflections, such as (3i4,2f10.2) (it does not end with its closing parenthesis)"},
       true},
      {"an integrated intensity file of no format line (rivanoc)", rivanoc({"examples/sxtal"}, "catio3_sx.int", "catio3_sx"),
       {}, "garbage\nmore garbage\n",
       {"Error reading the format item in the integrated intensity file, line 2 of catio3_sx.int: 'more garbage' is no "
        "format of its reflections, such as (3i4,2f10.2), and the file ends there"},
       true},
      // A blank line where the vector is due: passing over it took the first reflection for it.
      {"a blank line where the propagation vector is due (rivanoc)",
       rivanoc({"refine/sxtal/tests/data"}, "sx_moved_vector.int", "sx_moved_vector"), {.line = 5}, "",
       {"line 5 of the integrated intensity file sx_moved_vector.int is blank where propagation vector 1 (index kx ky kz) "
        "is due",
        "Error reading the k-vectors!!"},
       true},
      // The count is read once the pattern block is read: the line named is the VARY line's.
      {"a count after back_ beyond the background's coefficients (rivanoc)", rivanoc({"examples/rutile"}, "rutile.pcr", "rutile"),
       {.starts = "!NCY"}, "VARY back_ 9",
       {"Count after back_ on the VARY line of pattern 1:9", "Allowed range: 0 to 6",
        "Please check your input file at line: 8 of rutile.pcr !"},
       true},
      // A file that ends before the values a read wants: where it ends, and the value missing.
      {"an empty additional background file (rivanoc)", more_bac, {}, "",
       {"the file ins11_1.bac is empty: the 6 values of the background profile cannot be read (it ends before value 1)"}, true},
      {"an additional background file of its title only (rivanoc)", more_bac, {}, "Background\n",
       {"the file ins11_1.bac ends after its line 1: the 6 values of the background profile cannot be read (it ends before "
        "value 1)"},
       true},
      {"an additional background file one value short (rivanoc)", more_bac, {}, "Background\n 12.0 14.0 16.0\n 16.0 14.0\n",
       {"the file ins11_1.bac ends after its line 3: the 6 values of the background profile cannot be read (it ends before "
        "value 6)"},
       true},
      {"an empty correction file (Cor 2)", cor2, {}, "",
       {"the file ins11.cor is empty: the form, code and number of corrections cannot be read (it ends before value 1)"}, true},
      {"a correction file of its title only (Cor 2)", cor2, {}, "Corrections\n",
       {"the file ins11.cor ends after its line 1: the form, code and number of corrections cannot be read (it ends before "
        "value 1)"},
       true},
      {"a correction file that ends in its coefficients (Cor 2)", cor2, {}, "Corrections\n  2  1  3\n  1.00 0.01 0.01 0.001 0.0\n",
       {"the file ins11.cor ends after its line 3: the 3 corrections cannot be read (it ends before value 6, the deviation "
        "of correction 3)"},
       true},
      {"a count of corrections beyond the table (Cor 2)", cor2, {.line = 2}, "  2  1  151",
       {"Number of intensity corrections out of range (0 to 150): 151 at line 2 of file: ins11.cor"}, true},
      {"a numerical profile file of its title only", shp, {}, "Numerical peak shape\n",
       {"the file ins11.shp ends after its line 1: it ends before value 1 (the number of points and of columns)"}},
      {"a numerical profile file whose points share one line", shp, {},
       "Numerical peak shape\n  3  1  0.5\n  -1.0 0.10 0.10 0.0 1.00 1.00 1.0 0.10 0.10\n",
       {"the file ins11.shp ends after its line 3: it ends before value 1 (point 2)"}},
      // A NUL byte inside a value shows as such, not as a blank.
      {"a NUL byte inside a pair of corrections (Cor 1)", cor1, {.line = 3}, std::string("  60.0  ") + '\0' + "1.01",
       {"Line 3 of the file ins11.cor is no pair of the corrections ('60.0  <NUL>1.01'): '<NUL>1.01' is no number"}, true},
      {"an empty control file (sifterc)", sifterc, {}, "", {"The control file nio.red is empty"}, true},
      {"a NUL byte inside a key of the control file (sifterc)", sifterc, {.starts = "WAVE"}, std::string("WA") + '\0' + "VE 1.2",
       {"Line 8 of nio.red holds a NUL byte at its column 3: 'WA<NUL>VE 1.2'"}, true},
      {"a NUL byte inside a line of the keyword file (Pairan)",
       {{"tests/data/number_rule/pairan"}, "ni.gmx", {"Pairan", "ni"}}, {.starts = "DAMP"}, std::string("DA") + '\0' + "MP 0.03",
       {"Line 6 of ni.gmx holds a NUL byte at its column 3: 'DA<NUL>MP 0.03'"}, true},
      {"a NUL byte after BOX (lumeno)", call("tools/lumeno/examples", "rutile.lmv", reader_calls::Lumeno_Reader),
       {.starts = "BOX"}, std::string("BOX") + '\0' + "-0.010 1.010 -0.010 1.010 -0.010 1.010",
       {"Line 4 holds a NUL byte at its column 4: 'BOX<NUL>-0.010 1.010 -0.010 1.010 -0.010 1.010' (", "rutile.lmv)"}},
      {"an empty settings file (selvane)", call("tools/selvane/examples", "pnma.gmx", reader_calls::Selvane_Keyword_Reader), {}, "",
       {"The settings file ", "pnma.gmx is empty"}},
      {"a position that is not positive (kovane)", kovane, {.starts = "2THETA_LIST", .after = 1}, "-0.1",
       {"The position of observation", "is not a positive number: line 9 of half.sat"}, true},
      {"a BVPAR line whose values a comma joins (valorac)", valorac, {.starts = "BVPAR"}, "BVPARM TI+4 O-2 1.81438,0.31",
       {"line 8 of rutile.gmx, the BVPAR line 'TI+4 O-2 1.81438,0.31', cannot be read"}, true},
      {"a reflection line of 2,000 numbers (fourier)", fourier, {.line = 3}, numbers,
       {"In the Reflections File rutile.fou: line 3", "holds 2000 numbers, where a reflection line holds 15 at most"}, true},
      // A repeat count larger than the run time counts is refused, never cut to one it can.
      {"a repeat count beyond the run time's (sifterc)", sifterc, {.starts = "CELL"}, "CELL 99999999999999999999*4.17",
       {"line 7 of nio.red", "Repeat count overflow in item 1 of list input"}, true},
      {"a repeat count beyond the run time's in a magnetic-domain line (rivanoc)", magnetic, {.starts = "MAGDOM  u,v,w"},
       "MAGDOM  u,v,w,0.5 : 200000001*0.5", {"line 207 of magnetic.pcr", "Repeat count overflow in item 1 of list input"}, true},
      // An F block whose last line lost a value, before the blocks read after it: no pattern
      // with a monitor of 0.
      {"an F block one value short (fetchor)",
       {{"tools/fetchor/examples"}, "012346", {"fetchor", "-ins", "r52", "-dir", "./", "-num", "12346", "-cod", "van"}},
       {.line = 36}, "  1.00000000E+06",
       {"A bad Block F-Type has been found: line 36 holds 1 value where 2 of its count 52 are due",
        "no pattern file written"}, true},
  };
  return r;
}

// The parameter is an index into Refusals(); GoogleTest asks for a class of its own for each set
// of parameterized tests with a different body and table.
class Refusals_Said : public ::testing::TestWithParam<std::size_t> {};

// Passes when the run ends by itself with a status from 1 to 127 and gives each phrase. Outputs
// that the run may have written before it stopped are not looked at.
TEST_P(Refusals_Said, TheRunEndsNamingTheFileAndTheLine) {
  const Refusal& c = Refusals()[GetParam()];
  const fs::path root = fs::path(testing::TempDir()) / ("refusal_" + std::to_string(GetParam()));
  fs::remove_all(root);
  Reader_Run run;
  // The same two ways as for the fallbacks: the whole text replaced, or one line looked up in the
  // unchanged file and rewritten.
  if (c.at.line == 0 && c.at.starts.empty()) {
    run = reader_runs::Run_Reader_On(c.files, root / "run", [&](const std::string&) { return c.line; });
  } else {
    const std::vector<std::string> fresh = Split_Lines(Slurp(reader_runs::Source_File(c.files).string()));
    const int n = reader_runs::Line_Of(fresh, c.at.line, c.at.starts, c.at.after);
    // Without the line there would be no fault to refuse, so the test ends here.
    ASSERT_GT(n, 0) << c.name << ": no line";
    run = reader_runs::Run_Reader(c.files, root / "run", n, c.line);
  }
  // A run that ends with 0 has accepted the line, even if it printed the right words; both are
  // required.
  EXPECT_NE(run.outcome.status, 0) << run.text();
  // Keeps an end by a signal, 128 and more by the shell's convention, from passing as a refusal.
  EXPECT_LT(run.outcome.status, 128) << run.text();
  for (const std::string& s : c.says) {
    // Brings the phrase into the shape Flat() gives the output: "('60.0  <NUL>1.01')" with two
    // blanks would otherwise never be found in a text where such runs have become one.
    const std::string said = std::regex_replace(s, std::regex("  +"), " ");
    EXPECT_NE(Flat(run.text()).find(said), std::string::npos) << "the run does not say '" << s << "'\n" << run.text();
    if (c.on_error) {
      // Flattened on its own: joined with the rest of the output, a phrase could be found that
      // standard error does not hold.
      EXPECT_NE(Flat(run.outcome.err).find(said), std::string::npos)
          << "standard error does not say '" << s << "'\n" << run.outcome.err;
    }
  }
  fs::remove_all(root);
}

// A new entry in Refusals() becomes a test by itself; its name has to be unique within this table
// and may repeat one of another table, as the suites differ.
INSTANTIATE_TEST_SUITE_P(Refusals, Refusals_Said, ::testing::Range<std::size_t>(0, Refusals().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) { return Test_Name(Refusals()[i.param].name); });

// ------------------------------------------------------------------ the ends of the text
struct Text_Ends {
  // Names the reader and not a fault, because the same four changes are made to the file of each
  // entry.
  std::string name;
  // The file must end with a line end, which the test checks, as one of the changes takes exactly
  // that character away.
  Reader_Files files;
  // Unlike the first table, these outputs must exist after the base run, and no entry leaves the
  // list empty.
  std::vector<std::string> compare;
  // false: the reader only looks at the file for the one that reads it, and tells nothing.
  bool tells = true;
};

// Here whole files are changed and no line is singled out, so one entry for each reader of a file
// is enough, however many kinds of line it reads.
const std::vector<Text_Ends>& Ends() {
  // Takes a list of folders, where the helper of the same name in Readers() takes one: some tools
  // need files beside their example to get through a run.
  const auto tool = [](std::vector<std::string> folders, std::string file, std::vector<std::string> command) {
    return Reader_Files{std::move(folders), std::move(file), std::move(command)};
  };
  const auto call = [](std::string folder, std::string file, reader_calls::Call c) {
    return Reader_Files{{std::move(folder)}, std::move(file), {}, std::move(c)};
  };
  const std::string ends = "tests/data/text_ends";
  // Filled by position, with tells as the optional fourth element. One entry sets it to false, the
  // reader of a title, for which a note on the NUL block would be a failure.
  static const std::vector<Text_Ends> e = {
      {"profile file (grafel)", call("tests/data/number_rule/prf", "rutile.prf", reader_calls::Grafel_Prf_Reader("rutile.prf")),
       {"read.txt"}},
      {"resolution file's title (cardel)", call(ends + "/cardel", "d1a.irf", reader_calls::Cardel_Irf_Title_Reader("d1a.irf")),
       {"read.txt"}, false},
      {".sat (kovane)", tool({"tools/kovane/examples"}, "half.sat", {"kovane", "half"}), {"half.kup"}},
      {".red (sifterc)", tool({"tools/sifterc/examples"}, "nio.red", {"sifterc", "nio"}), {"nio.int"}},
      {"symbol file (modana)", tool({"examples/modana"}, "pnma_kx.smb", {"modana", "pnma_kx"}), {"pnma_kx.rv"}},
      {"G(r) file (Pairan)", tool({"tests/data/number_rule/pairan"}, "ni_obs.dat", {"Pairan", "ni"}), {"ni.prf"}},
      {"directive file (fetchor)",
       tool({"tools/fetchor/examples", ends + "/fetchor"}, "run.txt", {"fetchor", "-fil", "run.txt"}), {"van_012346.xys"}},
      {"list of phases (Peltra)", tool({"tools/peltra/examples", ends + "/peltra"}, "rutile.buf", {"Peltra", "rutile.buf"}),
       {"rutile.pcr"}},
      {"structure file (lumeno)", call("tools/lumeno/examples", "rutile.lmv", reader_calls::Lumeno_Reader), {"read.txt"}},
      {"reflections (selvane)",
       call("tests/data/number_rule/selvane", "free.hkl", reader_calls::Selvane_List_Reader("free.hkl", 1, false)),
       {"read.txt"}},
      {"keyword file (selvane)", call("tools/selvane/examples", "pnma.gmx", reader_calls::Selvane_Keyword_Reader),
       {"read.txt"}},
      {"input file (Kaleo)", call("tests/data/list_forms/kaleo", "psd.gmx", reader_calls::Kaleo_Input_Reader("psd.gmx")),
       {"read.txt"}},
      {"tables of irreps (modanaw)", call("tools/modanaw/tests/data", "PIR_data.txt", reader_calls::Irreps_Table_Reader),
       {"read.txt"}},
      {"single-crystal numor (R12)",
       call("fuzz/corpus/sxtal_numor", "r12_001200", reader_calls::Sxtal_Numor_File_Reader("r12_001200", "R12")), {"read.txt"}},
      {"numor frames (R49)",
       call("fuzz/corpus/sxtal_numor", "r49_2frames", reader_calls::Sxtal_Numor_File_Reader("r49_2frames", "R49")),
       {"read.txt"}},
      {"calibration lines (R6)", call("fuzz/corpus/calibration_file", "r6.cal", reader_calls::Calibration_Reader("r6.cal", "R6")),
       {"read.txt"}},
      {"calibration stream (R52)",
       call("fuzz/corpus/calibration_file", "r52.cal", reader_calls::Calibration_Reader("r52.cal", "R52")), {"read.txt"}},
      {"instrument file", call("fuzz/corpus/instrument_file", "full.geom", reader_calls::Instrument_File_Reader("full.geom")),
       {"read.txt"}},
  };
  // An entry's position gives the number of its scratch folder, text_ends_ and the index, and
  // nothing else depends on it.
  return e;
}

// The lines of a text that tell a block of NULs that ends a file.
std::vector<std::string> Nul_Notes(const std::string& text) {
  // Gathers the lines and does not just count them, because the test also takes them out of the
  // warnings and looks into the one that is left for the file and the line.
  std::vector<std::string> n;
  // The phrase searched is the readers' common wording, so a program that words its note otherwise
  // counts as silent and fails the check for exactly one note.
  for (const std::string& l : Split_Lines(text))
    if (l.find("NUL bytes that ends the file") != std::string::npos) n.push_back(l);
  return n;
}

// Its parameter is an index into Ends().
class Text_Ends_Read : public ::testing::TestWithParam<std::size_t> {};

// One base run on the untouched file, then four runs with the file's text changed at its ends.
// Outputs must be equal in all of them, and the warnings too once the note on the NUL block is set
// aside.
TEST_P(Text_Ends_Read, AMarkAndANulBlockAreNoTextOfTheFile) {
  const Text_Ends& c = Ends()[GetParam()];
  const fs::path root = fs::path(testing::TempDir()) / ("text_ends_" + std::to_string(GetParam()));
  fs::remove_all(root);
  // A null function in place of a change: the file goes into the run as it is.
  const Reader_Run base = reader_runs::Run_Reader_On(c.files, root / "base" / "run", nullptr);
  ASSERT_EQ(base.outcome.status, 0) << c.name << " does not read its own file\n" << base.text();
  // Checked on the base side before anything is compared, so that an output misspelled in the
  // table is reported as such.
  for (const std::string& out : c.compare) ASSERT_TRUE(fs::exists(base.folder / out)) << c.name << " writes no " << out;
  const std::string blank_ended = Slurp(reader_runs::Source_File(c.files).string());
  // Comes before the next check because back() has no defined result on an empty string.
  ASSERT_FALSE(blank_ended.empty());
  // The third change cuts off the last character; if that were not the line end, it would cut the
  // data.
  ASSERT_EQ(blank_ended.back(), '\n') << c.name << ": the file's last line has no end";
  // The number of the file's last line, from which the line where each NUL block begins is worked
  // out.
  const int lines = static_cast<int>(Split_Lines(blank_ended).size());
  // Made with the count and the character; a literal of NULs would come out as an empty string.
  const std::string nuls(300, '\0');
  // A local type that hides the Form of the list-directed lines within this test; it changes a
  // whole text instead of holding one line.
  struct Form {
    std::string name;
    std::function<std::string(const std::string&)> change;
    // The number the note must give for the block, or 0 when the change adds no NULs and the run
    // has nothing to say.
    int line;   // where the block begins (0: none)
  };
  const std::vector<Form> forms = {
      {"a byte-order mark", [](const std::string& t) { return std::string(ftext::Byte_Order_Mark) + t; }, 0},
      {"NULs after the last line", [&](const std::string& t) { return t + nuls; }, lines + 1},
      {"NULs in place of the last line end", [&](const std::string& t) { return t.substr(0, t.size() - 1) + nuls + "\n"; },
       lines},
      {"a mark, and NULs with line ends among them",
       [&](const std::string& t) { return std::string(ftext::Byte_Order_Mark) + t + nuls + "\r\n" + nuls + "\n  \n"; },
       lines + 1},
  };
  int k = 0;
  for (const Form& f : forms) {
    SCOPED_TRACE(c.name + ", " + f.name);
    // The change is handed over as a function from old text to new, so the run is made from the
    // source file each time and no change adds to the one before.
    const Reader_Run run = reader_runs::Run_Reader_On(c.files, root / ("f" + std::to_string(++k)) / "run", f.change);
    // The later checks on outputs and notes make sense for a run that ended like the base run,
    // hence ASSERT.
    ASSERT_EQ(run.outcome.status, base.outcome.status) << run.text();
    for (const std::string& out : c.compare)
      EXPECT_EQ(Comparable(run.folder / out, run.folder), Comparable(base.folder / out, base.folder)) << out << " differs";
    // A copy that is cut down below; the note on the NUL block names a line of a file and is
    // therefore among the warnings.
    std::multiset<std::string> warned = Warnings(run.text());
    const std::vector<std::string> notes = Nul_Notes(run.text());
    // Erasing by value removes all equal lines at once and does nothing when the note was not
    // counted as a warning. What is left must match the base run.
    for (const std::string& n : notes) warned.erase(n);
    EXPECT_EQ(warned, Warnings(base.text())) << run.text();
    // Two cases ask for no note at all: a byte-order mark alone, which is passed over in silence,
    // and a reader that leaves the telling to another.
    if (f.line == 0 || !c.tells) {
      EXPECT_TRUE(notes.empty()) << run.text();
      continue;
    }
    // ASSERT, because the next check takes the first note out of the list. More than one would
    // mean that the file was read twice with a note each time, or that parts of the block were
    // told apart.
    ASSERT_EQ(notes.size(), 1u) << "the block is not told once\n" << run.text();
    // The single note must hold both the file and the line itself, as it is searched alone and not
    // with the rest of the output.
    EXPECT_TRUE(Names_Line(notes[0], c.files.file, f.line)) << notes[0];
  }
  // The folders of the base run and of the four changes go together, since they lie under one
  // root.
  fs::remove_all(root);
}

// Each entry gives one test that covers all four changes; the trace line tells which of them
// failed.
INSTANTIATE_TEST_SUITE_P(Ends, Text_Ends_Read, ::testing::Range<std::size_t>(0, Ends().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) { return Test_Name(Ends()[i.param].name); });

}  // namespace
