#include "refine/export/structure_viewer_file.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Structure_Viewer_File(int, int, int, int) { Report_Not_Written("3D-viewer structure"); }

}  // namespace rivano
