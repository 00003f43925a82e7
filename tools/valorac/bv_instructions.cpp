/*
 * Turns the lines of a structure file into the settings of a bond-valence run. Each line is
 * trimmed and set in upper case, and its opening letters are tried against the keywords in order;
 * a line that matches none is passed over. Values go into the caller's BV_Instructions, where a
 * later line overwrites an earlier one and parameter lines pile up in lists. Numbers that do not
 * read take defaults and leave a note, while a full list or an empty grid ends the reading with a
 * message.
 */
#include "tools/valorac/bv_instructions.h"

#include "lib/tables/chemical_tables.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace valorac {

namespace {

// Only the opening letters count, so longer words match too: TITL takes TITLE, and BVEL would take
// BVELPAR. The order of the tests below rests on this.
bool Starts(const std::string& up, const char* key) { return up.rfind(key, 0) == 0; }

// the characters after the first blank of the line, leading blanks removed
std::string Rest(const std::string& line) {
  const std::size_t b = line.find(' ');
  if (b == std::string::npos) return "";
  const std::size_t s = line.find_first_not_of(' ', b);
  return s == std::string::npos ? "" : line.substr(s);
}

// characters from position from (1-based) on
std::string From(const std::string& s, std::size_t from) {
  return from - 1 < s.size() ? s.substr(from - 1) : std::string();
}

}  // namespace

// On false, ins keeps what was set up to the refused line. Apart from Notes nothing in ins is
// cleared here, so a second call on the same object would add to its lists.
bool Read_BV_Instructions(const std::vector<std::string>& lines, BV_Instructions& ins, std::string& message,
                          const std::string& file) {
  message.clear();
  ins.Notes.clear();
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const std::string& raw = lines[at];
    const std::string text(ftext::Trim(ftext::Adjustl(raw)));
    const std::string up = ftext::Upper(text);
    // A line of more values than its keyword reads: the rest is passed over, and said.
    auto more = [&](const std::string& values, std::size_t read) {
      const std::size_t held = fortio::Count_List_Numbers(values);
      if (held > read)
        ins.Notes.push_back(" => " + fortio::Extra_Values_Note(file, static_cast<long long>(at) + 1, held, read,
                                                                fortio::Has_Digit_Comma(values)));
    };
    // A value left out or that does not read takes its default, and says so (with why, what
    // the read of the line lacked: "it ends before value 2", "value 1 is a null").
    auto note = [&](const std::string& taken, const fortio::Status& st = fortio::Status{}) {
      const std::size_t b = up.find(' ');
      const bool blank = b == std::string::npos || up.find_first_not_of(' ', b) == std::string::npos;
      ins.Notes.push_back(" => Line " + std::to_string(at + 1) + " of " + file + " (" + text + ")" +
                          (blank ? " gives no value: " : " does not read: ") + taken + " is taken" +
                          (blank || st.ok() ? std::string() : " (" + fortio::List_Failure_Why(st) + ")"));
    };
    if (Starts(up, "TITL")) {
      // the text after the keyword (TITL or TITLE), whatever its spelling
      ins.Title = ftext::Fixed(Rest(up), 256);
      continue;
    }
    auto add = [&](std::vector<std::string>& list, const std::string& s, const char* key) {
      if (static_cast<int>(list.size()) >= Max_Instruction_Lines) {
        if (message.empty())
          message = " => More than " + std::to_string(Max_Instruction_Lines) + " " + key +
                    " lines: the line \"" + text + "\" cannot be kept";
        return false;
      }
      list.push_back(ftext::Fixed(s, 80));
      return true;
    };
    if (Starts(up, "BVPAR")) {
      ins.BVPar = true;
      if (!add(ins.BVPar_Lines, Rest(up), "BVPAR")) return false;
      // Pushed only after add succeeds, so entry i here is the file line of entry i of
      // BVPar_Lines.
      ins.BVPar_At.push_back(at + 1);
      continue;
    }
    if (Starts(up, "LMV_CMD")) {
      if (!add(ins.LMV_Lines, Rest(text), "LMV_CMD")) return false;
      continue;
    }
    // Must stand before the map test, because BVEL also matches BVELPAR; the continue keeps a
    // parameter line from being read as a map.
    if (Starts(up, "BVELPAR")) {
      ins.BVELPar = true;
      if (!add(ins.BVELPar_Lines, Rest(up), "BVELPAR")) return false;
      ins.BVELPar_At.push_back(at + 1);
      continue;
    }
    if (Starts(up, "DMAX")) {
      float a = 0, b = 0;
      // Both values stand or fall together: "DMAX 3.5" ends before its second value, so 3.2 and
      // 0.0 are taken and the 3.5 is dropped.
      if (const fortio::Status st = fortio::Read_List(From(up, 5), a, b); !st.ok()) {
        ins.Dmax = 3.2f;
        ins.Dangl = 0.0f;
        note("3.2 0.0", st);
      } else {
        ins.Dmax = a;
        ins.Dangl = b;
        more(From(up, 5), 2);
      }
      continue;
    }
    if (Starts(up, "RESTDA")) {
      float a = 0, b = 0;
      if (const fortio::Status st = fortio::Read_List(From(up, 7), a, b); !st.ok()) {
        ins.Rdmax = 2.5f;
        ins.Ramin = 45.0f;
        note("2.5 45.0", st);
      } else {
        ins.Rdmax = a;
        ins.Ramin = b;
        more(From(up, 7), 2);
      }
      continue;
    }
    // No continue here: the line goes on to the RESTR test, which matches it too, so naming a
    // restraints file also turns Restr on.
    if (Starts(up, "RESTR_FILE")) {
      ins.Restr_File = true;
      ins.Restraints_File = ftext::Fixed(Rest(text), 256);
    }
    if (Starts(up, "SOFTBVS")) {
      ins.SoftBVS = true;
      continue;
    }
    if (Starts(up, "TOL")) {
      float t = 0;
      if (const fortio::Status st = fortio::Read_List(From(up, 4), t); !st.ok()) {
        t = 30.0f;
        note("30.0", st);
      } else {
        more(From(up, 4), 1);
        if (t < 0.001f) {
          t = 30.0f;
          ins.Notes.push_back(" => Line " + std::to_string(at + 1) + " of " + file + " (" + text +
                              ") gives a tolerance below 0.001: 30.0 is taken");
        }
      }
      ins.Tol = t;
      continue;
    }
    if (Starts(up, "DISTAN")) ins.Distan = true;
    if (Starts(up, "RESTR")) ins.Restr = true;
    if (Starts(up, "OUTMAP")) {
      ins.OutMap = true;
      if (up.find("ONDA") != std::string::npos) ins.Onda = true;
    }
    if (Starts(up, "PERCOLATION")) {
      float e = 0;
      const fortio::Status st = fortio::Read_List(From(up, 12), e);
      ins.Emax = st.ok() ? e : 3.0f;
      if (!st.ok()) note("3.0", st);
      else more(From(up, 12), 1);
      ins.Percolation = true;
    }
    // The blank in "MAP " keeps out words that merely begin with MAP. For both keywords the values
    // start at position 5.
    const bool map_line = Starts(up, "MAP ") || Starts(up, "BVEL");
    if (map_line) {
      int na = 0, nb = 0, nc = 0;
      std::string sp(4, ' ');
      float dd = 0, delta = ins.Delta;
      const std::string args = From(up, 5);
      // Delta is optional: the read with six values is tried first and, if it fails, the five
      // without it are read again from the start. Delta then keeps the value it had in ins.
      if (fortio::Read_List(args, na, nb, nc, fortio::Chars{sp, 4}, dd, delta).ok()) {
        ins.Delta = delta;
      } else if (const fortio::Status st = fortio::Read_List(args, na, nb, nc, fortio::Chars{sp, 4}, dd); !st.ok()) {
        na = nb = nc = 32;
        sp = "    ";
        dd = 4.0f;
        note("the grid 32 32 32, no species and 4.0", st);
      }
      ins.Na = na;
      ins.Nb = nb;
      ins.Nc = nc;
      // A grid without a point along an axis would be no map at all, and the run would name
      // a map file it never wrote.
      if (na < 1 || nb < 1 || nc < 1) {
        message = "The grid of a map needs at least one point along each axis: " + std::to_string(na) + " x " +
                  std::to_string(nb) + " x " + std::to_string(nc);
        return false;
      }
      ins.Species = ftext::Fixed(sp, 4);
      ins.Dd = dd;
      std::string chem(2, ' ');
      gemlat::Get_Chem_Symbol(ins.Species, chem);
      ins.Chem_Symbol = ftext::Upper(chem);
      const std::size_t plus = ins.Species.find('+'), minus = ins.Species.find('-');
      float q = 0;
      // The sign is left out after a plus and kept for a minus: "LI+1" reads 1 and "O-2" reads -2.
      // When the rest does not read, Charge stays as it was.
      if (plus != std::string::npos) {
        if (fortio::Read_List(ins.Species.substr(plus + 1), q).ok()) ins.Charge = q;
      } else if (minus != std::string::npos) {
        if (fortio::Read_List(ins.Species.substr(minus), q).ok()) ins.Charge = q;
      }
      // A map of bond-valence sums is always of the soft sums, also in instructions that
      // are refused later.
      if (Starts(up, "MAP")) {
        ins.Sum_Map = true;
        ins.SoftBVS = true;
      } else {
        ins.BVEL_Map = true;
      }
    } else if (Starts(up, "VDIST")) {
      ins.VDist = true;
    }
  }
  return true;
}

}  // namespace valorac
