// The resources of the windows of the floor above the plot state: every control the
// generic window, the quick view and the PDF structure dialog use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/generic/generic_plot.h"
#include "plot/pair_distribution/pdf_structure_file.h"
#include "plot/quickview/quick_view.h"

namespace {

// Every control the generic window, the quick view and the PDF structure dialog use is in
// their resources with the kind the code expects.
TEST(Generic_Resources, Every_Control_Used_Exists_With_Its_Kind) {
  kit::headless::Use();
  kit::Kit_Init();
  grafel::Register_Generic_Resources();
  grafel::Register_QuickView_Resources();
  grafel::Register_PDF_GMX_Resources();
  const kit::Control_Use uses[] = {
      {175, 1638, kit::Ctl_Radio}, {175, 1639, kit::Ctl_Radio}, {175, 1640, kit::Ctl_Radio},
      {175, 1635, kit::Ctl_Edit}, {175, 1636, kit::Ctl_Edit}, {175, 1637, kit::Ctl_Edit},
      {175, 1633, kit::Ctl_Grid}, {175, 1634, kit::Ctl_Grid}, {175, 1, kit::Ctl_Push_Button},
      {175, 2, kit::Ctl_Push_Button}, {120, 1221, kit::Ctl_Progress_Bar},
      {184, 1452, kit::Ctl_Push_Button}, {184, 1681, kit::Ctl_Push_Button}, {184, 1685, kit::Ctl_Push_Button},
      {184, 1686, kit::Ctl_Push_Button}, {184, 1709, kit::Ctl_Edit}, {184, 1373, kit::Ctl_Edit},
      {184, 1700, kit::Ctl_Radio}, {184, 1701, kit::Ctl_Radio}, {184, 1708, kit::Ctl_Push_Button},
      {184, 1687, kit::Ctl_Multi_Edit}, {184, 1689, kit::Ctl_Real_Edit}, {184, 1691, kit::Ctl_Real_Edit},
      {184, 1693, kit::Ctl_Real_Edit}, {184, 1695, kit::Ctl_Real_Edit}, {184, 1697, kit::Ctl_Real_Edit},
      {184, 1699, kit::Ctl_Real_Edit}, {184, 1703, kit::Ctl_Real_Edit}, {184, 1705, kit::Ctl_Real_Edit},
      {184, 1707, kit::Ctl_Edit}, {184, 1706, kit::Ctl_Push_Button}, {184, 2, kit::Ctl_Push_Button}};
  const std::vector<std::string> missing = kit::Check_Control_Uses(uses);
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_TRUE(kit::Menu_Resource_Exists(grafel::Menu_Generic));
}

}  // namespace
