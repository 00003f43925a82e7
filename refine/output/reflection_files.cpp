#include "refine/output/reflection_files.h"

#include <algorithm>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"

namespace rivano {

namespace {

void Put(std::vector<std::string>& out, std::string_view fmt, const fortio::Items& it) {
  auto recs = fortio::Write_Records(fmt, it.view());
  if (recs.empty()) recs.emplace_back();
  for (auto& r : recs) out.push_back(std::move(r));
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

std::string Cut(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

constexpr float kTwoPi = 6.2831855f;

}  // namespace

std::vector<std::string> Fourier_Phase_Lines(int fou, const Reflection_File_Phase& ph) {
  std::vector<std::string> out;
  if (fou != 0 && fou != 7) Put(out, "(A,I3,1X,A30)", fortio::Items(" Phase no.: ", ph.Number, Cut(ph.Name, 30)));
  return out;
}

std::vector<std::string> Fourier_Row_Lines(int fou, const Reflection_File_Phase& ph, const Reflection_File_Row& r) {
  std::vector<std::string> out;
  if (fou == 0 || r.c != 1) return out;
  const float G = ph.G != 0.0f ? ph.G : 1.0f;
  float Ff, Fm, sF, Ar = 0.0f, Ai = 0.0f;
  if (std::abs(ph.Jbt) == 2 || std::abs(ph.Jbt) == 3) {
    Ff = std::sqrt(std::abs(r.FF / r.D)) / G;
    Fm = Ff;
    sF = 0.0f;
  } else {
    Ar = r.Asfa / G;
    Ai = r.Bsfa / G;
    Fm = std::sqrt(Ar * Ar + Ai * Ai);
    Ff = Fm / r.D;
    sF = r.s * Fm;
  }
  if (sF < 0.01f && Ff < 0.01f) sF = 1.0f;
  switch (fou) {
    case 1:
      Put(out, "(3I5,4F10.4)", fortio::Items(r.h, r.k, r.l, r.Fcalc, r.Phi, r.Fobs, r.Sigma_F));
      break;
    case -1:
      Put(out, "(3I5,4F10.4)", fortio::Items(r.h, r.k, r.l, Fm, r.Phi, Ff, sF));
      break;
    case 2:
    case 7:
      Put(out, "(3I4,2F8.2)", fortio::Items(r.h, r.k, r.l, r.Fobs, r.Sigma_F));
      break;
    case -2:
      Put(out, "(3I4,2F8.2)", fortio::Items(r.h, r.k, r.l, Ff, sF));
      break;
    case 3:
    case -3:
      Put(out, "(3I4,3F12.4,F8.5)", fortio::Items(r.h, r.k, r.l, Ar, Ai, Ff, r.d != 0.0f ? 0.5f / r.d : 0.0f));
      break;
    case 4:
    case -4:
    case -6:
      Put(out, "(3I4,3F12.4)", fortio::Items(r.h, r.k, r.l, Ff, Fm, r.Phi * 57.29578f));
      break;
    case 6:
      Put(out, "(3I4,3F12.4)", fortio::Items(r.h, r.k, r.l, Ff * std::cos(r.Phi), Ff * std::sin(r.Phi), sF));
      break;
    default:
      break;
  }
  return out;
}

std::vector<std::string> Reflection_File_Head(int hkl, bool refined, const Reflection_File_Phase& ph) {
  std::vector<std::string> out;
  if (hkl == 0) return out;
  if (hkl == -2) {
    out.emplace_back(">  h   k   l          Fwhm         F2 ");
    return out;
  }
  Put(out, "(A,I3,1X,A15,1X,I6,A,I8,F8.2,A)",
      fortio::Items(">Phase no.: ", ph.Number, Cut(ph.Name, 15), ph.Reflections, " reflections, N&T: ", ph.Numor,
                    ph.Tsamp, "    (The # of eff. reflections may be lower)"));
  Put(out, "(A,6F12.5)", fortio::Items("!  SPGR: " + Trim(ph.Space_Group) + ";  CELL: ", ph.Cell[0], ph.Cell[1],
                                       ph.Cell[2], ph.Cell[3], ph.Cell[4], ph.Cell[5]));
  const bool kv = !ph.Kvec.empty();
  auto vectors = [&](const char* fmt) {
    for (std::size_t i = 0; i < ph.Kvec.size(); ++i)
      Put(out, fmt, fortio::Items(static_cast<int>(i + 1), ph.Kvec[i][0], ph.Kvec[i][1], ph.Kvec[i][2]));
  };
  switch (hkl) {
    case 1:
      out.emplace_back(refined ? " Code h   k   l  Mult     D(A)      2T         HW          Iobs       Icalc     io-ic"
                               : "   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )");
      break;
    case 2:
      out.emplace_back("   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2");
      break;
    case 3:
    case -3:
      out.emplace_back("   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code");
      break;
    case 4:
      out.emplace_back(kv ? "(4i4,2f12.4,i4,3f8.0)" : "(3i4,2f12.4,i4,3f8.4)");
      Put(out, "(F8.4,A)", fortio::Items(ph.Lambda1, "   0   0"));
      if (kv) {
        Put(out, "(I4)", fortio::Items(static_cast<int>(ph.Kvec.size())));
        vectors("(I3,3F10.5)");
      }
      break;
    case 5:
      if (kv) {
        out.emplace_back("   h   k   l ivk Mult     S.Factor        2T             D(A)        Q(A-1)         F^2");
        Put(out, "(A,I3)", fortio::Items(" Number of propagation vectors:", static_cast<int>(ph.Kvec.size())));
        vectors("(I3,2X,3F10.5)");
      } else {
        Put(out, "(A,F15.4)",
            fortio::Items("   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:",
                          ph.ATZ));
      }
      break;
    default:
      break;
  }
  return out;
}

std::vector<std::string> Reflection_File_Rows(int hkl, bool refined, bool tof, const Reflection_File_Phase& ph,
                                              const Reflection_File_Row& r) {
  std::vector<std::string> out;
  const bool kv = !ph.Kvec.empty();
  const float qr = r.d != 0.0f ? kTwoPi / r.d : 0.0f;
  const float sfa = std::sqrt(std::abs(r.FF));
  const float sig_lsk = r.LSK != 0.0f ? r.Sigma / r.LSK : 0.0f;
  switch (hkl) {
    case 1:
      if (refined) {
        if (kv)
          Put(out, tof ? "(I3,3F8.4,I8,F9.5,2F10.3,2F9.2)" : "(I3,3F8.4,I8,F9.5,F10.3,F10.6,2F9.2)",
              fortio::Items(r.Ivk, r.Hr[0], r.Hr[1], r.Hr[2], r.Mult, r.d, r.Two_Theta, r.Hw, r.Iobs, r.Icalc));
        else
          Put(out, tof ? "(I3,3I4,I6,F10.6,2F10.3,3F9.1)" : "(I3,3I4,I6,F10.6,F10.3,F10.6,3F12.1)",
              fortio::Items(r.c, r.h, r.k, r.l, r.Mult, r.d, r.Two_Theta, r.Hw, r.Iobs, r.Icalc, r.Iobs - r.Icalc));
      } else if (r.c == 1) {
        Put(out, "(3I4,I5,F13.2,F12.4,F12.4,2F10.6)",
            fortio::Items(r.h, r.k, r.l, r.Mult, r.Icalc, sfa, r.Two_Theta, r.d, qr));
      }
      break;
    case 2:
      if (r.c == 1)
        Put(out, "(3I4,I8,F10.5,F10.4,F10.5,F12.3,F12.3)",
            fortio::Items(r.h, r.k, r.l, r.Mult, r.d != 0.0f ? 0.5f / r.d : 0.0f, r.Two_Theta, r.Hw, r.FF, sig_lsk));
      break;
    case -2:
      if (r.c == 1) Put(out, "(3I4,F15.6,F15.4)", fortio::Items(r.h, r.k, r.l, r.Hw, r.FF));
      break;
    case 3:
    case -3:
      if (r.c == 1)
        Put(out, "(3I4,I8,3F12.4,F16.4,I5)",
            fortio::Items(r.h, r.k, r.l, r.Mult, r.Asfa, r.Bsfa, r.Two_Theta, r.Icalc, r.Icod));
      break;
    case 4:
      if (r.c == 1) {
        if (kv)
          Put(out, "(4I4,2F14.4,A)", fortio::Items(r.h, r.k, r.l, r.Ivk, r.FF, sig_lsk, "   1"));
        else
          Put(out, "(3I4,2F14.4,A)", fortio::Items(r.h, r.k, r.l, r.FF, sig_lsk, "   1"));
      }
      break;
    case 5:
      if (r.c == 1) {
        if (kv)
          Put(out, "(4I4,I5,F14.5,F14.4,2F14.5,F14.5)",
              fortio::Items(r.h, r.k, r.l, r.Ivk, r.Mult, sfa, r.Two_Theta, r.d, qr, r.FF));
        else
          Put(out, "(3I4,I5,F14.5,F14.4,2F14.6,F14.5)",
              fortio::Items(r.h, r.k, r.l, r.Mult, sfa, r.Two_Theta, r.d, qr, r.FF));
      }
      break;
    default:
      break;
  }
  return out;
}

void Write_Lines(int unit, const std::vector<std::string>& lines) {
  if (lines.empty() || !units::Inquire_Unit(unit).opened) return;
  for (const auto& l : lines) units::Write_Record(unit, l);
}

}  // namespace rivano
