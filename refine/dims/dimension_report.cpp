/*
 * Prints the sizes of a run as text records on one unit: first the limits that can change from run
 * to run, with the array memory held, then the built-in ones. Both blocks share the heading lambda
 * and the label, value, description row, so their columns line up. The figures are read from
 * Dims() at the moment of the call, so the report has to come after the limits are set and before
 * Deallocate_Dynamic_Arrays, which takes the dynamic arrays out of the memory total.
 */
#include "refine/dims/dimension_report.h"

#include <cstdint>

#include "platform/units/units.h"
#include "refine/dims/dimension_limits.h"
#include "refine/dims/dims_state.h"

namespace rivano {
namespace {

// One printed row. The value is a long long so that int limits and constants go through the same
// write call. dimension_file.cpp has a different type of this name; the two can coexist because
// each sits in an unnamed namespace.
struct Limit_Line {
  const char* label;
  long long value;
  const char* description;
};

}  // namespace

void Write_Dimension_Report(int unit) {
  const Dims_State& d = Dims();
  const Dimension_Limits_Type& l = d.Dimension_Limits;
  const char* rule66 = " ------------------------------------------------------------------";
  const char* rule58 = " ----------------------------------------------------------";
  // A block heading: the rules around the size of the reals and the title.
  auto heading = [unit](const char* rule, const char* bytes, const char* title) {
    units::Write_Record(unit, "");
    units::Write_Record(unit, rule);
    // The size is passed as a literal and printed behind the text; the title follows as a record
    // of its own.
    units::Write(unit, "(A,I2)", bytes, 4);
    units::Write_Record(unit, title);
    units::Write_Record(unit, rule);
    units::Write_Record(unit, "");
  };
  heading(rule66, " => Number of bytes for floating point variables:",
          " => Dimensions of dynamic allocated arrays in this run of Rivano:");
  // This is the counted total kept by the allocation code, not the bytes really mapped: an IREFS
  // entry occupies 8 bytes but is counted as 4.
  units::Write(unit, "(A,I9,A)", " => Total approximate array memory (dynamic + static): ",
               static_cast<long long>(d.Array_Memory_Total), " bytes");
  units::Write_Record(unit, "");
  const Limit_Line dynamic[] = {
      {"    MaxPOINT= ", l.MaxPOINT, " Max.num. of points(+int. Inten.)/diffraction pattern       "},
      {"    MaxREFLT= ", l.MaxREFLX, " Max.num. of reflections/diffraction pattern               "},
      {"    MaxPARAM= ", l.MaxPARAM, " Max.num. of refinable parameters                          "},
      {"    MaxOVERL= ", l.MaxOVERL, " Max.num. of overlapping reflections                       "},
  };
  for (const Limit_Line& x : dynamic) units::Write(unit, "(A,I8,A)", x.label, x.value, x.description);
  heading(rule58, " => Number of bytes for floating point arrays:",
          " => Dimensions of fixed arrays in this release of Rivano:");
  // The rows print in this order. NATS is the one value here taken from the run's limits instead
  // of a constant: a dimension file with NATS = 5000 shows 5000 in this block, although the title
  // speaks of fixed arrays.
  const Limit_Line fixed[] = {
      {"    NPATT   = ", NPATT, " Max.num. of powder diffraction patterns                    "},
      {"    NATS    = ", l.NATS, " Max.num. of atoms (all kind) in asymmetric unit            "},
      {"    MPAR    = ", MPAR, " Max.num. of non atomic parameters/phase                    "},
      {"    IEXCL   = ", IEXCL, " Max.num. of excluded regions                               "},
      {"    IBACP   = ", IBACP, " Max.num. of background points for interpolation            "},
      {"    NPHT    = ", NPHT, " Max.num. of phases                                         "},
      {"    NMAGM   = ", NMAGM, " Max.num. of rotation-matrices sets for magnetic structure  "},
      {"    NBASIS  = ", NBASIS, " Max.num. of basis functions associated to a single atom    "},
      {"    NIREPS  = ", NIREPS, " Max.num. of irreducible representations to be combined     "},
      {"    N_EQ    = ", N_EQ, " Max.num. of user-supplied symmetry operators/propagation vectors"},
      {"    NGL     = ", NGL, " Max.num. of global parameters/diffraction pattern          "},
      {"    N_LINC  = ", N_LINC, " Max.num. of global linear restraints                        "},
      {"    NAT_P   = ", NAT_P, " Max.num. of atomic parameters per atom                     "},
      {"    NCONST  = ", NCONST, " Max.num. of slack constraints per phase                    "},
      {"    N_SPE   = ", N_SPE, " Max.num. of different chemical species                     "},
      {"    N_FORM  = ", N_FORM, " Max.num. of scattering factor values in a table            "},
      {"    NPR     = ", NPR, " Max.num. of points defining a numerical profile            "},
      {"    INPR    = ", INPR, " Max.num. of different numerical peak shapes                "},
      {"    NPRC    = ", NPRC, " Max.num. of terms in the table for correcting intensities  "},
      {"    NSOL    = ", NSOL, " Max.num. of solutions to be stored in Montecarlo searchs   "},
  };
  for (const Limit_Line& x : fixed) units::Write(unit, "(A,I8,A)", x.label, x.value, x.description);
}

}  // namespace rivano
