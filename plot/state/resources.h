// Menus and tool bars of the plotting program's root window.
#pragma once

namespace grafel {

enum : int { Menu_Root = 30001, Bar_None = 30101, Bar_Single = 30102, Bar_Multi = 30103, Bar_Navigation = 30104 };
// Registers menu 30001 and tool bars 30101 to 30104 with the kit (once is enough).
void Register_Resources();

}  // namespace grafel
