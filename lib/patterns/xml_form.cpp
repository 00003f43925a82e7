// The well-formedness of an XML document: a single pass with a stack of the open elements
// (no recursion, so that no nesting depth can exhaust the program's stack).
#include "lib/patterns/xml_form.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace gemlat {

namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool Ascii_Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Name_Start(char c) {
  return Ascii_Letter(c) || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}
bool Name_Char(char c) { return Name_Start(c) || Digit(c) || c == '-' || c == '.'; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool Xml_Char(std::uint32_t u) {
  return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
         (u >= 0x10000 && u <= 0x10FFFF);
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : t_(text) {}

  Xml_Fault Run() {
    Document();
    if (fault_at_ == std::string_view::npos) return {};
    Xml_Fault f = fault_;
    // The line and column of the fault, counted as the units count lines; the end of a
    // text that ends with a line end is the end of its last line.
    f.line = 1;
    f.column = 1;
    std::size_t at = fault_at_;
    if (at >= t_.size() && !t_.empty() && (t_.back() == '\n' || t_.back() == '\r')) {
      at = t_.size() - 1;
      while (at > 0 && (t_[at - 1] == '\r' || (t_[at] == '\n' && t_[at - 1] == '\r'))) --at;
    }
    for (std::size_t i = 0; i < at && i < t_.size(); ++i) {
      const char c = t_[i];
      if (c == '\n' || (c == '\r' && (i + 1 >= t_.size() || (t_[i + 1] != '\n' && t_[i + 1] != '\r')))) {
        ++f.line;
        f.column = 1;
      } else if (c != '\r') {
        ++f.column;
      }
    }
    return f;
  }

 private:
  std::string_view t_;
  std::size_t p_ = 0;
  bool utf8_ = true;         // the bytes from 0x80 on must be UTF-8
  bool any_entity_ = false;  // an internal subset may declare entities
  Xml_Fault fault_;
  std::size_t fault_at_ = std::string_view::npos;

  struct Open {
    std::string_view name;
    std::size_t at;
  };
  std::vector<Open> open_;

  bool End() const { return p_ >= t_.size(); }
  char C(std::size_t k = 0) const { return p_ + k < t_.size() ? t_[p_ + k] : '\0'; }
  bool At(std::string_view s) const { return p_ <= t_.size() && t_.substr(p_, s.size()) == s; }

  bool Fail(std::string what, std::size_t at = std::string_view::npos, bool cut = false) {
    if (fault_at_ == std::string_view::npos) {
      fault_at_ = at == std::string_view::npos ? p_ : at;
      fault_.what = std::move(what);
      fault_.cut = cut;
    }
    return false;
  }
  bool Cut(std::string what) { return Fail(std::move(what), t_.size(), true); }

  long long Line_Of(std::size_t at) const {
    long long line = 1;
    for (std::size_t i = 0; i < at && i < t_.size(); ++i)
      if (t_[i] == '\n' || (t_[i] == '\r' && (i + 1 >= t_.size() || (t_[i + 1] != '\n' && t_[i + 1] != '\r')))) ++line;
    return line;
  }

  // Passes over one character, which must be one XML allows.
  bool Char() {
    const unsigned char b = static_cast<unsigned char>(C());
    if (b < 0x80) {
      if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
        return Fail("a control character (code " + std::to_string(b) + "), which XML does not allow");
      ++p_;
      return true;
    }
    if (!utf8_) {
      ++p_;
      return true;
    }
    int n = 0;
    std::uint32_t u = 0;
    if (b >= 0xC2 && b <= 0xDF) n = 1, u = b & 0x1Fu;
    else if (b >= 0xE0 && b <= 0xEF) n = 2, u = b & 0x0Fu;
    else if (b >= 0xF0 && b <= 0xF4) n = 3, u = b & 0x07u;
    else return Fail("a byte that is no UTF-8 character (code " + std::to_string(b) + ")");
    for (int k = 1; k <= n; ++k) {
      const unsigned char c = static_cast<unsigned char>(C(static_cast<std::size_t>(k)));
      if ((c & 0xC0u) != 0x80u) return Fail("a byte that is no UTF-8 character (code " + std::to_string(b) + ")");
      u = (u << 6) | (c & 0x3Fu);
    }
    const bool shortest = (n == 2 && u >= 0x800) || (n == 3 && u >= 0x10000) || n == 1;
    if (!shortest || !Xml_Char(u)) return Fail("a byte sequence that is no XML character in UTF-8");
    p_ += static_cast<std::size_t>(n) + 1;
    return true;
  }
  void Spaces() {
    while (!End() && Space(C())) ++p_;
  }
  bool Name(std::string_view& name, const char* what) {
    const std::size_t from = p_;
    if (End() || !Name_Start(C())) return End() ? Cut(std::string("the file ends in ") + what) : Fail(std::string(what) + " without a name");
    while (!End() && Name_Char(C())) {
      if (!Char()) return false;
    }
    name = t_.substr(from, p_ - from);
    return true;
  }

  // From "&": a character reference or a predefined entity (any entity when the document
  // type declares its own).
  bool Reference() {
    const std::size_t from = p_;
    ++p_;
    if (C() == '#') {
      ++p_;
      const bool hex = C() == 'x';
      if (hex) ++p_;
      std::uint64_t u = 0;
      std::size_t digits = 0;
      for (; !End() && C() != ';'; ++p_, ++digits) {
        const char c = C();
        int d = -1;
        if (Digit(c)) d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return Fail("a character reference that is no number", from);
        if (u <= 0x10FFFF) u = u * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
      }
      if (End()) return Cut("the file ends inside a character reference");
      if (digits == 0 || !Xml_Char(static_cast<std::uint32_t>(u > 0x10FFFF ? 0 : u)))
        return Fail("a character reference to no XML character", from);
      ++p_;
      return true;
    }
    std::string_view name;
    if (End()) return Cut("the file ends inside a reference");
    if (!Name_Start(C())) return Fail("an '&' that begins no reference (write &amp;)", from);
    if (!Name(name, "a reference")) return false;
    if (End()) return Cut("the file ends inside a reference");
    if (C() != ';') return Fail("the reference &" + std::string(name) + " without its ';'", from);
    ++p_;
    if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos" || any_entity_) return true;
    return Fail("the entity &" + std::string(name) + "; is not declared", from);
  }

  // From "<!--".
  bool Comment() {
    const std::size_t from = p_;
    p_ += 4;
    for (;;) {
      if (End()) return Cut("the file ends inside a comment opened at line " + std::to_string(Line_Of(from)));
      if (At("--")) {
        if (C(2) != '>') return Fail("'--' inside a comment");
        p_ += 3;
        return true;
      }
      if (!Char()) return false;
    }
  }
  // From "<?": a processing instruction; the XML declaration only at the start.
  bool Instruction(bool declaration_allowed) {
    const std::size_t from = p_;
    p_ += 2;
    std::string_view target;
    if (!Name(target, "a processing instruction")) return false;
    const bool declaration = Lower(target) == "xml";
    if (declaration && !declaration_allowed) return Fail("an XML declaration that is not at the start of the file", from);
    if (!End() && !Space(C()) && !At("?>")) return Fail("a processing instruction whose name runs into its text");
    const std::size_t body = p_;
    for (;;) {
      if (End()) return Cut("the file ends inside the processing instruction opened at line " + std::to_string(Line_Of(from)));
      if (At("?>")) break;
      if (!Char()) return false;
    }
    if (declaration) {
      // encoding="...": bytes from 0x80 on are UTF-8 unless another encoding is named.
      const std::string decl = Lower(t_.substr(body, p_ - body));
      if (decl.find("version") == std::string::npos) return Fail("an XML declaration without its version", from);
      if (const std::size_t e = decl.find("encoding"); e != std::string::npos) {
        const std::size_t q = decl.find_first_of("\"'", e);
        if (q != std::string::npos) {
          const std::size_t r = decl.find(decl[q], q + 1);
          const std::string enc = decl.substr(q + 1, r == std::string::npos ? std::string::npos : r - q - 1);
          utf8_ = enc == "utf-8" || enc == "utf8";
        }
      }
    }
    p_ += 2;
    return true;
  }
  // From "<!DOCTYPE": to its closing ">", over quoted texts, comments and an internal subset.
  bool Doctype() {
    const std::size_t from = p_;
    p_ += 9;
    int depth = 0;
    char quote = 0;
    for (;;) {
      if (End()) return Cut("the file ends inside the document type declaration opened at line " + std::to_string(Line_Of(from)));
      const char c = C();
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (depth > 0 && At("<!--")) {
        if (!Comment()) return false;
        continue;
      } else if (c == '[') {
        ++depth;
        any_entity_ = true;
      } else if (c == ']') {
        --depth;
      } else if (c == '>' && depth <= 0) {
        ++p_;
        return true;
      }
      if (!Char()) return false;
    }
  }
  // From "<" of a start tag: its name and attributes; pushes the element unless it is empty.
  bool Start_Tag() {
    const std::size_t from = p_;
    ++p_;
    std::string_view name;
    if (!Name(name, "a tag")) return false;
    std::unordered_set<std::string_view> seen;
    for (;;) {
      const std::size_t before = p_;
      Spaces();
      if (End()) return Cut("the file ends inside the tag <" + std::string(name) + "> opened at line " + std::to_string(Line_Of(from)));
      if (At("/>")) {
        p_ += 2;
        return true;
      }
      if (C() == '>') {
        ++p_;
        open_.push_back({name, from});
        return true;
      }
      if (p_ == before) return Fail("the attributes of <" + std::string(name) + "> are not separated by blanks");
      std::string_view attribute;
      if (!Name(attribute, "an attribute")) return false;
      if (!seen.insert(attribute).second)
        return Fail("the attribute " + std::string(attribute) + " given twice in <" + std::string(name) + ">");
      Spaces();
      if (End()) return Cut("the file ends inside the tag <" + std::string(name) + ">");
      if (C() != '=') return Fail("the attribute " + std::string(attribute) + " without '=' and a value");
      ++p_;
      Spaces();
      const char q = C();
      if (End()) return Cut("the file ends inside the tag <" + std::string(name) + ">");
      if (q != '"' && q != '\'') return Fail("the value of the attribute " + std::string(attribute) + " is not in quotes");
      ++p_;
      for (;;) {
        if (End()) return Cut("the file ends inside the value of the attribute " + std::string(attribute));
        const char c = C();
        if (c == q) break;
        if (c == '<') return Fail("a '<' inside the value of the attribute " + std::string(attribute));
        if (c == '&') {
          if (!Reference()) return false;
          continue;
        }
        if (!Char()) return false;
      }
      ++p_;
    }
  }
  // From "</": must close the innermost open element.
  bool End_Tag() {
    const std::size_t from = p_;
    p_ += 2;
    std::string_view name;
    if (!Name(name, "a closing tag")) return false;
    Spaces();
    if (End()) return Cut("the file ends inside the closing tag </" + std::string(name) + ">");
    if (C() != '>') return Fail("the closing tag </" + std::string(name) + "> is not closed by '>'");
    ++p_;
    if (open_.empty()) return Fail("the closing tag </" + std::string(name) + "> closes no element", from);
    const Open top = open_.back();
    if (top.name != name)
      return Fail("the closing tag </" + std::string(name) + "> where <" + std::string(top.name) + "> (opened at line " +
                      std::to_string(Line_Of(top.at)) + ") is open",
                  from);
    open_.pop_back();
    return true;
  }

  // The content of the elements, from the root's start tag to its closing tag.
  bool Content() {
    while (!open_.empty()) {
      if (End()) {
        const Open& top = open_.back();
        return Cut("the file ends inside <" + std::string(top.name) + "> opened at line " +
                   std::to_string(Line_Of(top.at)) + ": the file may be cut");
      }
      const char c = C();
      if (c == '<') {
        if (At("</")) {
          if (!End_Tag()) return false;
        } else if (At("<!--")) {
          if (!Comment()) return false;
        } else if (At("<![CDATA[")) {
          const std::size_t from = p_;
          p_ += 9;
          for (;;) {
            if (End()) return Cut("the file ends inside the CDATA section opened at line " + std::to_string(Line_Of(from)));
            if (At("]]>")) break;
            if (!Char()) return false;
          }
          p_ += 3;
        } else if (At("<?")) {
          if (!Instruction(false)) return false;
        } else if (At("<!")) {
          return Fail("a declaration inside an element");
        } else if (!Start_Tag()) {
          return false;
        }
      } else if (c == '&') {
        if (!Reference()) return false;
      } else {
        if (At("]]>")) return Fail("']]>' in the text of an element");
        if (!Char()) return false;
      }
    }
    return true;
  }

  // Comments, processing instructions and blanks before or after the root element.
  bool Misc(bool before_root, bool& doctype_seen) {
    for (;;) {
      Spaces();
      if (End()) return true;
      if (At("<!--")) {
        if (!Comment()) return false;
      } else if (At("<?")) {
        if (!Instruction(false)) return false;
      } else if (before_root && At("<!DOCTYPE") && !doctype_seen) {
        doctype_seen = true;
        if (!Doctype()) return false;
      } else {
        return true;
      }
    }
  }

  void Document() {
    if (At("\xFF\xFE") || At("\xFE\xFF")) {
      Fail("a file in UTF-16: the XRDML readers take files in UTF-8");
      return;
    }
    if (At("\xEF\xBB\xBF")) p_ += 3;
    if (At("<?xml") && (Space(C(5)) || C(5) == '?') && !Instruction(true)) return;
    bool doctype = false;
    if (!Misc(true, doctype)) return;
    if (End()) {
      Cut("the file holds no element");
      return;
    }
    if (C() != '<' || At("<!")) {
      Fail(C() == '<' ? "a declaration where the root element should begin" : "text before the root element");
      return;
    }
    if (!Start_Tag() || !Content()) return;
    if (!Misc(false, doctype)) return;
    if (!End()) Fail(C() == '<' ? "a second root element" : "text after the root element");
  }
};

}  // namespace

Xml_Fault Xml_Form_Fault(std::string_view text) { return Scanner(text).Run(); }

std::string Xml_Fault_Text(const Xml_Fault& fault) {
  if (fault.what.empty()) return {};
  return "line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column) + ": " + fault.what;
}

}  // namespace gemlat
