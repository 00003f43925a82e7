// Closure of Seitz operators in twelfths: the restarts when a product shows a new lattice
// translation (from the generators, their powers, or the products), and a full table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/group_closure.h"

namespace gemlat::symdetail {
namespace {

const Mat3i kI{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const Mat3i k2z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
const Mat3i k2x{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
const Mat3i k2y{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
const Mat3i k4z{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};

// One run of Close_Group: the generators and limits to start from, then the result, table size,
// lattice, letter and message expected. Translations are in twelfths, so 6 is half a cell.
struct Case {
  const char* what;
  std::vector<Seitz_Exact> generators;   // after the identity
  bool allow_new;
  int max_size;
  bool ok;
  std::size_t order;                 // elements in the table afterwards
  std::vector<Vec3i> lattice;        // centring vectors afterwards
  char letter;
  std::string message;
};

TEST(GroupClosure, RestartsOnNewTranslationsAndStopsWhenFull) {
  // Two traces: k4z with (0,0,3) squared is k2z with (0,0,6), and as k2z with no translation is
  // already there, (0,0,6) joins the lattice and 4 elements remain. In the last row k2z times k2x
  // would be a fourth element where 3 fit, hence the 4 in the message.
  const std::vector<Case> cases = {
      {"pure translation among the generators", {{kI, {6, 6, 0}}}, true, 48, true, 1,
       {{6, 6, 0}}, 'Z', ""},
      {"pure translation ignored without allow_new", {{kI, {6, 6, 0}}}, false, 48, true, 1,
       {}, 'P', ""},
      {"square of a generator off another by a new translation",
       {{k2z, {0, 0, 0}}, {k4z, {0, 0, 3}}}, true, 48, true, 4, {{0, 0, 6}}, 'Z', ""},
      {"last power of a generator that is not a lattice vector", {{k2z, {0, 0, 3}}}, true, 48,
       true, 2, {{0, 0, 6}}, 'Z', ""},
      {"product off a generator by a new translation",
       {{k2z, {0, 0, 0}}, {k2x, {0, 0, 0}}, {k2y, {6, 0, 0}}}, true, 48, true, 4, {{6, 0, 0}},
       'Z', ""},
      {"full among the generators", {{k2z, {0, 0, 0}}}, true, 1, false, 1, {}, 'P',
       " Dimension of Table exceeded (I)"},
      {"full among the powers", {{k4z, {0, 0, 0}}}, true, 2, false, 2, {}, 'P',
       " Dimension of Table exceeded (I)"},
      {"full among the products", {{k2z, {0, 0, 0}}, {k2x, {0, 0, 0}}}, true, 3, false, 3, {},
       'P', " Dimension of Table exceeded (II):     4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The identity goes in first and the generators follow it.
    std::vector<Seitz_Exact> table{{kI, {0, 0, 0}}};
    table.insert(table.end(), c.generators.begin(), c.generators.end());
    // Close_Group adds to the lattice and changes its letter, so each case needs a fresh one.
    Exact_Lattice L = Standard_Lattice('P');
    std::string message;
    EXPECT_EQ(Close_Group(table, L, c.allow_new, c.max_size, message), c.ok);
    // Pure translations do not stay in the table, and a full table keeps max_size elements.
    EXPECT_EQ(table.size(), c.order);
    EXPECT_EQ(L.vecs, c.lattice);
    EXPECT_EQ(L.letter, c.letter);
    EXPECT_EQ(message, c.message);
  }
}

}  // namespace
}  // namespace gemlat::symdetail
