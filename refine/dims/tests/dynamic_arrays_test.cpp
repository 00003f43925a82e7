#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "refine/dims/dimension_file.h"
#include "refine/dims/tests/dims_test_support.h"

namespace {

using dims_test::Dims_Test;
using dims_test::Stopped;
using rivano::Dims;

class Dynamic_Arrays : public Dims_Test {};

std::int64_t Added_By_Allocation(int patterns) {
  Dims().Dimension_Limits = rivano::Dimension_Limits_Type{};
  Dims().Dimension_Limits.Num_Patterns = patterns;
  const std::int64_t before = Dims().Array_Memory_Total;
  rivano::Allocate_Dynamic_Arrays();
  return Dims().Array_Memory_Total - before;
}

TEST_F(Dynamic_Arrays, StandardLimitsShapesAndCountedBytes) {
  EXPECT_EQ(Dims().Array_Memory_Total, 98302148);
  EXPECT_EQ(Added_By_Allocation(1), 12826813);
  EXPECT_EQ(Dims().Array_Memory_Total, 111128961);
  auto& a = Dims().Arrays;
  EXPECT_EQ(a.Pattern_Arrays.VAR.Extent(1), 2);
  EXPECT_EQ(a.Pattern_Arrays.Y.Extent(1), 1);
  EXPECT_EQ(a.Reflection_Arrays.Code_ph.Extent(1), 80);
  EXPECT_EQ(a.Refinable_Parameters.VALX.Lower(), 0);
  EXPECT_EQ(a.Refinable_Parameters.VALX.Extent(0), 501);
  EXPECT_EQ(a.Refinable_Parameters.RJAC.Extent(0), 500);
  EXPECT_EQ(a.Refinable_Parameters.RJAC.Extent(1), 500);
  EXPECT_EQ(a.Reflection_Arrays.REFS.Extent(1), 6);
  EXPECT_EQ(a.Reflection_Arrays.Mhv.Bytes(), 24u * 20000u);
  // Indexing: the first index fastest, VALX from 0.
  a.Reflection_Arrays.REFS(3, 2, 1) = 7.0f;
  EXPECT_EQ(a.Reflection_Arrays.REFS.Data()[2 + 20000 * 1], 7.0f);
  a.Refinable_Parameters.VALX(0) = 1.0f;
  a.Refinable_Parameters.VALX(500) = 2.0f;
  EXPECT_EQ(a.Refinable_Parameters.VALX.Data()[0], 1.0f);
  EXPECT_EQ(a.Refinable_Parameters.VALX.Data()[500], 2.0f);
  // Initial contents: Aux_Arr zero, every weighting record its initial values.
  for (float v : a.Reflection_Arrays.Aux_Arr.All()) ASSERT_EQ(v, 0.0f);
  const rivano::Weighting_Record& w = a.Pattern_Arrays.WGHT(1);
  EXPECT_FALSE(rivano::Is_True(w.Refined));
  EXPECT_EQ(w.Coefficient[0], 0.2f);
  EXPECT_EQ(w.Coefficient[5], 0.33333334f);
  for (const auto& entry : rivano::Dynamic_Array_Table()) {
    EXPECT_TRUE(entry.Get(a).Allocated()) << entry.Name;
  }

  rivano::Deallocate_Dynamic_Arrays();
  EXPECT_EQ(Added_By_Allocation(3), 23066863);
  EXPECT_EQ(a.Pattern_Arrays.VAR.Extent(1), 3);
  EXPECT_EQ(a.Reflection_Arrays.Code_ph.Extent(1), 80);
  EXPECT_EQ(a.Reflection_Arrays.REFS.Extent(2), 3);
  EXPECT_EQ(a.Pattern_Arrays.WGHT.Extent(0), 3);
}

// Every run counts its own arrays once: two identical runs report the same total, with
// and without a release in between, and releasing everything gives the static memory back.
TEST_F(Dynamic_Arrays, TotalCountsTheCurrentRunOnce) {
  auto run = [] {
    rivano::Deallocate_Dynamic_Arrays();
    rivano::Read_Dimension_File();
    rivano::Allocate_Dynamic_Arrays();
    return Dims().Array_Memory_Total;
  };
  units_test::Put_File("rivano.dim", "a = 1000 ! x\nb = 300 ! x\nc = 20 ! x\nd = 50 ! x\n");
  const std::int64_t first = run();
  EXPECT_EQ(run(), first);
  rivano::Allocate_Dynamic_Arrays();          // no release in between: fresh arrays
  EXPECT_EQ(Dims().Array_Memory_Total, first);
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.TXV.Extent(0), 1000);

  // The limits of the second call size the arrays.
  Dims().Dimension_Limits.MaxPOINT = 1500;
  rivano::Allocate_Dynamic_Arrays();
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.TXV.Extent(0), 1500);
  EXPECT_EQ(Dims().Array_Memory_Total, first + 500 * 4 * 8);   // six arrays, VAR two columns

  rivano::Allocate_Y_SimAnneal();
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.Y.Extent(1), 2);
  rivano::Deallocate_Dynamic_Arrays();
  EXPECT_EQ(Dims().Array_Memory_Total, rivano::Static_Array_Memory);
  EXPECT_TRUE(Lines().empty());
  // Nothing allocated: nothing to write.
  rivano::Deallocate_Dynamic_Arrays();
  EXPECT_TRUE(Lines().empty());
}

TEST_F(Dynamic_Arrays, SimulatedAnnealingYHasTwoColumns) {
  Dims().Dimension_Limits.Num_Patterns = 5;
  Dims().Dimension_Limits.MaxPOINT = 1000;
  rivano::Allocate_Dynamic_Arrays();
  const std::int64_t total = Dims().Array_Memory_Total;
  rivano::Allocate_Y_SimAnneal();
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.Y.Extent(0), 1000);
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.Y.Extent(1), 2);
  EXPECT_EQ(Dims().Array_Memory_Total, total - 4 * 1000 * 5 + 4 * 1000 * 2);
  Dims().Dimension_Limits.Num_Patterns = 1;
  rivano::Allocate_Y_SimAnneal();
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.Y.Extent(1), 2);
}

TEST_F(Dynamic_Arrays, ZeroAndNegativeLimitsGiveEmptyArrays) {
  Dims().Dimension_Limits = {1, 0, -5, 0, -1};
  rivano::Allocate_Dynamic_Arrays();
  auto& a = Dims().Arrays;
  EXPECT_TRUE(a.Refinable_Parameters.RJAC.Allocated());
  EXPECT_EQ(a.Refinable_Parameters.RJAC.Elements(), 0);
  EXPECT_EQ(a.Refinable_Parameters.VALX.Extent(0), 1);          // 0:0
  EXPECT_EQ(a.Reflection_Arrays.IREFS.Elements(), 0);
  EXPECT_EQ(a.Pattern_Arrays.WGHT.Extent(0), 1);
  EXPECT_EQ(Dims().Array_Memory_Total, rivano::Static_Array_Memory + 25);   // WGHT only
}

// The arrays of one allocation share one mapping, but each has whole pages of its own:
// zero as allocated (but for the weighting records), disjoint, and each can be released
// and allocated again alone while the others keep their values.
TEST_F(Dynamic_Arrays, ArraysOfOneAllocationAreSeparate) {
  Dims().Dimension_Limits = rivano::Dimension_Limits_Type{};
  Dims().Dimension_Limits.Num_Patterns = 2;
  Dims().Dimension_Limits.MaxPOINT = 3000;
  rivano::Allocate_Dynamic_Arrays();
  const long page = ::sysconf(_SC_PAGESIZE);
  std::vector<rivano::Dyn_Array_Base*> arrays;
  for (const rivano::Array_Entry& e : rivano::Dynamic_Array_Table()) arrays.push_back(&e.Get(Dims().Arrays));
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    rivano::Dyn_Array_Base& a = *arrays[k];
    ASSERT_TRUE(a.Allocated()) << k;
    if (a.Bytes() == 0) continue;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.Raw()) % static_cast<std::uintptr_t>(page), 0u) << k;
    const unsigned char* b = static_cast<const unsigned char*>(a.Raw());
    if (k + 1 != 24) { EXPECT_EQ(std::count(b, b + a.Bytes(), 0), static_cast<std::ptrdiff_t>(a.Bytes())) << k; }
  }
  for (std::size_t k = 0; k < arrays.size(); ++k)
    if (arrays[k]->Bytes() > 0) std::memset(arrays[k]->Raw(), static_cast<int>(k + 1), arrays[k]->Bytes());
  auto intact = [&](std::size_t skip) {
    int bad = 0;
    for (std::size_t k = 0; k < arrays.size(); ++k) {
      if (k == skip || arrays[k]->Bytes() == 0) continue;
      const unsigned char* b = static_cast<const unsigned char*>(arrays[k]->Raw());
      bad += std::count(b, b + arrays[k]->Bytes(), static_cast<unsigned char>(k + 1)) !=
             static_cast<std::ptrdiff_t>(arrays[k]->Bytes());
    }
    return bad;
  };
  EXPECT_EQ(intact(arrays.size()), 0);
  // Y (No. 49) released and allocated again with two columns; the others are untouched.
  rivano::Allocate_Y_SimAnneal();
  EXPECT_EQ(intact(48), 0);
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.Y.Extent(1), 2);
  rivano::Deallocate_Dynamic_Arrays();
  for (rivano::Dyn_Array_Base* a : arrays) EXPECT_FALSE(a->Allocated());
}

// Zero clears exactly the elements asked for, whether the range lies within one page,
// spans whole pages (given back to the system) or runs past the end; the storage around
// it keeps its values, and cleared pages can be written again.
TEST_F(Dynamic_Arrays, ZeroClearsExactlyItsRange) {
  struct Case {
    std::size_t first, n;
  };
  const std::size_t total = 3 * 5000;   // floats: a little under 15 pages
  const Case cases[] = {{0, 0},    {0, total}, {1, 1},      {7, 100},      {1000, 1024},
                        {1023, 2}, {1024, 1024}, {1024, 3072}, {5000, 5000}, {1, total - 2},
                        {4095, 8194}, {total - 3, 3}, {total - 3, 100}, {total, 10}, {total + 5, 1}};
  rivano::Real_Array a;
  ASSERT_TRUE(a.Allocate(sizeof(float), 2, {5000, 3, 1}, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.n));
    float* d = a.Data();
    for (std::size_t i = 0; i < total; ++i) d[i] = static_cast<float>(i + 1);
    a.Zero(c.first, c.n);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < total; ++i) {
      const bool inside = i >= c.first && i - c.first < c.n;
      if (d[i] != (inside ? 0.0f : static_cast<float>(i + 1))) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
  }
  rivano::Real_Array none;
  none.Zero(0, 10);   // nothing allocated: nothing to clear
  EXPECT_FALSE(none.Allocated());
}

struct Failure_Case {
  const char* what;
  rivano::Dimension_Limits_Type limits;
  std::string name;       // the array that cannot be allocated
  std::int64_t reported;  // the total printed
};

// A request the system refuses (RJAC of 10^7 x 10^7 reals, 400 TB, more than the address
// range, on a machine that claims to have that much memory) stops the run with the three
// lines, the arrays before RJAC counted in the reported total, and every array released.
TEST_F(Dynamic_Arrays, AllocationFailureReportsAndStops) {
  rivano::Set_Machine_Memory(std::numeric_limits<std::int64_t>::max());
  const std::int64_t p = 10000000;
  Dims().Dimension_Limits = {1, 70000, 20000, static_cast<int>(p), 2024};
  int status = 0;
  try {
    rivano::Allocate_Dynamic_Arrays();
    ADD_FAILURE() << "no stop";
  } catch (const Stopped& s) {
    status = s.status;
  }
  EXPECT_NE(status, 0);
  // Nos. 1-14: NAMPAR 20 bytes, VL_Ch counted at 1, VALX and SVALX without element 0.
  const std::int64_t before = 20 * p + 4 * p * 4 + 4 * p * 3 + p + 4 * p * 3 + 4 * p * 2;
  const std::string total = std::to_string(rivano::Static_Array_Memory + before);
  const std::vector<std::string> expected = {
      " => Error allocating RJAC",
      " =>     Already allocated memory: " + std::string(10 - total.size(), ' ') + total + " bytes",
      " =>     Deallocation of memory and stop proceeds"};
  EXPECT_EQ(Lines(), expected);
  for (const auto& entry : rivano::Dynamic_Array_Table()) {
    EXPECT_FALSE(entry.Get(Dims().Arrays).Allocated()) << entry.Name;
  }
  EXPECT_EQ(Dims().Array_Memory_Total, rivano::Static_Array_Memory);
}

// On a machine that refuses requests above 1 MB: the first array too large names itself,
// the reported total holds the arrays before it; Y of a simulated-annealing run fails as
// "Y_SimAnneal".
TEST_F(Dynamic_Arrays, FailuresOnASmallMachine) {
  rivano::Set_Allocation_Limit(1 << 20);
  // TXV of 300000 points is 1.2 MB; everything before it is small.
  const rivano::Dimension_Limits_Type lim{1, 300000, 100, 10, 10};
  std::int64_t before = 0;
  for (const auto& entry : rivano::Dynamic_Array_Table()) {
    if (std::string_view(entry.Name) == "TXV") break;
    before += rivano::Counted_Bytes(entry, rivano::Array_Extents(entry, lim));
  }
  Dims().Dimension_Limits = lim;
  EXPECT_THROW(rivano::Allocate_Dynamic_Arrays(), Stopped);
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Lines()[0], " => Error allocating TXV");
  EXPECT_EQ(std::stoll(Lines()[1].substr(34, 10)), rivano::Static_Array_Memory + before);

  // Y for simulated annealing: two columns of 200000 points (1.6 MB) do not fit.
  Clear_Lines();
  rivano::Set_Allocation_Limit(0);
  Dims().Dimension_Limits = {1, 200000, 100, 10, 10};
  rivano::Allocate_Dynamic_Arrays();
  const std::int64_t total = Dims().Array_Memory_Total;
  rivano::Set_Allocation_Limit(1 << 20);
  EXPECT_THROW(rivano::Allocate_Y_SimAnneal(), Stopped);
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Lines()[0], " => Error allocating Y_SimAnneal");
  EXPECT_EQ(std::stoll(Lines()[1].substr(34, 10)), total - 4 * 200000);   // the old Y is off
  EXPECT_EQ(Dims().Array_Memory_Total, rivano::Static_Array_Memory);
}

TEST_F(Dynamic_Arrays, ReportAllocationErrorLines) {
  for (std::int64_t total : {std::int64_t{123}, std::int64_t{12345678901}}) {
    Clear_Lines();
    EXPECT_THROW(rivano::Report_Allocation_Error("Y_SimAnneal   ", total), Stopped);
    ASSERT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines()[0], " => Error allocating Y_SimAnneal");
    EXPECT_EQ(Lines()[1], total == 123 ? " =>     Already allocated memory:        123 bytes"
                                       : " =>     Already allocated memory: ********** bytes");
  }
}

}  // namespace

namespace {

// A run that needs more memory than the machine has is refused before anything is
// allocated, with the bytes it needs and the bytes there are; one that needs exactly what
// there is runs. The atom limit counts in what a run needs.
TEST_F(Dynamic_Arrays, RunBeyondTheMachineIsRefusedBeforeAllocating) {
  const rivano::Dimension_Limits_Type standard{};
  const std::int64_t need = rivano::Needed_Run_Memory(standard);
  // The fixed arrays and the 54 dynamic arrays in whole pages: at least their counted bytes.
  std::int64_t counted = 0;
  for (const auto& entry : rivano::Dynamic_Array_Table())
    counted += rivano::Counted_Bytes(entry, rivano::Array_Extents(entry, standard));
  EXPECT_GE(need, rivano::Static_Array_Memory + counted);
  EXPECT_LT(need, rivano::Static_Array_Memory + counted + 54 * 65536);

  rivano::Set_Machine_Memory(need);
  rivano::Allocate_Dynamic_Arrays();
  EXPECT_TRUE(Dims().Arrays.Pattern_Arrays.YC.Allocated());
  EXPECT_TRUE(Lines().empty());
  rivano::Deallocate_Dynamic_Arrays();

  rivano::Set_Machine_Memory(need - 1);
  int status = 0;
  try {
    rivano::Allocate_Dynamic_Arrays();
    ADD_FAILURE() << "no stop";
  } catch (const Stopped& s) {
    status = s.status;
  }
  EXPECT_NE(status, 0);
  const std::vector<std::string> expected = {
      " => Error allocating the arrays of this run: they need " + std::to_string(need) + " bytes",
      " =>     Memory of this machine: " + std::to_string(need - 1) + " bytes",
      " =>     Lower the limits in file rivano.dim; nothing was allocated and the run stops"};
  EXPECT_EQ(Lines(), expected);
  for (const auto& entry : rivano::Dynamic_Array_Table()) {
    EXPECT_FALSE(entry.Get(Dims().Arrays).Allocated()) << entry.Name;
  }
  EXPECT_EQ(Dims().Array_Memory_Total, rivano::Static_Array_Memory);

  // Each atom of the limit adds its per-atom tables; limits past the 64-bit range saturate.
  rivano::Dimension_Limits_Type big = standard;
  big.NATS = 1000830;
  EXPECT_EQ(rivano::Needed_Run_Memory(big) - need, std::int64_t{1000000} * rivano::Per_Atom_Table_Bytes);
  big.MaxPARAM = std::numeric_limits<int>::max();
  EXPECT_EQ(rivano::Needed_Run_Memory(big), std::numeric_limits<std::int64_t>::max());
  // The machine's own figure is there and plausible on a system that reports it.
  rivano::Set_Machine_Memory(0);
  EXPECT_GT(rivano::Machine_Memory(), std::int64_t{1} << 26);
}

}  // namespace
