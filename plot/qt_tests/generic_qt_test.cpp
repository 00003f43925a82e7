// The quantity selection dialog of sequential summaries on Qt's offscreen platform: a curve
// ticked in the grid, the histogram chosen, OK.
#include <gtest/gtest.h>

#include <string>

#include "platform/kit/kit.h"
#include "platform/kit/qt/qt_backend.h"
#include "plot/generic/generic_plot.h"
#include "plot/state/plot_state.h"

namespace {

bool g_acted = false;

void Act() {
  if (!kit::qt::Dialog_Visible(175)) {
    kit::qt::After(5, Act);
    return;
  }
  g_acted = kit::qt::Edit_Cell(175, 1634, 1, 4, "1") && kit::qt::Click(175, 1639);
  kit::qt::Click(175, 1);
}

TEST(GenericQt, The_Quantity_Selection_Dialog_Takes_The_Choices) {
  ASSERT_TRUE(kit::qt::Use());
  grafel::Set_Default_Preferences();
  grafel::Reset_Generic_Plot_Data();
  kit::qt::After(0, Act);
  ASSERT_EQ(grafel::Read_Sequential_Summary(std::string(RVS_SOURCE_DIR) + "/plot/generic/tests/data/series.seq"), 0);
  EXPECT_TRUE(g_acted);
  EXPECT_EQ(grafel::Generic_Plot().Plot_Type, "histo");
  EXPECT_EQ(grafel::Generic_Plot().N_Plots, 1);
  EXPECT_EQ(grafel::Generic_Plot().Curve_Name[0], "Unit_Cell_Volume");
  EXPECT_EQ(grafel::Generic_Plot().Yv(1, 0), 62.5f);
  kit::qt::Stop();
}

}  // namespace
