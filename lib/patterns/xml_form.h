// Whether a text is a well-formed XML document, as an XML parser decides it before it gives a
// single element: one root element, every element closed in the order it was opened, tags,
// attributes (quoted, each once), comments, CDATA sections, processing instructions and
// references as XML 1.0 writes them, no control character but the tab and the line ends, and
// valid UTF-8 unless the declaration names another encoding. The readers of XRDML files
// check a file with it before they search it for their tags: a file cut inside its data
// (its closing tags lost) or otherwise broken is refused, not read as if whole.
#pragma once

#include <string>
#include <string_view>

namespace gemlat {

struct Xml_Fault {
  long long line = 0;     // 1-based; 0 when the text is well-formed
  long long column = 0;   // 1-based, in bytes
  std::string what;       // what is wrong there ("" when nothing)
  bool cut = false;       // the text ends inside the document: the file may be cut
};

// The first fault of the text (lines ending at LF, CR LF or a lone CR), or none.
Xml_Fault Xml_Form_Fault(std::string_view text);

// "line L, column C: what" for a fault (empty for none).
std::string Xml_Fault_Text(const Xml_Fault& fault);

}  // namespace gemlat
