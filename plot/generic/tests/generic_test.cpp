#include <gtest/gtest.h>
#include "plot/generic/generic_plot.h"
TEST(Generic, Builds) { SUCCEED(); }
