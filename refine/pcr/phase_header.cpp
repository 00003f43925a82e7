#include "refine/pcr/phase_header.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/magnetic/magnetic_structure_types.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {
namespace {

constexpr const char* kJtyp_Why = "the phase is calculated for the Job of its pattern";

using namespace pcr;

constexpr int kMaxBvsNames = 16;   // names on one bond-valence line
constexpr std::size_t kPhaseNameWidth = 164;   // columns of the name line the reader takes

Phase_Record& Ph(int iph) { return Pcr_Model_State().Phases[static_cast<std::size_t>(iph - 1)]; }

// Reads lines whole (cut to len) until one does not begin with "!" after left adjustment.
bool Next_Line(std::string& line, std::size_t len, int& count) {
  std::string l;
  while (Read_Whole_Line(l)) {
    ++count;
    const std::string a = ftext::Adjustl(ftext::Fixed(l, len));
    if (!a.empty() && a[0] == '!') continue;
    line = ftext::Fixed(l, len);
    return true;
  }
  return false;
}

void Append_Message(const std::string& text) {
  auto& m = gemlat::FindFMT_Messages;
  if (m.Count < 0) m.Count = 0;
  if (m.Count < 5) ++m.Count;
  m.Lines[static_cast<std::size_t>(m.Count - 1)] = ftext::Fixed(text, 132);
}

void Profile_Matching_Error(int iph, int p, bool multi) {
  std::string l1 = fortio::Format("(A,I2)", "  ERROR: You are trying to perform a calculation of intensities without atoms for phase ", iph);
  if (multi) l1 += fortio::Format("(A,I2)", " and pattern #", p);
  Set_Pcr_Error({l1, "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!! "});
}

// The domain fractions of a phase fill the 24 scale-factor slots of each pattern: a larger
// count is refused on the More line that gives it.
// Nvk, negative when -k is to be added, is refused on its codes line beyond the room for
// propagation vectors.
bool Vector_Count_Fits(int iph) {
  const int n = Ph(iph).Nvk;
  if (n >= -gemlat::Max_Mag_Kvec && n <= gemlat::Max_Mag_Kvec) return true;
  Reject_Count(fortio::Format("(A,I0,A)", "Number of propagation vectors (Nvk) of phase ", iph, ":"), n,
               -gemlat::Max_Mag_Kvec, gemlat::Max_Mag_Kvec);
  return false;
}

bool Domain_Count_Fits(int iph) {
  const int n = Ph(iph).N_Domains;
  if (n >= 0 && n <= 24) return true;
  Reject_Count(fortio::Format("(A,I0,A)", "Number of domains of phase ", iph, ":"), n, 0, 24);
  return false;
}

bool Read_Names(const Pcr_Fields& fields, int n, std::vector<std::string>& names) {
  std::array<std::string, kMaxBvsNames> w;
  fortio::Targets t;
  for (auto& s : w) {
    s.assign(4, ' ');
    t.Add(fortio::Chars{s, 4});
  }
  if (!Read_Data_Line(fields, "4444444444444444", t)) return false;
  names.clear();
  for (int k = 0; k < n; ++k) names.push_back(ftext::Trimmed(w[static_cast<std::size_t>(k)]));
  return true;
}

}  // namespace

std::string Normalise_Space_Group_Symbol(std::string_view field) {
  std::string s(field);
  const std::size_t lt = s.find('<');
  if (lt != std::string::npos) s.resize(lt);
  for (char& c : s)
    if (c == '\t') c = ' ';   // a tab before the symbol is a blank too
  s = ftext::Trimmed(ftext::Adjustl(s));
  std::string out;
  for (char c : s) {
    if (c == '\t') c = ' ';
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

namespace {

// The lines of the codes of phase iph in pattern q of the multi-pattern layout.
bool Read_Pattern_Codes(int iph, int q) {
  Phase_Record& ph = Ph(iph);
  auto& pp = ph.Pp[static_cast<std::size_t>(q - 1)];
  int& irf = ph.Irf[static_cast<std::size_t>(q - 1)];
  if (!Read_Data({"Irf Npr Jtyp Nsp_Ref Ph_Shift", Of_Phase_Pattern(iph, q)}, "iiiii", irf, pp.Npr, pp.Jtyp, pp.Nsp_Ref,
                 pp.Ph_Shift))
    return false;
  if (!Flag_In_Range("Irf", irf, -4, 4) || !Flag_In_Range("Npr", pp.Npr, 0, kLast_Profile_Function)) return false;
  if (std::abs(ph.Jbt) == 2 && irf == 0 && Pat(q).Job > 1) {
    Profile_Matching_Error(iph, q, true);
    return false;
  }
  if (Reading_For_Run() && pp.Jtyp != Pat(q).Job) {
    Note_Written_Value("Jtyp", Of_Phase_Pattern(iph, q), kJtyp_Why);
    pp.Jtyp = Pat(q).Job;
  }
  return Read_Data({"Pr1 Pr2 Pr3 Brind Rmua Rmub Rmuc", Of_Phase_Pattern(iph, q)}, "fffffff", pp.Pr[0], pp.Pr[1],
                   pp.Pr[2], pp.Brind, pp.RMu[0], pp.RMu[1], pp.RMu[2]);
}

void Write_Pattern_Codes(Pcr_Text& out, int iph, int q) {
  Phase_Record& ph = Ph(iph);
  const auto& pp = ph.Pp[static_cast<std::size_t>(q - 1)];
  int& irf = ph.Irf[static_cast<std::size_t>(q - 1)];
  // After a run, profile matching is written with Irf 2 (the run has written the
  // phase's file of reflections), except on integrated intensities: Irf 4 selects the
  // lines of the pattern block that follow. A model read for editing keeps the file's
  // Irf: a saved file must not ask for a file of reflections that no run has written.
  if (std::abs(ph.Jbt) == 2 && std::abs(irf) != 4 && Reading_For_Run()) irf = 2;
  out.Put("(A,I3)", "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#", q);
  out.Put("(2I4,I5,2I7)", irf, pp.Npr, pp.Jtyp, pp.Nsp_Ref, pp.Ph_Shift);
  out.Put("(A,I3)", "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#", q);
  out.Put("(7F7.3)", pp.Pr[0], pp.Pr[1], pp.Pr[2], pp.Brind, pp.RMu[0], pp.RMu[1], pp.RMu[2]);
}

}  // namespace

bool Read_Phase_Header(int iph) {
  Run_Header& h = H();
  Phase_Record& ph = Ph(iph);
  // 1. Name line.
  int count = 0;
  std::string name;
  if (!Next_Line(name, kPhaseNameWidth, count)) {
    gemlat::Advance_Line_Counter(count);
    Set_Pcr_Error({fortio::Format("(A,I3)", " Error reading the phase name in PCR file. Phase: ", iph),
                   Missing_Line_Note("the name of phase " + std::to_string(iph), gemlat::FindFMT_Line_Number + 1)});
    return false;
  }
  ph.Phase_Name = ftext::Trimmed(name);
  ph.Mag_Only = ftext::Upper(ftext::Adjustl(name)).find("MAG_ONLY") != std::string::npos;
  gemlat::Advance_Line_Counter(count);
  ph.Name_Line = gemlat::FindFMT_Line_Number;
  // 2. The COMMANDS block.
  if (!Read_Phase_Commands(iph)) return false;
  // 3-4. Codes line, More line, contributions and per-pattern lines.
  const bool single = h.Single_Pattern_Layout;
  auto& p1 = ph.Pp[0];
  if (single) {
    int irf = 0;
    if (!Read_Data({"Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More", Of_Phase(iph)}, "iiifffiiiiifiii",
                   ph.Nat, ph.Dis, ph.Ang, p1.Pr[0], p1.Pr[1], p1.Pr[2], ph.Jbt, irf, ph.Isy, ph.Str,
                   ph.Furth, ph.ATZ, ph.Nvk, p1.Npr, ph.More))
      return false;
    if (!Vector_Count_Fits(iph)) return false;
    if (!Flag_In_Range("Jbt", ph.Jbt, -15, 15) || !Flag_In_Range("Irf", irf, -4, 4) ||
        !Flag_In_Range("Npr", p1.Npr, 0, kLast_Profile_Function))
      return false;
    ph.Irf[0] = irf;
    const bool run = Reading_For_Run();
    // The one-pattern layout gives the phase no pattern type of its own (the More line's,
    // when there is one, is replaced for a run): the phase is calculated for the pattern's
    // kind and job, and the editor shows and writes that.
    p1.Jtyp = Pat(1).Job;
    if (std::abs(ph.Jbt) == 2 && irf == 0 && Pat(1).Job > 1) {
      Profile_Matching_Error(iph, 1, false);
      return false;
    }
    if (ph.More != 0) {
      if (!Read_Data({"Jvi Jdi Hel Sol Mom Ter Brind RMua RMub RMuc Jtyp Nsp_Ref Ph_Shift N_Domains", Of_Phase(iph)},
                     "iiiiiiffffiiii", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom, ph.Ter, p1.Brind, p1.RMu[0], p1.RMu[1],
                     p1.RMu[2], p1.Jtyp, p1.Nsp_Ref, p1.Ph_Shift, ph.N_Domains))
        return false;
      if (!Domain_Count_Fits(iph)) return false;
      if (run && p1.Jtyp != Pat(1).Job) {
        Note_Written_Value("Jtyp", Of_Phase(iph), kJtyp_Why);
        p1.Jtyp = Pat(1).Job;
      }
    }
    ph.Phase_Contribution[0] = 1;
  } else {
    if (!Read_Data({"Nat Dis Ang Jbt Isy Str Furth ATZ Nvk More", Of_Phase(iph)}, "iiiiiiifii", ph.Nat, ph.Dis, ph.Ang, ph.Jbt, ph.Isy, ph.Str, ph.Furth, ph.ATZ, ph.Nvk, ph.More))
      return false;
    if (!Vector_Count_Fits(iph)) return false;
    if (!Flag_In_Range("Jbt", ph.Jbt, -15, 15)) return false;
    if (ph.More != 0 && !Read_Data({"Jvi Jdi Hel Sol Mom Ter N_Domains", Of_Phase(iph)}, "iiiiiii", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom, ph.Ter, ph.N_Domains)) return false;
    if (!Domain_Count_Fits(iph)) return false;
    std::vector<int> contrib(static_cast<std::size_t>(h.NPATT), 0);
    if (!Read_Data({"Contribution*", Of_Phase(iph)}, std::string(82, 'i'), contrib)) return false;
    for (int q = 1; q <= h.NPATT; ++q)
      if (!Flag_In_Range(fortio::Format("(A,I0,A)", "of the contribution to pattern ", q, ","),
                         contrib[static_cast<std::size_t>(q - 1)], 0, 1))
        return false;
    for (int q = 1; q <= h.NPATT; ++q) ph.Phase_Contribution[static_cast<std::size_t>(q - 1)] = contrib[static_cast<std::size_t>(q - 1)];
    for (int q = 1; q <= h.NPATT; ++q) {
      auto& pp = ph.Pp[static_cast<std::size_t>(q - 1)];
      pp.Kept = false;
      pp.Kept_Header.clear();
      pp.Kept_Block.clear();
      if (ph.Phase_Contribution[static_cast<std::size_t>(q - 1)] != 0) {
        if (!Read_Pattern_Codes(iph, q)) return false;
        continue;
      }
      // A pattern the phase does not contribute to: the lines that keep its values there,
      // which the editor reads into the model (the model as it was when they do not read).
      const int first = gemlat::FindFMT_Line_Number + 1;
      pp.Kept_Header = Take_Kept_Lines();
      if (Editor_Model_Build() && !pp.Kept_Header.empty()) {
        const Phase_Record::Per_Pattern before = pp;
        const int irf_before = ph.Irf[static_cast<std::size_t>(q - 1)];
        std::string why;
        pp.Kept = Read_Kept_Lines(pp.Kept_Header, [&] { return Read_Pattern_Codes(iph, q); }, &why);
        if (!pp.Kept) {
          pp = before;
          ph.Irf[static_cast<std::size_t>(q - 1)] = irf_before;
          Note_Unread_Kept_Lines(iph, q, first, "its codes for the pattern", why);
        }
      }
    }
  }
  if (ph.Nat < 0 || Pcr_Model_State().Atom_Offset(iph) + ph.Nat > lim::NATS) {
    const int offset = Pcr_Model_State().Atom_Offset(iph);
    const std::string what =
        fortio::Format("(A,I0,A,I0,A)", "Number of atoms of phase ", iph, " (all phases at most ", lim::NATS.Value(), "):");
    if (ph.Nat < 0) {
      Reject_Count(what, ph.Nat, 0, lim::NATS - offset);
    } else {
      // The atom limit is the dimension file's: name the line that raises it.
      const long long needed = static_cast<long long>(offset) + ph.Nat;
      Set_Pcr_Error({fortio::Format("(A,A,I0)", " ", what, ph.Nat),
                     fortio::Format("(A,I0,A,I0)", " Allowed range: ", 0, " to ", lim::NATS - offset),
                     fortio::Format("(A,I0)", " => A fifth line of file rivano.dim raises the limit: NATS = ", needed),
                     fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
    }
    return false;
  }
  // 5. Settings that follow from the codes.
  ph.Magnetic_Group_Given = (std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6;
  if ((ph.Jbt == 6 || ph.Jbt == -6) && Reading_For_Run()) {
    std::string& n = ph.Phase_Name;
    const std::string name_read = ftext::Trimmed(n);
    const std::size_t v = n.find("VARY xyz");
    if (v != std::string::npos) n.replace(v, 8, 8, ' ');
    if (n.find("FIX xyz") == std::string::npos) {
      // In columns 32-38, or one blank after the name; where the name line has no room for
      // that, in place of "VARY xyz", or straight after the name, so that the name read
      // next time holds the keyword whole. A name that leaves no room at all is written
      // with the keyword beyond the line, and the writer refuses it.
      const std::size_t L = ftext::Len_Trim(n);
      std::size_t at = L < 31 ? 31 : L + 1;
      if (at + 7 > kPhaseNameWidth) {
        if (v != std::string::npos)
          at = v;
        else if (L + 7 <= kPhaseNameWidth)
          at = L;
      }
      if (n.size() < at + 7) n.resize(at + 7, ' ');
      n.replace(at, 7, "FIX xyz");
    }
    n = ftext::Trimmed(n);
    if (n != name_read)
      Note_Written_Value("The name", Of_Phase(iph),
                         "the positions of the atoms of a phase given by symmetry modes follow its modes (FIX xyz)");
  }
  if (ph.Isy == -2 && ph.Jbt == -1) ph.Jbt = 1;
  if (std::abs(ph.Jbt) == 3 && !Read_Hkl_File_Commands(iph)) return false;
  // The run's settings of each pattern the phase contributes to (its Irf, defaults in place
  // of zeros, the phase-pattern type); a model read for editing keeps the file's values.
  // Each value so taken is written back as the run takes it, and the closing lines say so.
  // The one-pattern layout gives Brind and RMua on the More line only.
  const bool more_values = !single || ph.More != 0;
  for (int q = 1; q <= h.NPATT && Reading_For_Run(); ++q) {
    auto& pp = ph.Pp[static_cast<std::size_t>(q - 1)];
    int& irf = ph.Irf[static_cast<std::size_t>(q - 1)];
    const std::string owner = Of_Phase_Pattern(iph, q);
    const int irf_read = irf;
    if (Pat(q).Int) irf = 4;
    if (std::abs(ph.Jbt) == 1 && irf == -4) irf = 4;
    if (std::abs(irf) != 4 && h.Cry != 0 && h.Cry != 4) irf = 4;
    if (irf != irf_read) Note_Written_Value("Irf", owner, "the phase's integrated intensities are read from its intensity file");
    if (std::fabs(pp.Pr[0]) + std::fabs(pp.Pr[1]) + std::fabs(pp.Pr[2]) < 0.01f) {
      pp.Pr[2] = 1.0f;
      Note_Written_Value("Pr3", owner, "a preferred-orientation direction of zero length is taken as 0 0 1");
    }
    if (ph.Sol == 1 && irf == 1 && Pat(q).Fou != 0) {
      Note_Written_Value("Fou", Of_Pattern(q),
                         "a phase whose structure factors are read from its reflection file (Sol 1, Irf 1) gives no Fourier file");
      Pat(q).Fou = 0;
    }
    if (std::abs(irf) == 4 || h.Cry == 4) {
      if (ph.Sol != 0) Note_Written_Value("Sol", Of_Phase(iph), "integrated intensities take no structure factors from a file");
      ph.Sol = 0;
      if (std::abs(irf) == 4 && pp.RMu[0] < 1.0e-5f) {
        Note_Written_Value("RMua", owner,
                           more_values ? "the factor of integrated intensities is 1 where it is 0"
                                       : "without a More line the factor of integrated intensities is 1");
        pp.RMu[0] = 1.0f;
      }
    }
    if (pp.Brind < 1.0e-15f) {
      Note_Written_Value("Brind", owner,
                         more_values ? "a Brindley factor of 0 is taken as 1" : "without a More line the Brindley factor is 1");
      pp.Brind = 1.0f;
    }
    if (pp.Npr == 0 && Pat(q).Npr != 0) {
      pp.Npr = Pat(q).Npr;
      Note_Written_Value("Npr", owner, "a phase's Npr of 0 takes its pattern's");
    }
    if (pp.Jtyp == 0 && ph.More == 0 && Pat(q).Job != 0) {
      pp.Jtyp = Pat(q).Job;
      Note_Written_Value("Jtyp", owner, kJtyp_Why);
    }
  }
  if (ph.Nvk < 0) {
    ph.Minus_K = 'Y';
    ph.Nvk = -ph.Nvk;
  } else {
    ph.Minus_K = 'N';
  }
  // 6. Distance and bond-valence lines.
  if (ph.More != 0 && (ph.Jdi == 3 || ph.Jdi == 4)) {
    std::string bvs(3, ' ');
    if (!Read_Data({"Max_dst Max_ang Bond-Valence", Of_Phase(iph)}, "ff3", ph.Max_dst, ph.Max_ang, fortio::Chars{bvs, 3}))
      return false;
    ph.Bvs_Request = gemlat::To_Upper_Case(ftext::Trimmed(bvs));
    if (ph.Bvs_Request == "BVS") {
      if (!Read_Data({"N_cations N_anions Tolerance", Of_Phase(iph)}, "iif", ph.N_cations, ph.N_anions, ph.Tolerance))
        return false;
      for (int n : {ph.N_cations, ph.N_anions})
        if (n < 0 || n > kMaxBvsNames) {
          Reject_Count("Number of cation or anion names (one line holds 16):", n, 0, kMaxBvsNames);
          return false;
        }
      if (!Read_Names({"Cation*", Of_Phase(iph)}, ph.N_cations, ph.Cation_Names) ||
          !Read_Names({"Anion*", Of_Phase(iph)}, ph.N_anions, ph.Anion_Names))
        return false;
    }
  }
  // 7. Space-group line.
  count = 0;
  std::string sg;
  if (!Next_Line(sg, 512, count)) {
    gemlat::Advance_Line_Counter(count);
    Append_Message(fortio::Format("(A,I2)", "  Error reading the space group symbol of phase ", iph));
    Append_Message(Missing_Line_Note("the space group symbol of phase " + std::to_string(iph),
                                     gemlat::FindFMT_Line_Number + 1));
    gemlat::FindFMT_Error_Code = 100;
    return false;
  }
  gemlat::Advance_Line_Counter(count);
  sg = ftext::Adjustl(sg);
  Phase_Symmetry& sym = Symmetry_Of(iph);
  sym = Phase_Symmetry{};
  sym.Symbol_Line = gemlat::FindFMT_Line_Number;
  if (ph.Magnetic_Group_Given) sym.Symmetry_Text.push_back(ftext::Trimmed(ftext::Fixed(sg, 256)));
  std::string symbol =
      ph.Magnetic_Group_Given ? ftext::Trimmed(sg.substr(0, 20)) : Normalise_Space_Group_Symbol(sg.substr(0, 20));
  if (std::abs(ph.Jbt) == 3 && !Check_Hkl_File_Symbols(iph, symbol)) return false;
  const std::string w = sg.substr(20, 10);
  if (std::abs(ph.Jbt) == 2 && Reading_For_Run()) {
    if (h.Held_Ias < 0) h.Held_Ias = h.Ias;
    if (h.Held_Dum < 0) h.Held_Dum = h.Dum;
    h.Ias = 1;
    if (h.Dum == 0) h.Dum = 1;
  }
  ph.Magnetic_Symmetry_Below = 0;
  if ((std::abs(ph.Jbt) == 10 || std::abs(ph.Jbt) == 15 || ph.Magnetic_Group_Given) && w.find("Mag") != std::string::npos)
    ph.Magnetic_Symmetry_Below = 1;
  ph.Laue = 0;
  if (ph.Isy != 0) {
    ph.Space_Group_Symbol = symbol;
    if (ph.Magnetic_Group_Given) return Read_Shubnikov_Group_Text(iph);
    ph.Symmetry_Source = 2;
    return Read_Phase_Symmetry(iph, symbol);
  }
  // A Hall symbol is taken from the rest of the line after "HALL" (it may be longer than
  // the 15 columns the symbol field leaves it), so that the written line reads back whole.
  std::string build = symbol;
  const char* mode = nullptr;
  // No Hall symbol holds "Mag": after a long symbol the marker of the magnetic symmetry
  // lines stands wherever the symbol ends, and the symbol ends before it.
  if (gemlat::To_Upper_Case(ftext::Fixed(symbol, 4)) == "HALL") {
    ph.Symmetry_Source = 1;
    std::string rest = sg.substr(4, 40);
    const std::size_t mag = rest.find("Mag");
    if (mag != std::string::npos) {
      rest.resize(mag);
      if (std::abs(ph.Jbt) == 10 || std::abs(ph.Jbt) == 15 || ph.Magnetic_Group_Given) ph.Magnetic_Symmetry_Below = 1;
    }
    build = Normalise_Space_Group_Symbol(rest);
    mode = "HAL";
  } else {
    ph.Symmetry_Source = 0;
  }
  ph.Space_Group_Symbol = build;
  gemlat::Set_SpaceGroup(build, ph.Space_Group, {}, nullptr, mode);
  if (gemlat::Symmetry_Error || ph.Space_Group.Multiplicity < 1) {
    Set_Pcr_Error({fortio::Format("(A,I2,A,A,A)", " Error in the space group symbol of phase ", iph, ": '", build, "'"),
                   " " + ftext::Trimmed(gemlat::Symmetry_Error_Message),
                   fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
    return false;
  }
  ph.Nsym = ph.Space_Group.Num_Reduced_Ops;
  ph.Table_Setting = ftext::Trimmed(ph.Space_Group.Table_Setting);
  if (ph.Magnetic_Group_Given) return true;
  return Read_Phase_Symmetry(iph, build);
}

void Write_Phase_Header(Pcr_Text& out, int iph) {
  Run_Header& h = H();
  Phase_Record& ph = Ph(iph);
  for (int q = 1; q <= h.NPATT; ++q)
    if (Files(q).Flag != 0 && ph.Phase_Contribution[static_cast<std::size_t>(q - 1)] != 0) {
      // The agreement the phase ended with: its Bragg R-factor, or the chi-square a search
      // scored it with, in a field that holds it.
      const auto& pq = ph.Pp[static_cast<std::size_t>(q - 1)];
      const fortio::Items items("!  Data for PHASE number: ", iph,
                                pq.R_Bragg_Is_Chi2 ? "  ==> Current Chi2 (all reflections) for Pattern#"
                                                   : "  ==> Current R_Bragg for Pattern#",
                                q, ": ", pq.R_Bragg);
      for (const std::string& r : fortio::Write_Blank_Led_Records("(A,I3,A,I3,A,F8.2)", items.view())) out.Line(r);
    }
  out.Line("!" + std::string(79, '-'));
  const std::string name = ftext::Trimmed(ph.Phase_Name);
  out.Names({"The name"});
  if (name.size() <= kPhaseNameWidth)
    out.Line(name);
  else
    out.Text_Too_Long(name, "The phase name");
  out.Line("!");
  Write_Phase_Commands(out, iph);
  const int nvk = ph.Minus_K == 'Y' ? -(ph.Nvk / 2) : ph.Nvk;
  const auto& p1 = ph.Pp[0];
  if (h.Single_Pattern_Layout) {
    out.Put("(A,A)", "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt", " Irf Isy Str Furth       ATZ    Nvk Npr More");
    out.Put("(3I4,3F4.1,5I4,F15.3,3I4)", ph.Nat, ph.Dis, ph.Ang, p1.Pr[0], p1.Pr[1], p1.Pr[2], ph.Jbt, ph.Irf[0], ph.Isy,
            ph.Str, ph.Furth, ph.ATZ, nvk, p1.Npr, ph.More);
    out.Line("!");
    if (ph.More != 0) {
      out.Put("(A,A)", "!Jvi Jdi Hel Sol Mom Ter  Brind", "   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains");
      out.Put("(6I4,4F8.4,I5,3I7)", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom, ph.Ter,
              p1.Brind, p1.RMu[0], p1.RMu[1], p1.RMu[2], p1.Jtyp, p1.Nsp_Ref, p1.Ph_Shift, ph.N_Domains);
      out.Line("!");
    }
  } else {
    out.Line("!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More");
    out.Put("(7I4,F16.4,2I4)", ph.Nat, ph.Dis, ph.Ang, ph.Jbt, ph.Isy, ph.Str, ph.Furth, ph.ATZ, nvk, ph.More);
    if (ph.More != 0) {
      out.Line("!Jvi Jdi Hel Sol Mom Ter  N_Domains");
      out.Put("(6I4,I7)", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom, ph.Ter, ph.N_Domains);
    }
    std::vector<int> contrib(ph.Phase_Contribution.begin(), ph.Phase_Contribution.begin() + h.NPATT);
    out.Put("(A,I3,A)", "!Contributions (0/1) of this phase to the", h.NPATT, " patterns");
    out.Put("(90I2)", contrib);
    for (int q = 1; q <= h.NPATT; ++q) {
      if (ph.Phase_Contribution[static_cast<std::size_t>(q - 1)] != 0) {
        out.Owner(Of_Phase_Pattern(iph, q));
        Write_Pattern_Codes(out, iph, q);
        continue;
      }
      // A pattern the phase does not contribute to: the values the editor holds for it, or
      // the lines that kept them, as kept lines.
      const auto& pp = ph.Pp[static_cast<std::size_t>(q - 1)];
      if (Editor_Model_Build() && pp.Kept) {
        Pcr_Text codes;
        codes.Put("(A,I0,A,I0,A)", "! Phase ", iph, " does not contribute to pattern ", q,
                  ": the lines \"!|\" keep its values for it (comments for a run; the editor reads them)");
        Write_Pattern_Codes(codes, iph, q);
        Write_Kept_Lines(out, codes);
      } else {
        Write_Kept_Lines(out, pp.Kept_Header);
      }
    }
    out.Owner(Of_Phase(iph));
    out.Line("!");
  }
  if (ph.Jdi == 3 || ph.Jdi == 4) {
    out.Line("! Max_dst(dist) (angles)  Bond-Valence Calc.");
    out.Put("(2F12.4,8X,A3)", ph.Max_dst, ph.Max_ang, ftext::Fixed(ph.Bvs_Request, 3));
    if (ph.Bvs_Request == "BVS") {
      out.Line("!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions");
      out.Put("(2(I8,4X),8X,F8.2)", ph.N_cations, ph.N_anions, ph.Tolerance);
      std::string c, a;
      for (const auto& s : ph.Cation_Names) c += s + " ";
      for (const auto& s : ph.Anion_Names) a += s + " ";
      out.Line(c);
      out.Line(a);
      out.Line("!");
    }
  }
  if (ph.Magnetic_Group_Given) {
    for (const std::string& l : Symmetry_Of(iph).Symmetry_Text) out.Line(ftext::Trimmed(l));
    // The text ends at the line that holds "Atom": without atoms no heading would.
    if (ph.Isy != 0 && ph.Nat == 0) out.Line("!Atom: no atoms in this phase");
  } else if (ph.Magnetic_Symmetry_Below == 1) {
    if (ph.Symmetry_Source == 1)
      out.Put("(A,A,A)", "HALL ", ph.Space_Group_Symbol, " Magnetic symmetry below");
    else
      out.Put("(A20,A)", ftext::Fixed(ph.Space_Group_Symbol, 20), " Magnetic symmetry below");
  } else if (ph.Symmetry_Source != 1) {
    out.Line("!");
    out.Names({"The space-group symbol"});
    if (std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5)
      out.Put("(A20,'     <--Space group symbol for hkl generation')", ftext::Fixed(ph.Space_Group_Symbol, 20));
    else
      out.Put("(A20,'     <--Space group symbol')", ftext::Fixed(ph.Space_Group_Symbol, 20));
  } else {
    out.Put("(A,A)", "HALL ", ph.Space_Group_Symbol);
  }
  Write_Phase_Symmetry(out, iph);
}

}  // namespace rivano
