// The listing of the rigid-body set-up.
#include "refine/rigid/rigid_setup_listing.h"

#include "lib/math/geometry_3d.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"

namespace rivano {

namespace {

// Formats the T, L and S tensors of rigid groups for printing and sends the gathered lines to
// their outputs. The eigen analysis adds its lines to a Rigid_Listing, while the three-line tensor
// block is returned for the caller to place. Nothing reaches the screen or a unit until Flush
// runs.
constexpr float kL_Degrees = 3282.8064f;
// Degrees per radian. S is linear in the angle and takes this factor once; L is quadratic and
// takes its square, 57.29578 x 57.29578 = 3282.806.
constexpr float kS_Degrees = 57.29578f;

// Expands the order 11 22 33 12 13 23 to a symmetric matrix, so v[3] fills both [0][1] and [1][0].
// The factor scales the eigenvalues and leaves the axes as they are.
gemlat::Mat3f Full(const std::array<float, 6>& v, float f) {
  return {{{v[0] * f, v[3] * f, v[4] * f}, {v[3] * f, v[1] * f, v[5] * f}, {v[4] * f, v[5] * f, v[2] * f}}};
}

// A blank follows each value, the last one included, so a number of width 6 takes 7 columns. The
// blank fillers of 7 and 14 in Tls_Block_Lines rely on this.
std::string Values(const char* fmt, std::initializer_list<float> v) {
  std::string s;
  for (float x : v) s += fortio::Format(fmt, x) + " ";
  return s;
}

}  // namespace

void Rigid_Listing::Flush() {
  for (const std::string& l : Screen) Write_Screen_Line(l);
  if (units::Inquire_Unit(7).opened)
    for (const std::string& l : Listing) units::Write_Record(7, l);
  if (units::Inquire_Unit(8).opened)
    for (const std::string& l : Summary) units::Write_Record(8, l);
  // The lists are emptied even when a unit was closed, so its lines are dropped and do not turn up
  // in a later flush.
  Screen.clear();
  Listing.clear();
  Summary.clear();
}

void Write_Tl_Eigen_Analysis(const std::string& label, const std::array<float, 6>& t, const std::array<float, 6>& l,
                             int group, int cycle, int last_cycle, Rigid_Listing& out) {
  std::string name = label.substr(0, 2);
  name.resize(2, ' ');
  const bool last = cycle == last_cycle;
  if (last) {
    out.Summary.push_back("");
    out.Summary.push_back(" => TL-tensors of RBG defined for the refined phase(s) below:");
    out.Summary.push_back("");
  }
  const std::string column = "    Eigen Value ---->    Eigen vector(Orth. syst.)";
  auto block = [&](const std::string& head, const gemlat::Mat3f& m) {
    gemlat::Vec3f e{};
    gemlat::Mat3f v{};
    gemlat::Diagonalize_Symm3x3(m, e, v);
    const std::string h = head + fortio::Format("(I2)", group) + "(" + name + ")";
    out.Listing.push_back(h);
    out.Listing.push_back(column);
    if (last) {
      out.Summary.push_back(h);
      out.Summary.push_back(column);
    }
    for (int k = 0; k < 3; ++k) {
      // The axis belonging to e[k] is column k of v, hence the row index runs along the line.
      const std::string line = fortio::Format("(3X,F10.4,A,3(1X,F10.5))", e[k], std::string("   ----"), v[0][k], v[1][k], v[2][k]);
      out.Listing.push_back(line);
      if (last) out.Summary.push_back(line);
    }
  };
  // With the factor 100 a principal value of 0.012 is printed as 1.2000.
  block(" => Diagonalization of T-tensor(100xAngstroms**2) of RBG no.", Full(t, 100.0f));
  block(" => Diagonalization of L-tensor(degrees**2) of RBG no.", Full(l, kL_Degrees));
}

std::array<std::string, 3> Tls_Block_Lines(const std::array<float, 6>& t, const std::array<float, 6>& l,
                                           const std::array<std::array<float, 3>, 3>& s, bool screen) {
  // The margin is as wide as " T=" plus the gap, 3 or 4 columns, which keeps the bars of the three
  // lines aligned.
  const std::string margin(screen ? 3 : 4, ' '), gap = screen ? "" : " ";
  const float f = kL_Degrees, g = kS_Degrees;
  auto T = [](std::initializer_list<float> v) { return Values("(F6.4)", v); };
  auto L = [](std::initializer_list<float> v) { return Values("(F6.2)", v); };
  auto S = [](std::initializer_list<float> v) { return Values("(F6.4)", v); };
  std::array<std::string, 3> r;
  // T and L are symmetric and show only their upper triangle; S is not and shows all nine
  // elements. An L element of 0.001 prints as 3.28, an S element of 0.001 as 0.0573.
  r[0] = margin + "|" + T({t[0], t[3], t[4]}) + "|" + margin + "|" + L({l[0] * f, l[3] * f, l[4] * f}) + "|" + margin + "|" +
         S({s[0][0] * g, s[0][1] * g, s[0][2] * g}) + "|";
  r[1] = " T=" + gap + "|" + std::string(7, ' ') + T({t[1], t[5]}) + "|" + " L=" + gap + "|" + std::string(7, ' ') +
         L({l[1] * f, l[5] * f}) + "|" + " S=" + gap + "|" + S({s[1][0] * g, s[1][1] * g, s[1][2] * g}) + "|";
  r[2] = margin + "|" + std::string(14, ' ') + T({t[2]}) + "|" + margin + "|" + std::string(14, ' ') + L({l[2] * f}) + "|" +
         margin + "|" + S({s[2][0] * g, s[2][1] * g, s[2][2] * g}) + "|";
  return r;
}

}  // namespace rivano
