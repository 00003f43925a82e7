/*
 * Creates the "_mdom.hkl" file of one phase and fills in its header: a title, one block per
 * magnetic domain with populations, codes and rotation rows, then a ruled column heading. The
 * phase's set number selects the domain set, and that set's chirality flag decides whether one or
 * two populations per domain and a second group of columns are written. Every line goes through
 * one output unit, which must be opened first and is left open on success so that later rows
 * follow the header.
 */
#include "refine/model/magnetic_domain_file.h"

#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}
void Out(const std::string& line) { units::Write_Record(Magnetic_Domain_Unit, line); }

}  // namespace

bool Write_Magnetic_Domain_File(int p, std::string_view run_code) {
  // Phase numbers count from 1. An impossible number returns false without the warning that a
  // failed open produces.
  if (p < 1 || p > lim::NPHT) return false;
  const Pcr_Model& m = Pcr_Model_State();
  const int b = m.Phases[static_cast<std::size_t>(p - 1)].Domain_Set_Of_Phase;
  // A phase whose set number lies outside 1..N_DOMAIN_SETS reads this shared default set, so the
  // file and its heading are still written.
  static const Magnetic_Domain_Set none{};
  const Magnetic_Domain_Set& set =
      b >= 1 && b <= lim::N_DOMAIN_SETS ? m.Domain_Sets[static_cast<std::size_t>(b - 1)] : none;

  const std::string name = ftext::Trimmed(std::string(run_code)) + "_mdom.hkl";
  units::Open_Options o;
  o.status = "replace";
  o.action = "readwrite";
  if (units::Open(Magnetic_Domain_Unit, name, o) != 0) {
    const std::string msg = " => Warning: the magnetic-domain file " + name + " cannot be opened; it is not written";
    units::Write_Record(7, msg);
    Write_Screen_Line(msg);
    return false;
  }
  Out(F("(A,I2)", " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase:", p));
  Out(" => Calculations displayed only for the first cycle");
  std::string heading;
  if (set.chirality) {
    Out("  => Chirality domains are included for this phase");
    heading = "  = h      k      l      F2mag      F2-for each domain + F2-for each chirality domain =";
  } else {
    heading = "  = h      k      l      F2mag                  F2-for each domain                    =";
  }
  const int n = static_cast<int>(set.domains.size());
  for (int j = 1; j <= n; ++j) {
    const Magnetic_Domain& d = set.domains[static_cast<std::size_t>(j - 1)];
    if (set.chirality) {
      Out(F("(A,I2,A,2F12.4,A,2F12.4)", "      Matrix of Magnetic Domain #:", j, " -> Populations: ", d.population[0],
            d.population[1], "  Codes:", d.code[0], d.code[1]));
    } else {
      Out(F("(A,I2,A,F12.4,A,F12.4)", "      Matrix of Magnetic Domain #:", j, " -> Population: ", d.population[0],
            "  Code:", d.code[0]));
    }
    // Matrix row k carries component k of the translation at its end.
    for (int k = 0; k < 3; ++k) {
      const auto& r = d.rotation[static_cast<std::size_t>(k)];
      std::string line = std::string(20, ' ') + F("(3I4)", r[0], r[1], r[2]);
      if (set.translations) line += F("(F8.4)", d.translation[static_cast<std::size_t>(k)]);
      Out(line);
    }
  }
  const std::string rule =
      "  =====================================================================================";
  Out("   ");
  Out(rule);
  Out(ftext::Trimmed(heading));
  Out(rule);
  // Each label is 10 characters wide. With two domains and chirality the order is D: 1, D: 2, Ch:
  // 1, Ch: 2, so the chirality columns follow all the plain ones.
  std::string labels(31, ' ');
  for (int j = 1; j <= n; ++j) labels += F("(A,I2)", "      D:", j);
  if (set.chirality)
    for (int j = 1; j <= n; ++j) labels += F("(A,I2)", "     Ch:", j);
  Out(ftext::Trimmed(labels));
  return true;
}

}  // namespace rivano
