// Whether a text is a well-formed XML document, as an XML parser decides it before it gives a
// single element: one root element, every element closed in the order it was opened, tags,
// attributes (quoted, each once), comments, CDATA sections, processing instructions and
// references as XML 1.0 writes them, no control character but the tab and the line ends, and
// valid UTF-8 unless the declaration names another encoding. The readers of XRDML files
// check a file with it before they search it for their tags: a file cut inside its data
// (its closing tags lost) or otherwise broken is refused, not read as if whole.
//
// References are replaced as a parser replaces them: the five predefined entities,
// character references (decimal and hexadecimal) and the internal entities that the internal
// subset of the document type declares, whose texts must themselves be well-formed where
// they are used. An entity that refers to itself, an external or unparsed entity, and
// entities that blow the file up (more than a hundredfold, past 8 MiB) are refused.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gemlat {

struct Xml_Fault {
  long long line = 0;     // 1-based; 0 when the text is well-formed
  long long column = 0;   // 1-based, in bytes
  std::string what;       // what is wrong there ("" when nothing)
  bool cut = false;       // the text ends inside the document: the file may be cut
};

// "line L, column C: what" for a fault (empty for none).
std::string Xml_Fault_Text(const Xml_Fault& fault);

// The character data of one element, as a parser gives it: references replaced, CDATA
// sections as they stand, comments and processing instructions left out, every line end
// of the file an LF; the text of elements inside it included.
struct Xml_Element_Text {
  std::size_t tag = 0;      // which of the start tags asked for
  long long line = 0;       // the line of its start tag (of the reference, in an entity)
  std::string text;
  std::string first_child;  // the name of the first element inside it ("" when none)
};

struct Xml_Texts {
  Xml_Fault fault;                          // none when the text is well-formed
  std::vector<Xml_Element_Text> elements;   // in the order of the file (none after a fault)
  // The first element of start tag `tag` whose start tag stands on `line` (null when none).
  const Xml_Element_Text* On_Line(std::size_t tag, long long line) const;
  // The index of the first element of start tag `tag` from index `from` on, in the order of
  // the file; elements.size() when there is none.
  std::size_t Next(std::size_t tag, std::size_t from = 0) const;
};

// The first fault of the text (lines ending at LF, CR LF or a lone CR), or none, and the
// character data of every element whose start tag is one of start_tags (e.g.
// "<intensities unit=\"counts\">"), written as it stands or as XML reads it: its attributes
// in that order with the values XML gives them (references and internal entities replaced),
// each in double quotes after one blank.
Xml_Texts Read_Xml_Texts(std::string_view text, std::span<const std::string_view> start_tags);

}  // namespace gemlat
