// Resources of the detector-image window: the numor panel (dialog 165), the reading
// progress (dialog 166) and the window's tool bar (30107).
#include "plot/image_windows/detector_panel.h"

#include "plot/images/detector_state.h"

namespace grafel {

namespace {

using kit::Control_Row;

// The row helpers set only id, kind and caption, so the other fields keep Control_Row's defaults.
// A row that needs a range, format, flag, group or starting value is written out in full in
// Panel().
Control_Row Label(int id, const char* caption) { return {.id = id, .kind = kit::Ctl_Label, .caption = caption}; }
Control_Row Group(int id, const char* caption) { return {.id = id, .kind = kit::Ctl_Group_Box, .caption = caption}; }
Control_Row Button(int id, const char* caption) { return {.id = id, .kind = kit::Ctl_Push_Button, .caption = caption}; }
Control_Row Text(int id) { return {.id = id, .kind = kit::Ctl_Edit}; }
// The caption defaults to "0"; the frame field 1586 passes "1" instead.
Control_Row Integer(int id, const char* caption = "0") {
  return {.id = id, .kind = kit::Ctl_Integer_Edit, .caption = caption};
}

// The instrument menu follows the order and length of Instrument_Choices(), so a choice added
// there appears here without a change to the panel.
std::vector<std::string> Instrument_Items() {
  std::vector<std::string> v;
  for (const auto& c : Instrument_Choices()) v.emplace_back(c.item);
  return v;
}

// Builds the description of dialog 165 row by row. The ids tie these rows to
// Detector_Control_Uses(), so a control that is added, renumbered or given another kind here needs
// the same change there.
kit::Dialog_Resource Panel() {
  kit::Dialog_Resource d;
  d.id = Dialog_Numor_Panel;
  d.caption = "Numor panel";
  d.width = 220;
  d.height = 600;
  // Menu values count from 1: the cycle menu has eight items and starts at value 8, the "---"
  // entry, while the year menu starts at its single "----" item. The three view radios share group
  // 1, with L-View set at the start. Field 1657 and its "..." button 1658 start disabled.
  d.rows = {
      Group(1700, "Instrument"),
      {.id = 1577, .kind = kit::Ctl_Menu, .items = Instrument_Items(), .value = 1},
      {.id = 1648, .kind = kit::Ctl_Menu, .items = {"Detector Space", "Reciprocal Space"}, .value = 1},
      {.id = 1656, .kind = kit::Ctl_Check_Box, .caption = "Load instrument settings"},
      {.id = 1657, .kind = kit::Ctl_Edit, .flags = kit::Ctl_Disabled},
      {.id = 1658, .kind = kit::Ctl_Push_Button, .caption = "...", .flags = kit::Ctl_Disabled},
      Group(1701, "Searching by Numor (KES)"),
      Label(1702, "Numor:"),
      {.id = 1620, .kind = kit::Ctl_Integer_Edit, .caption = "1", .lo = 0, .hi = 2147483647},
      Label(1703, "Year:"),
      {.id = 1626, .kind = kit::Ctl_Menu, .items = {"----"}, .value = 1},
      Label(1704, "Cycle:"),
      {.id = 1627, .kind = kit::Ctl_Menu, .items = {"1", "2", "3", "4", "5", "6", "7", "---"}, .value = 8},
      Button(1628, "Search"),
      Group(1705, "Data Directory"),
      Text(1579),
      Button(1578, "..."),
      Label(1706, "Numor initial:"),
      Integer(1580),
      Label(1707, "Numor final:"),
      Integer(1581),
      Label(1708, "Read Numors from:"),
      {.id = 1582, .kind = kit::Ctl_Integer_Spinner, .caption = "0", .lo = 0, .hi = 2147483647},
      Label(1709, "to:"),
      {.id = 1583, .kind = kit::Ctl_Integer_Spinner, .caption = "0", .lo = 0, .hi = 2147483647},
      Button(1584, "Read"),
      Label(1592, " "),
      Label(1710, "Display Numor"),
      Integer(1585),
      Button(2023, "|<"),
      Button(2017, "<"),
      Button(2019, ">"),
      Button(2021, ">|"),
      Label(1711, "Display Frames"),
      Integer(1586, "1"),
      Button(2022, "<<"),
      Button(2016, "<"),
      Button(2018, ">"),
      Button(2020, ">>"),
      Button(2024, "^"),
      Label(1712, "Header:"),
      Text(1587),
      Label(1713, "Title:"),
      Text(1588),
      Label(1714, "Reflection:"),
      Text(1641),
      Label(1715, "Angles:"),
      Text(1589),
      Label(1716, "N. Frames:"),
      Integer(1596),
      Label(1717, "Wavelength:"),
      {.id = 1591, .kind = kit::Ctl_Real_Edit, .caption = "0.0000", .format = "(F8.4)"},
      Label(1718, "Scan Type:"),
      Text(1590),
      {.id = 1649, .kind = kit::Ctl_Radio, .caption = "H-View", .group = 1},
      {.id = 1650, .kind = kit::Ctl_Radio, .caption = "K-View", .group = 1},
      {.id = 1651, .kind = kit::Ctl_Radio, .caption = "L-View", .group = 1, .value = 1},
      Button(1652, "Accept View"),
      Button(1653, "Projection"),
      Button(1654, "Read UB-matrix"),
      Button(1597, "Preferences"),
  };
  return d;
}

// The members are given by position, so their order must stay id, caption, rows, width, height.
// The bar runs from 1 to 100, not from 0.
kit::Dialog_Resource Progress() {
  return {Dialog_Numor_Progress,
          "Reading Numors...",
          {{.id = 1595, .kind = kit::Ctl_Progress_Bar, .lo = 1, .hi = 100},
           Label(1719, "0%"),
           Label(1720, "50%"),
           Label(1721, "100%")},
          200,
          40};
}

}  // namespace

void Register_Detector_Resources() {
  static bool done = false;
  // The flag alone does not end the call: if the panel can no longer be found in the kit,
  // everything is registered again. The panel stands for all three resources in this test, so they
  // have to be registered together.
  if (done && kit::Find_Dialog_Resource(Dialog_Numor_Panel)) return;
  done = true;
  const std::vector<kit::Dialog_Resource> d = {Panel(), Progress()};
  kit::Register_Dialogs(d);
  // 40188 is the main menu's "Run Dicvol", not a tool of this bar.
  const std::vector<kit::Toolbar_Resource> bars = {
      {Toolbar_2D,
       {{40189, "Contour Plot"},
        {40190, "Omega Scan"},
        {},
        {40181, "Cross Section Plot"},
        {40182, "3D Plot"},
        {},
        {40183, "Linear intensity scale"},
        {40185, "Logarithmic intensity scale"},
        {40184, "Root square intensity scale"},
        {},
        {40186, "rectangle select"},
        {40187, "line select"}}}};
  // The buttons keep the order of the list, not of their ids: 40185 stands before 40184. The ids
  // must stay among those that Handle_2D_Toolbar_Command takes.
  kit::Register_Toolbars(bars);
}

// Lists the controls together with the kind each is expected to have. Group boxes and fixed
// captions (1700 to 1721) are left out; label 1592 is the one label listed, as its row holds only
// a blank in the panel.
std::vector<kit::Control_Use> Detector_Control_Uses() {
  std::vector<kit::Control_Use> v;
  // The helper fills in dialog 165 for each id, which is why the progress bar of dialog 166 is
  // pushed separately at the end.
  const auto add = [&](kit::Control_Kind k, std::initializer_list<int> ids) {
    for (int id : ids) v.push_back({Dialog_Numor_Panel, id, k});
  };
  add(kit::Ctl_Menu, {1577, 1648, 1626, 1627});
  add(kit::Ctl_Check_Box, {1656});
  add(kit::Ctl_Edit, {1657, 1579, 1587, 1588, 1641, 1589, 1590});
  add(kit::Ctl_Push_Button, {1658, 1628, 1578, 1584, 2023, 2017, 2019, 2021, 2022, 2016, 2018, 2020, 2024, 1652,
                             1653, 1654, 1597});
  add(kit::Ctl_Integer_Edit, {1620, 1580, 1581, 1585, 1586, 1596});
  add(kit::Ctl_Integer_Spinner, {1582, 1583});
  add(kit::Ctl_Real_Edit, {1591});
  add(kit::Ctl_Radio, {1649, 1650, 1651});
  add(kit::Ctl_Label, {1592});
  v.push_back({Dialog_Numor_Progress, 1595, kit::Ctl_Progress_Bar});
  return v;
}

}  // namespace grafel
