// Extruded 3D text of the kit's OpenGL layer: the outlines of a sans-serif font (FreeType)
// filled by the GLU tessellator as a front face at z = 0 and a back face at z = -depth,
// joined by the side walls. A text is drawn in the current GL context from the origin along
// +x, its capital height about 0.4 units, as lit geometry with normals.
//
// Font families: 102 (the outline font of the kit, Liberation Sans when installed, else
// DejaVu Sans), any other code the same. The font file can be named by RVS_KIT_FONT.
#pragma once

#include <string>
#include <string_view>

namespace kit {

// Chooses the font and the depth of the text drawn next. False, with Wgl_Text_Message(),
// when no font file can be read; WglTextString then draws nothing.
bool WglTextFont(int family = 102, double depth = 0.1);
// Draws text at the origin of the current model view. Returns the advance in units.
double WglTextString(std::string_view text);
// The advance WglTextString would give, without drawing (0 before a successful WglTextFont).
double Wgl_Text_Advance(std::string_view text);
// The geometry is issued directly, so a text drawn while a display list is being compiled
// becomes part of that list.
const std::string& Wgl_Text_Message();
// The font file in use ("" before a successful WglTextFont).
const std::string& Wgl_Text_Font_File();

}  // namespace kit
