/*
 * Ties refinable parameters together by giving their codewords one parameter number, and lets the
 * user edit those ties in a dialog. All_Coded_Items collects pointers to the numbered codewords of
 * the model, and Build_Constraint_Relations groups them by number into the relations that the tabs
 * list as trees. The button handler writes new codewords straight through these pointers, then
 * rebuilds relations and trees from the model, so the codewords themselves hold the ties.
 * Register_Constraints_Dialogs supplies the dialogs that Show_Constraints_Dialog loads by number.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "editor/codes/coded_cells.h"
#include "editor/patterns/pattern_slots.h"
#include "editor/restraints/constraints.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/names/parameter_lookup.h"
#include "refine/names/parameter_names.h"
#include "refine/names/phase_parameter_names.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kConstraints = 129, kParameters = 246 };
enum : int {
  kTabs = 1443, kNew = 1449, kAdd = 1454, kDelete = 1455, kModify = 1453, kNameList = 1046, kFactor = 1444,
};
// One tab: the dialog number of its page, the tree field on that page, and the kind of item the
// tree lists.
struct Page {
  int page, tree;
  const char* kind;
  const char* caption;
};
// The position in this table is the index k that also selects the tab's entry in rel and pending,
// so the three must stay in step. The page numbers are repeated in the tab control of dialog 129.
constexpr std::array<Page, 4> kPages = {{{279, 1446, "gl", "Global Parameters"},
                                         {285, 1448, "xl", "Atomic Parameters"},
                                         {284, 1447, "pa", "Profile Parameters"},
                                         {281, 1445, "nv", "Propagation Vectors"}}};

int Number_Of(float c) {
  const double a = std::fabs(static_cast<double>(c));
  return a < 2.0e9 ? static_cast<int>(std::lround(a)) / 10 : 0;
}
float Multiplier_Of(float c) { return Split_Refinement_Code(c).m; }

// The naming routines fill a blank string of 20 characters, which is trimmed afterwards. The
// meaning of a, b and c depends on the routine passed in.
std::string Name(void (*f)(int, int, int, std::string&), int a, int b, int c) {
  std::string e(20, ' ');
  f(a, b, c, e);
  return ftext::Trimmed(e);
}

// The codeword of the item a parameter lookup found, or none outside the model's arrays.
float* Codeword_Of(const rivano::Parameter_Owner& o) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  // The kind decides which fields of the owner count as indices. They are one-based, and each is
  // checked before the array is touched, so callers must be ready for a null pointer.
  switch (o.kind) {
    case 1:
      if (o.index < 1 || o.index > rivano::lim::NGL || o.pattern < 1 || o.pattern > m.Pattern_Global_Parameters.patterns)
        return nullptr;
      return &m.Pattern_Global_Parameters.C(o.index, o.pattern);
    case 2:
      if (o.index < 1 || o.index > rivano::lim::NAT_P || o.atom < 1 || o.atom > rivano::lim::NATS.Value()) return nullptr;
      return &m.Atom_Parameters.C(o.atom, o.index);
    case 3:
      if (o.index < 1 || o.index > rivano::lim::MPAR || o.phase < 1 || o.phase > rivano::lim::NPHT || o.pattern < 1 ||
          o.pattern > m.Phase_Pattern_Parameters.patterns)
        return nullptr;
      return &m.Phase_Pattern_Parameters.C(o.phase, o.index, o.pattern);
    case 4: {
      if (o.phase < 1 || o.phase > rivano::lim::NPHT || o.index < 1 || o.index > 3) return nullptr;
      auto& codes = m.Phases[static_cast<std::size_t>(o.phase - 1)].Propagation_Vector_Codes;
      if (o.vector < 1 || o.vector > static_cast<int>(codes.size())) return nullptr;
      return &codes[static_cast<std::size_t>(o.vector - 1)][static_cast<std::size_t>(o.index - 1)];
    }
    default: return nullptr;
  }
}

}  // namespace

// The pointers returned lead into the model's own arrays: they own nothing, and writing through
// one changes the model. Items whose number is 0 are left out.
std::vector<Coded_Item> All_Coded_Items() {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, rivano::lim::NPHT);
  const int npatt = std::clamp(m.Head.NPATT, 0, rivano::lim::NPATT);
  std::vector<Coded_Item> items;
  auto pattern_name = [](int i, int q, int) {
    std::string e(20, ' ');
    rivano::Name_Pattern_Parameters(i, q, e);
    return ftext::Trimmed(e);
  };
  for (int q = 1; q <= npatt; ++q) {
    // Each of the two parameter arrays has its own pattern count, which may be smaller than the
    // number of patterns in the header, so each is tested separately.
    if (q <= m.Phase_Pattern_Parameters.patterns)
      for (int f = 1; f <= nph; ++f)
        for (int i = 1; i <= rivano::lim::MPAR; ++i) {
          float& c = m.Phase_Pattern_Parameters.C(f, i, q);
          if (Number_Of(c) != 0) items.push_back({Name(rivano::Name_Phase_Parameters, f, i, q), &c, "pa"});
        }
    if (q <= m.Pattern_Global_Parameters.patterns)
      for (int i = 1; i <= rivano::lim::NGL; ++i) {
        float& c = m.Pattern_Global_Parameters.C(i, q);
        if (Number_Of(c) != 0) items.push_back({pattern_name(i, q, 0), &c, "gl"});
      }
  }
  // Atoms are numbered through all phases, not restarted per phase: if phase 1 has 3 atoms, the
  // first atom of phase 2 is 4.
  int atom = 0;
  for (int f = 1; f <= nph; ++f) {
    rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
    for (int j = 0; j < ph.Nat; ++j) {
      ++atom;
      for (int i = 1; i <= rivano::lim::NAT_P; ++i) {
        float& c = m.Atom_Parameters.C(atom, i);
        if (Number_Of(c) != 0) items.push_back({Name(rivano::Name_Atom_Parameters, atom, i, f), &c, "xl"});
      }
    }
    for (std::size_t k = 0; k < ph.Propagation_Vector_Codes.size(); ++k)
      for (int j = 0; j < 3; ++j) {
        float& c = ph.Propagation_Vector_Codes[k][static_cast<std::size_t>(j)];
        if (Number_Of(c) != 0)
          items.push_back({Name(rivano::Name_Kvector_Parameters, f, static_cast<int>(k) + 1, j + 1), &c, "nv"});
      }
  }
  return items;
}

std::vector<Coded_Item> Coded_Items_Of(const std::string& kind) {
  // The lookup model is made once and serves every name in the loop.
  const rivano::Lookup_Model model = rivano::Lookup_Model_From_Control_File();
  std::vector<Coded_Item> out;
  for (const std::string& n : Build_Parameter_Name_List(kind)) {
    rivano::Parameter_Owner o;
    // A result other than 0 means the name was not found. A name that is found but whose indices
    // fall outside the arrays is dropped by the null test that follows.
    if (rivano::Find_Parameter_By_Name(n, model, o) != 0) continue;
    if (float* c = Codeword_Of(o)) out.push_back({n, c, kind.substr(0, 2)});
  }
  return out;
}

std::string Relation_Label(const std::string& name, float factor, bool head) {
  // Cutting and then padding the name to 29 or 27 characters makes Factor: start in the same
  // column whatever the name's length. Members get two columns less than heads.
  std::string t = name.substr(0, head ? 29 : 27);
  t.resize(head ? 29 : 27, ' ');
  char b[32];
  std::snprintf(b, sizeof b, "%12.4f", static_cast<double>(factor));
  return ftext::Trimmed(t + "Factor: " + b);
}

// Walks the items of all kinds but lets only those of the requested kind become heads. The first
// such item with a given number is the head, and the rest follow as members.
std::vector<Constraint_Relation> Build_Constraint_Relations(const std::string& kind) {
  const Code_Count_Table counts;
  const std::vector<Coded_Item> all = All_Coded_Items();
  std::vector<Constraint_Relation> rel;
  std::vector<int> done;
  // The kind's items in the order of its parameter list.
  for (const Coded_Item& it : all) {
    if (it.kind != kind.substr(0, 2)) continue;
    const int g = Count_Shared_Codes(*it.code, &counts);
    // An item that shares its number with nothing forms no relation. A number shared too widely is
    // left out entirely rather than listed with its members cut short.
    if (g < 1 || g > Max_Members) continue;
    const int n = Number_Of(*it.code);
    // Later items with a number already handled are members of that relation, so they must not
    // start a second one.
    if (std::find(done.begin(), done.end(), n) != done.end()) continue;
    done.push_back(n);
    if (static_cast<int>(rel.size()) >= Max_Relations) break;
    Constraint_Relation r;
    r.number = static_cast<int>(rel.size()) + 1;
    r.parameter = n;
    r.head = it;
    // Members are taken from every kind, so a relation headed by a global parameter can hold
    // atomic ones, and the same number can then appear on both tabs under different heads.
    // Comparing addresses keeps the head out of its own member list.
    for (const Coded_Item& o : all)
      if (o.code != it.code && Number_Of(*o.code) == n) r.members.push_back(o);
    rel.push_back(r);
  }
  return rel;
}

// Only the model's codewords change here. The relation still lists its items until it is rebuilt;
// 1.0 reads as number 0, so All_Coded_Items then passes over them.
void Free_Relation(Constraint_Relation& r) {
  if (r.head.code) *r.head.code = 1.0f;
  for (Coded_Item& m : r.members) *m.code = 1.0f;
}

void Register_Constraints_Dialogs() {
  std::vector<Dialog_Resource> d;
  d.push_back({.id = kConstraints,
               .caption = "Constraints Definitions",
               .rows = {{.id = 1007, .kind = Ctl_Label, .caption = "Refine Parameters"},
                        {.id = kTabs, .kind = Ctl_Tab, .pages = {279, 285, 284, 281}},
                        {.id = kNew, .kind = Ctl_Push_Button, .caption = "New Constraint Relation"},
                        {.id = kAdd, .kind = Ctl_Push_Button, .caption = "Add Constraint"},
                        {.id = kDelete, .kind = Ctl_Push_Button, .caption = "Delete Constraint"},
                        {.id = kModify, .kind = Ctl_Push_Button, .caption = "Modify Constraint"},
                        {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                        {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}});
  for (const Page& p : kPages) d.push_back({.id = p.page, .caption = p.caption, .rows = {{.id = p.tree, .kind = Ctl_Tree_View}}});
  d.push_back({.id = kParameters,
               .caption = "Parameters Information",
               .rows = {{.id = 1007, .kind = Ctl_Label, .caption = "List Parameters on actual PCR File"},
                        {.id = kNameList, .kind = Ctl_Menu},
                        {.id = 1010, .kind = Ctl_Label, .caption = "Factor:"},
                        {.id = kFactor, .kind = Ctl_Real_Edit, .caption = "0.0000", .format = "(f12.4)"},
                        {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                        {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}});
  Add_Dialogs(d);
  std::vector<Control_Use> u = {{kConstraints, kTabs, Ctl_Tab},       {kConstraints, kNew, Ctl_Push_Button},
                                {kConstraints, kAdd, Ctl_Push_Button}, {kConstraints, kDelete, Ctl_Push_Button},
                                {kConstraints, kModify, Ctl_Push_Button}, {kParameters, kNameList, Ctl_Menu},
                                {kParameters, kFactor, Ctl_Real_Edit}};
  for (const Page& p : kPages) u.push_back({p.page, p.tree, Ctl_Tree_View});
  Add_Uses(u);
}

namespace {

// Dialog 246: a name of the kind's list and a factor. False on Cancel. With `fixed`, the
// list shows that item and only the factor can change.
bool Ask_Parameter(const std::vector<Coded_Item>& list, const Coded_Item* fixed, int& chosen, float& factor) {
  WDialogLoad(kParameters);
  std::vector<std::string> names;
  for (const Coded_Item& i : list) names.push_back(i.name);
  if (fixed) {
    names = {fixed->name};
    chosen = 1;
  } else {
    // The choice is one-based, and 0 stands for an empty list.
    chosen = names.empty() ? 0 : 1;
  }
  WDialogPutMenu(kNameList, names, chosen);
  if (fixed) WDialogFieldState(kNameList, Field_Disabled);
  // The field starts with the multiplier the item already has, so accepting it unchanged keeps
  // that multiplier. Both outputs are set before the dialog runs, so callers must test the result
  // before using them.
  factor = fixed ? Multiplier_Of(*fixed->code) : (chosen ? Multiplier_Of(*list[0].code) : 1.0f);
  WDialogPutReal(kFactor, factor, "(f12.4)");
  bool accepted = false;
  Dialog_Events ev;
  // Picking another name replaces the factor shown with that item's own multiplier.
  ev.field = [&](const Win_Message& m) {
    if (m.value1 != kNameList || fixed) return;
    int c = 0;
    WDialogGetMenu(kNameList, c);
    if (c >= 1 && c <= static_cast<int>(list.size())) WDialogPutReal(kFactor, Multiplier_Of(*list[static_cast<std::size_t>(c - 1)].code), "(f12.4)");
  };
  ev.ok = [&]() {
    // Clears earlier errors so that the test below reflects only the two reads that follow.
    Kit_Clear_Error();
    double f = 0;
    int c = 0;
    WDialogGetReal(kFactor, f);
    WDialogGetMenu(kNameList, c);
    // The multiplier shares the codeword with the parameter number, which starts at the tens,
    // hence the limit on its size. Requiring a menu choice of at least 1 lets callers index the
    // list with chosen - 1.
    if (Kit_Error() != Err_None || !std::isfinite(f) || std::fabs(f) >= 10.0 || (!fixed && c < 1)) {
      gemlat::Error_Message("The factor must be a number below 10 in size, for a parameter of the list");
      WDialogSelect(kParameters);
      return false;
    }
    factor = static_cast<float>(f);
    if (!fixed) chosen = c;
    accepted = true;
    return true;
  };
  Run_Dialog(kParameters, "dialog_constraints.htm", ev);
  return accepted;
}

}  // namespace

void Show_Constraints_Dialog() {
  if (All_Coded_Items().empty()) {
    gemlat::Error_Message("Nor refinable parameters were found!");
    return;
  }
  std::array<std::vector<Constraint_Relation>, 4> rel;
  // Relations started with New that have no member yet: shown, tying nothing.
  std::array<std::vector<Coded_Item>, 4> pending;
  // Builds the relations from the model, then appends the pending heads. A pending head is skipped
  // if its number is 0 or if a relation with that number is already listed, which happens once a
  // member has been added or when the same item was started twice.
  auto rebuild = [&](std::size_t k) {
    rel[k] = Build_Constraint_Relations(kPages[k].kind);
    for (const Coded_Item& p : pending[k]) {
      const int n = Number_Of(*p.code);
      if (n == 0) continue;
      const bool there = std::any_of(rel[k].begin(), rel[k].end(), [&](const Constraint_Relation& r) { return r.parameter == n; });
      if (there || static_cast<int>(rel[k].size()) >= Max_Relations) continue;
      Constraint_Relation r;
      r.number = static_cast<int>(rel[k].size()) + 1;
      r.parameter = n;
      r.head = p;
      rel[k].push_back(r);
    }
  };
  for (std::size_t k = 0; k < 4; ++k) rebuild(k);
  WDialogLoad(kConstraints);
  bool vectors = false;
  const rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  for (int f = 1; f <= std::clamp(m.Head.Nph, 0, rivano::lim::NPHT); ++f)
    vectors = vectors || !m.Phases[static_cast<std::size_t>(f - 1)].Propagation_Vector_Codes.empty();
  // The propagation vector tab is switched off when no phase has any vector codes.
  if (!vectors) WDialogTabState(kTabs, 281, 0);
  // The page must be selected before its tree can be addressed, and the main dialog is selected
  // again at the end. Clearing first keeps a refill from doubling the entries.
  auto fill = [&](std::size_t k) {
    WDialogSelect(kPages[k].page);
    WDialogClearField(kPages[k].tree);
    for (const Constraint_Relation& r : rel[k]) {
      WDialogInsertTreeViewItem(kPages[k].tree, 0, r.number, Relation_Label(r.head.name, Multiplier_Of(*r.head.code), true));
      // A member's tree number is the relation number times 1000 plus its one-based position: the
      // second member of relation 3 is 3002. Heads stop at 999 and positions stay below 1000, so
      // the numbers cannot collide.
      for (std::size_t j = 0; j < r.members.size(); ++j)
        WDialogInsertTreeViewItem(kPages[k].tree, r.number, r.number * 1000 + static_cast<int>(j) + 1,
                                  Relation_Label(r.members[j].name, Multiplier_Of(*r.members[j].code), false));
    }
    WDialogSelect(kConstraints);
  };
  for (std::size_t k = 0; k < 4; ++k) fill(k);
  // Turns the page number of the open tab into the index k, or -1 if it matches none.
  auto current = [&]() -> int {
    const int page = Dialog_Current_Tab(kTabs);
    for (std::size_t k = 0; k < 4; ++k)
      if (kPages[k].page == page) return static_cast<int>(k);
    return -1;
  };
  auto selected = [&](std::size_t k) {
    WDialogSelect(kPages[k].page);
    int s = 0;
    WDialogGetTreeView(kPages[k].tree, s);
    WDialogSelect(kConstraints);
    return s;
  };
  auto no_parent = [] {
    gemlat::Error_Message("Not found the Parent");
    WDialogSelect(kConstraints);
  };
  bool changed = false;
  Dialog_Events ev;
  // OK after a change numbers the parameters again at the next save, so that a number a
  // relation no longer uses leaves no gap.
  ev.ok = [&]() {
    // The codewords were already written as each button was used; OK only requests the
    // renumbering.
    if (changed) Renumber_On_Save() = true;
    return true;
  };
  ev.button = [&](int, int b) {
    const int ki = current();
    if (ki < 0) return;
    const std::size_t k = static_cast<std::size_t>(ki);
    // The list is fetched anew at each press, so it follows the changes made by earlier presses.
    const std::vector<Coded_Item> list = Coded_Items_Of(kPages[k].kind);
    const int sel = selected(k);
    // Undoes the tree numbering: 3002 gives relation 3 and member 2, while 3 gives relation 3 and
    // member 0, the head.
    const int r = sel > 1000 ? sel / 1000 : sel;
    const int j = sel > 1000 ? sel % 1000 : 0;
    // With nothing selected r is 0 and the test fails before the relation is indexed.
    const bool valid = r >= 1 && r <= static_cast<int>(rel[k].size()) &&
                       j <= static_cast<int>(rel[k][static_cast<std::size_t>(std::max(r, 1) - 1)].members.size());
    if (b == kNew) {
      if (static_cast<int>(rel[k].size()) >= Max_Relations) {
        gemlat::Error_Message("Exceed limits on List Constraints");
        WDialogSelect(kConstraints);
        return;
      }
      int chosen = 0;
      float factor = 1;
      // Leaving here on Cancel skips the codeword, the changed flag and the rebuild alike.
      if (!Ask_Parameter(list, nullptr, chosen, factor)) return;
      // The chosen parameter heads the relation with the factor given.
      const Coded_Item& it = list[static_cast<std::size_t>(chosen - 1)];
      *it.code = Make_Refinement_Code(Number_Of(*it.code), factor);
      // With no other item sharing its number, the head would not come out of
      // Build_Constraint_Relations, so it is remembered here to stay visible.
      pending[k].push_back(it);
    } else if (b == kAdd) {
      if (!valid) return no_parent();
      Constraint_Relation& rr = rel[k][static_cast<std::size_t>(r - 1)];
      if (static_cast<int>(rr.members.size()) >= Max_Members) {
        gemlat::Error_Message("A relation holds at most " + std::to_string(Max_Members) + " members");
        WDialogSelect(kConstraints);
        return;
      }
      int chosen = 0;
      float factor = 1;
      // The chosen item gives up its own number for that of the relation, which also takes it out
      // of any relation it was in. Choosing an item already in this relation only changes its
      // factor.
      if (!Ask_Parameter(list, nullptr, chosen, factor)) return;
      *list[static_cast<std::size_t>(chosen - 1)].code = Make_Refinement_Code(rr.parameter, factor);
    } else if (b == kModify) {
      if (!valid) return;
      Constraint_Relation& rr = rel[k][static_cast<std::size_t>(r - 1)];
      // This refers into rel[k], which the rebuild below replaces, so it must not be used after
      // that point.
      Coded_Item& it = j == 0 ? rr.head : rr.members[static_cast<std::size_t>(j - 1)];
      int chosen = 0;
      float factor = 1;
      if (!Ask_Parameter(list, &it, chosen, factor)) return;
      *it.code = Make_Refinement_Code(Number_Of(*it.code), factor);
    } else if (b == kDelete) {
      if (!valid) return no_parent();
      Constraint_Relation& rr = rel[k][static_cast<std::size_t>(r - 1)];
      // Freeing a single member is enough only if another remains. Deleting one of two members
      // leaves a valid pair, but deleting the last one, or the head, dissolves the relation.
      if (j > 0 && rr.members.size() >= 2) {
        *rr.members[static_cast<std::size_t>(j - 1)].code = 1.0f;
      } else {
        // The relation goes: every one of its items is freed, so no member stays tied.
        Free_Relation(rr);
        // Without this the freed head would stay in the pending list and could show up again as
        // soon as its codeword held a number.
        std::erase_if(pending[k], [&](const Coded_Item& p) { return p.code == rr.head.code; });
      }
    } else {
      return;
    }
    changed = true;
    // The trees show the model as it is now.
    for (std::size_t q = 0; q < 4; ++q) {
      // All four tabs are refreshed, because a relation may hold items of other kinds and so
      // appear on more than one of them.
      rebuild(q);
      fill(q);
    }
    WDialogSelect(kConstraints);
  };
  Run_Dialog(kConstraints, "dialog_constraints.htm", ev);
}

}  // namespace cardel
