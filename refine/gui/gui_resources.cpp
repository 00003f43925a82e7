// The resources of the windowed refinement program: the main menu.
#include "platform/kit/kit.h"
#include "refine/gui/gui_program.h"

namespace rivanow {

void Register_Resources() {
  static const kit::Menu_Resource menus[] = {
      {.id = kMainMenu,
       .rows = {
           {.level = 0, .kind = kit::Item_Command, .id = kMenuLoad, .caption = "Load", .status_text = "Load PCR File"},
           {.level = 0, .kind = kit::Item_Command, .id = kMenuEditPcr, .caption = "Edit PCR"},
           {.level = 0, .kind = kit::Item_Popup, .caption = "Mode"},
           {.level = 1, .kind = kit::Item_Command, .id = kMenuSequential, .caption = "Sequential"},
           {.level = 1, .kind = kit::Item_Command, .id = kMenuNormal, .caption = "Normal",
            .status_text = "Normal Operation", .checked = true},
           {.level = 0, .kind = kit::Item_Command, .id = kMenuRun, .caption = "Run",
            .status_text = "Execute Rivano Program"},
           {.level = 0, .kind = kit::Item_Command, .id = kMenuExit, .caption = "Exit",
            .status_text = "Quit of the Program"},
       }},
  };
  kit::Register_Menus(menus);
}

}  // namespace rivanow
