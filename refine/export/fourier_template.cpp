#include "refine/export/fourier_template.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Fourier_Template(int) { Report_Not_Written("Fourier-program template"); }

}  // namespace rivano
