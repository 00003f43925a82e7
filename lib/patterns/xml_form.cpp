// The well-formedness of an XML document: a single pass with a stack of the open elements
// and one of the entities being read (no recursion, so that no nesting depth can exhaust
// the program's stack). The text of an entity is read where it is referred to, in place,
// never copied out whole: a chain of entities costs only what it expands to, and that is
// bounded.
#include "lib/patterns/xml_form.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <unordered_map>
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

void Append_Utf8(std::string& out, std::uint32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// The character a predefined entity stands for (0 for any other name).
char Predefined(std::string_view name) {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  return 0;
}

// Entities may expand the file this many times over, once they have given this much text.
constexpr double Max_Amplification = 100.0;
constexpr double Amplification_Start = 8.0 * 1024 * 1024;

class Scanner {
 public:
  Scanner(std::string_view text, std::span<const std::string_view> tags) : doc_(text), t_(text), tags_(tags) {}

  Xml_Texts Run() {
    Document();
    Xml_Texts out;
    if (fault_at_ == std::string_view::npos) {
      // The lines of the elements' start tags, in one sweep: they come in the file's order.
      std::size_t i = 0;
      long long line = 1;
      for (std::size_t k = 0; k < elements_.size(); ++k) {
        for (; i < offsets_[k] && i < doc_.size(); ++i)
          if (Line_End_At(i)) ++line;
        elements_[k].line = line;
      }
      out.elements = std::move(elements_);
      return out;
    }
    Xml_Fault& f = out.fault;
    f = fault_;
    // The line and column of the fault, counted as the units count lines; the end of a
    // text that ends with a line end is the end of its last line.
    f.line = 1;
    f.column = 1;
    std::size_t at = fault_at_;
    if (at >= doc_.size() && !doc_.empty() && (doc_.back() == '\n' || doc_.back() == '\r')) {
      at = doc_.size() - 1;
      while (at > 0 && (doc_[at - 1] == '\r' || (doc_[at] == '\n' && doc_[at - 1] == '\r'))) --at;
    }
    for (std::size_t i = 0; i < at && i < doc_.size(); ++i) {
      if (Line_End_At(i)) {
        ++f.line;
        f.column = 1;
      } else if (doc_[i] != '\r') {
        ++f.column;
      }
    }
    return out;
  }

 private:
  struct Entity {
    enum Kind { Internal, External, Unparsed };
    std::string name;
    std::string value;   // the replacement text of an internal entity
    Kind kind = Internal;
    bool open = false;   // being read: a reference to it now would never end
  };
  // The source left for the text of an entity, and where that entity's reference stands.
  struct Frame {
    std::string_view text;
    std::size_t pos;
    std::size_t ref_at;      // in the document: the reference that began the outermost entity
    std::size_t entity;
    std::size_t open_base;   // the elements open when it began: it must close those it opens
  };
  struct Open {
    std::string_view name;
    std::size_t at;   // in the document
    bool collected;
  };

  std::string_view doc_;
  std::string_view t_;   // the text being read: the document's or an entity's
  std::size_t p_ = 0;
  std::span<const std::string_view> tags_;
  bool utf8_ = true;   // the bytes from 0x80 on must be UTF-8
  Xml_Fault fault_;
  std::size_t fault_at_ = std::string_view::npos;

  std::vector<Open> open_;
  std::vector<Frame> frames_;
  std::deque<Entity> entities_;   // a deque: the texts being read never move
  std::unordered_map<std::string, std::size_t> entity_index_;
  bool standalone_ = false;
  bool declarations_stopped_ = false;   // after a parameter-entity reference, which is not read
  double expanded_ = 0.0;               // the characters the entities have given

  std::vector<Xml_Element_Text> elements_;
  std::vector<std::size_t> offsets_;    // of the elements' start tags in the document
  std::vector<std::size_t> collecting_; // the open elements among them
  std::string* attribute_text_ = nullptr;   // the value of the attribute being read, as XML gives it

  bool Line_End_At(std::size_t i) const {
    const char c = doc_[i];
    return c == '\n' || (c == '\r' && (i + 1 >= doc_.size() || (doc_[i + 1] != '\n' && doc_[i + 1] != '\r')));
  }

  bool End() const { return p_ >= t_.size(); }
  char C(std::size_t k = 0) const { return p_ + k < t_.size() ? t_[p_ + k] : '\0'; }
  bool At(std::string_view s) const { return p_ <= t_.size() && t_.substr(p_, s.size()) == s; }

  // Where a position of the text being read stands in the document.
  std::size_t Doc_At(std::size_t at) const { return frames_.empty() ? at : frames_.front().ref_at; }
  std::string Entity_Name() const { return entities_[frames_.back().entity].name; }

  bool Fail(std::string what, std::size_t at = std::string_view::npos, bool cut = false) {
    if (fault_at_ == std::string_view::npos) {
      fault_at_ = Doc_At(at == std::string_view::npos ? p_ : at);
      fault_.what = std::move(what);
      fault_.cut = cut;
    }
    return false;
  }
  // The text being read ends where something must follow: "the file ends " + where, or
  // inside an entity "the text of the entity &name; ends " + where.
  bool Cut(const std::string& where) {
    if (!frames_.empty()) return Fail("the text of the entity &" + Entity_Name() + "; ends " + where);
    return Fail("the file ends " + where, t_.size(), true);
  }

  // The line of a position in the document; Line_Text of one in the text being read.
  long long Line_Of(std::size_t at) const {
    long long line = 1;
    for (std::size_t i = 0; i < at && i < doc_.size(); ++i)
      if (Line_End_At(i)) ++line;
    return line;
  }
  std::string Line_Text(std::size_t at) const { return std::to_string(Line_Of(Doc_At(at))); }

  // Character data of the elements being collected.
  void Text(std::string_view s) {
    for (std::size_t k : collecting_) elements_[k].text += s;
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
  // Character data: one character, a line end of the file given as LF.
  bool Data_Char() {
    if (frames_.empty() && C() == '\r') {
      Text("\n");
      ++p_;
      if (C() == '\n') ++p_;
      return true;
    }
    const std::size_t from = p_;
    if (!Char()) return false;
    if (!collecting_.empty()) Text(t_.substr(from, p_ - from));
    return true;
  }
  void Spaces() {
    while (!End() && Space(C())) ++p_;
  }
  // One blank or more must follow: what they separate is named by what.
  bool Blanks(const std::string& what) {
    if (End()) return Cut("inside " + what);
    if (!Space(C())) return Fail("no blank after " + what);
    Spaces();
    return true;
  }
  bool Name(std::string_view& name, const char* what) {
    const std::size_t from = p_;
    if (End() || !Name_Start(C())) return End() ? Cut(std::string("in ") + what) : Fail(std::string(what) + " without a name");
    while (!End() && Name_Char(C())) {
      if (!Char()) return false;
    }
    name = t_.substr(from, p_ - from);
    return true;
  }

  // From "#" of a character reference that begins at from: the character it stands for.
  bool Char_Reference(std::size_t from, std::uint32_t& u) {
    ++p_;
    const bool hex = C() == 'x';
    if (hex) ++p_;
    std::uint64_t v = 0;
    std::size_t digits = 0;
    for (; !End() && C() != ';'; ++p_, ++digits) {
      const char c = C();
      int d = -1;
      if (Digit(c)) d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) return Fail("a character reference that is no number", from);
      if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
    }
    if (End()) return Cut("inside a character reference");
    if (digits == 0 || !Xml_Char(static_cast<std::uint32_t>(v > 0x10FFFF ? 0 : v)))
      return Fail("a character reference to no XML character", from);
    ++p_;
    u = static_cast<std::uint32_t>(v);
    return true;
  }
  // After the "&" of a reference that begins at from: its name and ';'.
  bool Reference_Name(std::size_t from, std::string_view& name) {
    if (End()) return Cut("inside a reference");
    if (!Name_Start(C())) return Fail("an '&' that begins no reference (write &amp;)", from);
    if (!Name(name, "a reference")) return false;
    if (End()) return Cut("inside a reference");
    if (C() != ';') return Fail("the reference &" + std::string(name) + " without its ';'", from);
    ++p_;
    return true;
  }

  // From "&": a character reference, a predefined entity or a declared one, whose text is
  // then read in place. In an attribute's value the characters are not collected.
  bool Reference(bool in_attribute) {
    const std::size_t from = p_;
    ++p_;
    if (C() == '#') {
      std::uint32_t u = 0;
      if (!Char_Reference(from, u)) return false;
      if (!in_attribute && !collecting_.empty()) {
        std::string s;
        Append_Utf8(s, u);
        Text(s);
      }
      if (in_attribute && attribute_text_) Append_Utf8(*attribute_text_, u);
      return true;
    }
    std::string_view name;
    if (!Reference_Name(from, name)) return false;
    if (const char c = Predefined(name)) {
      if (!in_attribute) Text(std::string_view(&c, 1));
      else if (attribute_text_) *attribute_text_ += c;
      return true;
    }
    const std::string quoted = "the entity &" + std::string(name) + ";";
    const auto found = entity_index_.find(std::string(name));
    if (found == entity_index_.end())
      return Fail(quoted + " is not declared" +
                      (declarations_stopped_ ? " (declarations after a parameter-entity reference are not read)" : ""),
                  from);
    Entity& e = entities_[found->second];
    if (e.kind == Entity::Unparsed) return Fail(quoted + " names an unparsed file, which cannot stand in the text", from);
    if (e.kind == Entity::External) return Fail(quoted + " is an external file, which is not read", from);
    if (e.open) return Fail(quoted + " refers to itself", from);
    expanded_ += static_cast<double>(e.value.size());
    const double total = static_cast<double>(doc_.size()) + expanded_;
    if (total > Amplification_Start && total > Max_Amplification * static_cast<double>(doc_.size()))
      return Fail("the entity &" + (frames_.empty() ? std::string(name) : entities_[frames_.front().entity].name) +
                      "; would expand the file over a hundredfold, past 8 MiB",
                  from);
    frames_.push_back({t_, p_, Doc_At(from), found->second, open_.size()});
    e.open = true;
    t_ = e.value;
    p_ = 0;
    return true;
  }
  // At the end of an entity's text: back to the text that referred to it.
  bool Leave_Entity() {
    const Frame f = frames_.back();
    if (open_.size() != f.open_base)
      return Fail("the entity &" + Entity_Name() + "; opens <" + std::string(open_.back().name) + "> and does not close it");
    entities_[f.entity].open = false;
    frames_.pop_back();
    t_ = f.text;
    p_ = f.pos;
    return true;
  }

  // From "<!--".
  bool Comment() {
    const std::size_t from = p_;
    p_ += 4;
    for (;;) {
      if (End()) return Cut("inside a comment opened at line " + Line_Text(from));
      if (At("--")) {
        if (C(2) != '>') return Fail("'--' inside a comment");
        p_ += 3;
        return true;
      }
      if (!Char()) return false;
    }
  }
  // From "<?": a processing instruction (not the XML declaration, which stands only at the
  // start of the file).
  bool Instruction() {
    const std::size_t from = p_;
    p_ += 2;
    std::string_view target;
    if (!Name(target, "a processing instruction")) return false;
    if (Lower(target) == "xml") return Fail("an XML declaration that is not at the start of the file", from);
    if (!End() && !Space(C()) && !At("?>")) return Fail("a processing instruction whose name runs into its text");
    for (;;) {
      if (End()) return Cut("inside the processing instruction opened at line " + Line_Text(from));
      if (At("?>")) break;
      if (!Char()) return false;
    }
    p_ += 2;
    return true;
  }
  // A keyword that stands whole (no name character follows it).
  bool Keyword(std::string_view k) const { return At(k) && !Name_Char(C(k.size())); }
  // After a name of the XML declaration: '=' and a quoted value of the allowed characters.
  bool Declaration_Value(std::string_view name, std::string& value, bool (*allowed)(char)) {
    Spaces();
    if (End()) return Cut("inside the XML declaration");
    if (C() != '=') return Fail("the " + std::string(name) + " of the XML declaration without '=' and a value");
    ++p_;
    Spaces();
    const char q = C();
    if (q != '"' && q != '\'') return Fail("the " + std::string(name) + " of the XML declaration is not in quotes");
    ++p_;
    const std::size_t from = p_;
    while (!End() && C() != q) {
      if (!allowed(C())) return Fail("the " + std::string(name) + " of the XML declaration holds a character it cannot");
      ++p_;
    }
    if (End()) return Cut("inside the XML declaration");
    value = Lower(t_.substr(from, p_ - from));
    ++p_;
    return true;
  }
  // From "<?xml": version, encoding and standalone, in this order. Bytes from 0x80 on are
  // UTF-8 unless another encoding is named.
  bool Xml_Declaration() {
    p_ += 5;
    std::string value;
    const auto blank = [this] {
      const std::size_t before = p_;
      Spaces();
      return p_ > before;
    };
    bool spaced = blank();
    if (!spaced || !Keyword("version")) return Fail("an XML declaration without its version");
    p_ += 7;
    if (!Declaration_Value("version", value, [](char c) { return Ascii_Letter(c) || Digit(c) || c == '_' || c == '.' || c == ':' || c == '-'; }))
      return false;
    spaced = blank();
    if (spaced && Keyword("encoding")) {
      p_ += 8;
      if (!Declaration_Value("encoding", value, [](char c) { return Ascii_Letter(c) || Digit(c) || c == '_' || c == '.' || c == '-'; }))
        return false;
      if (value.empty() || !Ascii_Letter(value[0])) return Fail("an XML declaration whose encoding is no name");
      utf8_ = value == "utf-8" || value == "utf8";
      spaced = blank();
    }
    if (spaced && Keyword("standalone")) {
      p_ += 10;
      if (!Declaration_Value("standalone", value, [](char c) { return Ascii_Letter(c); })) return false;
      if (value != "yes" && value != "no") return Fail("standalone in the XML declaration is neither \"yes\" nor \"no\"");
      standalone_ = value == "yes";
      blank();
    }
    if (End()) return Cut("inside the XML declaration");
    if (!At("?>")) return Fail("the XML declaration holds what it cannot, or is not closed by '?>'");
    p_ += 2;
    return true;
  }

  // A quoted literal of an external identifier (a public one of fewer characters).
  bool Literal(const std::string& what) {
    if (End()) return Cut("inside " + what);
    const char q = C();
    if (q != '"' && q != '\'') return Fail(what + " is not in quotes");
    ++p_;
    const bool pub = what == "the public identifier";
    for (;;) {
      if (End()) return Cut("inside " + what);
      if (C() == q) break;
      if (pub && !Ascii_Letter(C()) && !Digit(C()) && std::string_view(" \r\n-'()+,./:=?;!*#@$_%").find(C()) == std::string_view::npos)
        return Fail("a character a public identifier cannot hold");
      if (!Char()) return false;
    }
    ++p_;
    return true;
  }
  // Blanks and the ">" that closes the declaration of what.
  bool Declaration_End(const std::string& what) {
    Spaces();
    if (End()) return Cut("inside the declaration of " + what);
    if (C() != '>') return Fail("the declaration of " + what + " is not closed by '>'");
    ++p_;
    return true;
  }
  // From "SYSTEM" or "PUBLIC": the literals that follow.
  bool External_Id() {
    const bool pub = At("PUBLIC");
    p_ += 6;
    if (!Blanks(pub ? "PUBLIC" : "SYSTEM")) return false;
    if (pub && (!Literal("the public identifier") || !Blanks("the public identifier"))) return false;
    return Literal("the system identifier");
  }
  // From "<!ENTITY": a general entity is kept (the first declaration of a name counts);
  // a parameter entity only passed over.
  bool Entity_Declaration() {
    p_ += 8;
    if (!Blanks("<!ENTITY")) return false;
    bool parameter = false;
    if (C() == '%') {
      ++p_;
      if (!Blanks("the '%' of a parameter-entity declaration")) return false;
      parameter = true;
    }
    std::string_view name;
    if (!Name(name, "an entity declaration")) return false;
    const std::string what = "the entity " + std::string(name);
    if (!Blanks("the name of " + what)) return false;
    Entity e;
    e.name = name;
    if (C() == '"' || C() == '\'') {
      if (!Entity_Value(what, e.value)) return false;
    } else if (At("SYSTEM") || At("PUBLIC")) {
      if (!External_Id()) return false;
      e.kind = Entity::External;
      const std::size_t before = p_;
      Spaces();
      if (At("NDATA")) {
        if (p_ == before) return Fail("no blank before the NDATA of " + what);
        if (parameter) return Fail("a parameter entity cannot be unparsed (NDATA)");
        p_ += 5;
        if (!Blanks("NDATA")) return false;
        std::string_view notation;
        if (!Name(notation, "the notation of NDATA")) return false;
        e.kind = Entity::Unparsed;
      }
    } else {
      return Fail(what + " declared without its value in quotes");
    }
    if (!Declaration_End(what)) return false;
    if (!parameter && !declarations_stopped_ && !Predefined(name) && !entity_index_.count(e.name)) {
      entity_index_.emplace(e.name, entities_.size());
      entities_.push_back(std::move(e));
    }
    return true;
  }
  // A quoted entity value: its character references are replaced now, the references to
  // entities kept for where the entity is used.
  bool Entity_Value(const std::string& what, std::string& out) {
    const char q = C();
    ++p_;
    for (;;) {
      if (End()) return Cut("inside the value of " + what);
      const char c = C();
      if (c == q) {
        ++p_;
        return true;
      }
      if (c == '%')
        return Fail("a parameter-entity reference in the value of " + what + ", which the internal subset does not allow");
      if (c == '&') {
        const std::size_t from = p_;
        ++p_;
        if (C() == '#') {
          std::uint32_t u = 0;
          if (!Char_Reference(from, u)) return false;
          Append_Utf8(out, u);
          continue;
        }
        std::string_view name;
        if (!Reference_Name(from, name)) return false;
        out.append(t_.substr(from, p_ - from));
        continue;
      }
      if (c == '\r') {
        out += '\n';
        ++p_;
        if (C() == '\n') ++p_;
        continue;
      }
      const std::size_t from = p_;
      if (!Char()) return false;
      out.append(t_.substr(from, p_ - from));
    }
  }
  // A quantifier after a name or a group of a content model.
  void Quantifier() {
    if (C() == '?' || C() == '*' || C() == '+') ++p_;
  }
  // The content model of an element type: EMPTY, ANY, mixed content or groups of names,
  // nested with a stack of the groups' separators.
  bool Content_Model(const std::string& what) {
    if (Keyword("EMPTY") || Keyword("ANY")) {
      p_ += C() == 'E' ? 5 : 3;
      return true;
    }
    const std::string bad = "the content model of " + what + " is not one XML allows";
    if (C() != '(') return Fail(bad);
    ++p_;
    Spaces();
    if (At("#PCDATA")) {
      p_ += 7;
      bool names = false;
      for (;;) {
        Spaces();
        if (End()) return Cut("inside the declaration of " + what);
        if (C() == ')') break;
        if (C() != '|') return Fail(bad);
        ++p_;
        Spaces();
        std::string_view name;
        if (!Name(name, "a name of a content model")) return false;
        names = true;
      }
      ++p_;
      if (C() == '*') ++p_;
      else if (names) return Fail(bad);
      return true;
    }
    std::vector<char> groups{0};   // '|', ',' or 0 before the group's second item
    for (;;) {
      // An item: a name or a group.
      Spaces();
      if (End()) return Cut("inside the declaration of " + what);
      if (C() == '(') {
        ++p_;
        groups.push_back(0);
        continue;
      }
      std::string_view name;
      if (!Name(name, "a name of a content model")) return false;
      Quantifier();
      // What follows the items: a separator, or the ends of groups.
      for (;;) {
        Spaces();
        if (End()) return Cut("inside the declaration of " + what);
        const char c = C();
        if (c == ')') {
          ++p_;
          Quantifier();
          groups.pop_back();
          if (groups.empty()) return true;
          continue;
        }
        if (c != '|' && c != ',') return Fail(bad);
        if (groups.back() != 0 && groups.back() != c) return Fail(bad);
        groups.back() = c;
        ++p_;
        break;
      }
    }
  }
  // From "<!ELEMENT".
  bool Element_Declaration() {
    p_ += 9;
    if (!Blanks("<!ELEMENT")) return false;
    std::string_view name;
    if (!Name(name, "an element declaration")) return false;
    const std::string what = "the element type " + std::string(name);
    if (!Blanks("the name of " + what)) return false;
    if (!Content_Model(what)) return false;
    if (!Declaration_End(what)) return false;
    return true;
  }
  // "(" a list of names or name tokens ")" of an attribute's type.
  bool Enumeration(bool tokens, const std::string& what) {
    ++p_;
    for (;;) {
      Spaces();
      if (End()) return Cut("inside the attribute list of " + what);
      const std::size_t from = p_;
      if (tokens) {
        while (!End() && Name_Char(C()))
          if (!Char()) return false;
      } else {
        std::string_view name;
        if (!Name(name, "a notation of an attribute type")) return false;
      }
      if (p_ == from) return Fail("an empty value in the attribute list of " + what);
      Spaces();
      if (End()) return Cut("inside the attribute list of " + what);
      if (C() == ')') {
        ++p_;
        return true;
      }
      if (C() != '|') return Fail("the values in the attribute list of " + what + " are not separated by '|'");
      ++p_;
    }
  }
  // From "<!ATTLIST": the attributes of an element type, each with its type and default.
  bool Attribute_List_Declaration() {
    p_ += 9;
    if (!Blanks("<!ATTLIST")) return false;
    std::string_view element;
    if (!Name(element, "an attribute-list declaration")) return false;
    const std::string what = "the element type " + std::string(element);
    static constexpr std::string_view types[] = {"CDATA",    "IDREFS",  "IDREF", "ID",       "ENTITY",
                                                 "ENTITIES", "NMTOKENS", "NMTOKEN"};
    for (;;) {
      const std::size_t before = p_;
      Spaces();
      if (End()) return Cut("inside the attribute list of " + what);
      if (C() == '>') {
        ++p_;
        return true;
      }
      if (p_ == before) return Fail("the attribute list of " + what + " runs on without a blank");
      std::string_view attribute;
      if (!Name(attribute, "an attribute of an attribute list")) return false;
      if (!Blanks("the attribute " + std::string(attribute) + " of an attribute list")) return false;
      bool typed = false;
      for (std::string_view k : types)
        if (Keyword(k)) {
          p_ += k.size();
          typed = true;
          break;
        }
      if (!typed && Keyword("NOTATION")) {
        p_ += 8;
        if (!Blanks("NOTATION")) return false;
        if (C() != '(') return Fail("NOTATION without its list in the attribute list of " + what);
        if (!Enumeration(false, what)) return false;
        typed = true;
      }
      if (!typed && C() == '(') typed = Enumeration(true, what);
      if (!typed) return fault_at_ == std::string_view::npos ? Fail("an attribute type XML does not know in the attribute list of " + what) : false;
      if (!Blanks("the type of the attribute " + std::string(attribute))) return false;
      if (Keyword("#REQUIRED") || Keyword("#IMPLIED")) {
        p_ += C(1) == 'R' ? 9 : 8;
        continue;
      }
      if (Keyword("#FIXED")) {
        p_ += 6;
        if (!Blanks("#FIXED")) return false;
      }
      if (End()) return Cut("inside the attribute list of " + what);
      if (C() != '"' && C() != '\'') return Fail("the default of the attribute " + std::string(attribute) + " is not in quotes");
      if (!Attribute_Value(attribute)) return false;
    }
  }
  // From "<!NOTATION".
  bool Notation_Declaration() {
    p_ += 10;
    if (!Blanks("<!NOTATION")) return false;
    std::string_view name;
    if (!Name(name, "a notation declaration")) return false;
    const std::string what = "the notation " + std::string(name);
    if (!Blanks("the name of " + what)) return false;
    if (Keyword("SYSTEM")) {
      if (!External_Id()) return false;
    } else if (Keyword("PUBLIC")) {
      p_ += 6;
      if (!Blanks("PUBLIC") || !Literal("the public identifier")) return false;
      const std::size_t before = p_;
      Spaces();
      if (p_ > before && (C() == '"' || C() == '\'') && !Literal("the system identifier")) return false;
    } else {
      return Fail(what + " without SYSTEM or PUBLIC");
    }
    if (!Declaration_End(what)) return false;
    return true;
  }
  // After "[": the declarations of the internal subset, to its "]".
  bool Internal_Subset(std::size_t from) {
    for (;;) {
      Spaces();
      if (End()) return Cut("inside the document type declaration opened at line " + Line_Text(from));
      if (C() == ']') {
        ++p_;
        return true;
      }
      if (At("<!--")) {
        if (!Comment()) return false;
      } else if (At("<?")) {
        if (!Instruction()) return false;
      } else if (At("<!ENTITY")) {
        if (!Entity_Declaration()) return false;
      } else if (At("<!ELEMENT")) {
        if (!Element_Declaration()) return false;
      } else if (At("<!ATTLIST")) {
        if (!Attribute_List_Declaration()) return false;
      } else if (At("<!NOTATION")) {
        if (!Notation_Declaration()) return false;
      } else if (C() == '%') {
        ++p_;
        std::string_view name;
        if (!Name(name, "a parameter-entity reference")) return false;
        if (End()) return Cut("inside a reference");
        if (C() != ';') return Fail("the reference %" + std::string(name) + " without its ';'");
        ++p_;
        if (!standalone_) declarations_stopped_ = true;
      } else {
        return Fail("a declaration that XML does not know in the document type declaration");
      }
    }
  }
  // From "<!DOCTYPE": its name, external identifier and internal subset.
  bool Doctype() {
    const std::size_t from = p_;
    p_ += 9;
    const std::string what = "the document type declaration opened at line " + Line_Text(from);
    if (!Blanks("<!DOCTYPE")) return false;
    std::string_view root;
    if (!Name(root, "a document type declaration")) return false;
    Spaces();
    if (At("SYSTEM") || At("PUBLIC")) {
      if (!External_Id()) return false;
      Spaces();
    }
    if (C() == '[') {
      ++p_;
      if (!Internal_Subset(from)) return false;
      Spaces();
    }
    if (End()) return Cut("inside " + what);
    if (C() != '>') return Fail("the document type declaration is not closed by '>'");
    ++p_;
    return true;
  }
  // From the quote of an attribute's value to after its closing quote. Entities referred
  // to in the value are read in place; their quotes are characters, a '<' is refused. The
  // value, when asked for, is the text XML gives: references replaced, a line end or tab
  // written as such a blank.
  bool Attribute_Value(std::string_view attribute, std::string* value = nullptr) {
    const char q = C();
    ++p_;
    const std::size_t base = frames_.size();
    struct Value_Scope {
      std::string*& slot;
      std::string* was;
      ~Value_Scope() { slot = was; }
    } scope{attribute_text_, attribute_text_};
    attribute_text_ = value;
    for (;;) {
      if (End()) {
        if (frames_.size() > base) {
          if (!Leave_Entity()) return false;
          continue;
        }
        return Cut("inside the value of the attribute " + std::string(attribute));
      }
      const char c = C();
      if (c == q && frames_.size() == base) break;
      if (c == '<')
        return Fail(frames_.size() > base ? "the entity &" + Entity_Name() + "; puts a '<' into the value of the attribute " +
                                                std::string(attribute)
                                          : "a '<' inside the value of the attribute " + std::string(attribute));
      if (c == '&') {
        if (!Reference(true)) return false;
        continue;
      }
      const std::size_t at = p_;
      if (!Char()) return false;
      if (value) {
        const std::string_view read = t_.substr(at, p_ - at);
        if (read.size() == 1 && (read[0] == '\t' || read[0] == '\n' || read[0] == '\r')) *value += ' ';
        else *value += read;
      }
    }
    ++p_;
    return true;
  }
  // From "<" of a start tag: its name and attributes; pushes the element unless it is empty.
  // A start tag asked for is matched as it stands or as XML reads it (its attributes with
  // the values XML gives, in double quotes, one blank before each): <positions axis="&ax;">
  // with the entity ax of "2Theta" is <positions axis="2Theta">.
  bool Start_Tag() {
    const std::size_t from = p_;
    ++p_;
    std::string_view name;
    if (!Name(name, "a tag")) return false;
    std::unordered_set<std::string_view> seen;
    std::string read_as = "<" + std::string(name);
    for (;;) {
      const std::size_t before = p_;
      Spaces();
      if (End()) return Cut("inside the tag <" + std::string(name) + "> opened at line " + Line_Text(from));
      const bool empty = At("/>");
      if (empty || C() == '>') {
        p_ += empty ? 2 : 1;
        for (std::size_t k : collecting_)
          if (elements_[k].first_child.empty()) elements_[k].first_child = name;
        if (empty) return true;
        const std::string_view tag = t_.substr(from, p_ - from);
        read_as += '>';
        std::size_t which = 0;
        while (which < tags_.size() && tags_[which] != tag && tags_[which] != read_as) ++which;
        const bool collected = which < tags_.size();
        if (collected) {
          collecting_.push_back(elements_.size());
          elements_.push_back({which, 0, {}, {}});
          offsets_.push_back(Doc_At(from));
        }
        open_.push_back({name, Doc_At(from), collected});
        return true;
      }
      if (p_ == before) return Fail("the attributes of <" + std::string(name) + "> are not separated by blanks");
      std::string_view attribute;
      if (!Name(attribute, "an attribute")) return false;
      if (!seen.insert(attribute).second)
        return Fail("the attribute " + std::string(attribute) + " given twice in <" + std::string(name) + ">");
      Spaces();
      if (End()) return Cut("inside the tag <" + std::string(name) + ">");
      if (C() != '=') return Fail("the attribute " + std::string(attribute) + " without '=' and a value");
      ++p_;
      Spaces();
      const char q = C();
      if (End()) return Cut("inside the tag <" + std::string(name) + ">");
      if (q != '"' && q != '\'') return Fail("the value of the attribute " + std::string(attribute) + " is not in quotes");
      std::string value;
      if (!Attribute_Value(attribute, &value)) return false;
      read_as += " " + std::string(attribute) + "=\"" + value + "\"";
    }
  }
  // From "</": must close the innermost open element, one opened in the same entity.
  bool End_Tag() {
    const std::size_t from = p_;
    p_ += 2;
    std::string_view name;
    if (!Name(name, "a closing tag")) return false;
    Spaces();
    if (End()) return Cut("inside the closing tag </" + std::string(name) + ">");
    if (C() != '>') return Fail("the closing tag </" + std::string(name) + "> is not closed by '>'");
    ++p_;
    if (open_.empty()) return Fail("the closing tag </" + std::string(name) + "> closes no element", from);
    const Open top = open_.back();
    if (top.name != name)
      return Fail("the closing tag </" + std::string(name) + "> where <" + std::string(top.name) + "> (opened at line " +
                      std::to_string(Line_Of(top.at)) + ") is open",
                  from);
    if (!frames_.empty() && open_.size() <= frames_.back().open_base)
      return Fail("the entity &" + Entity_Name() + "; closes <" + std::string(name) + ">, which was opened outside it", from);
    if (top.collected) collecting_.pop_back();
    open_.pop_back();
    return true;
  }

  // The content of the elements, from the root's start tag to its closing tag.
  bool Content() {
    while (!open_.empty()) {
      if (End()) {
        if (!frames_.empty()) {
          if (!Leave_Entity()) return false;
          continue;
        }
        const Open& top = open_.back();
        return Cut("inside <" + std::string(top.name) + "> opened at line " + std::to_string(Line_Of(top.at)) +
                   ": the file may be cut");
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
            if (End()) return Cut("inside the CDATA section opened at line " + Line_Text(from));
            if (At("]]>")) break;
            if (!Data_Char()) return false;
          }
          p_ += 3;
        } else if (At("<?")) {
          if (!Instruction()) return false;
        } else if (At("<!")) {
          return Fail("a declaration inside an element");
        } else if (!Start_Tag()) {
          return false;
        }
      } else if (c == '&') {
        if (!Reference(false)) return false;
      } else {
        if (At("]]>")) return Fail("']]>' in the text of an element");
        if (!Data_Char()) return false;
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
        if (!Instruction()) return false;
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
    if (At("<?xml") && (Space(C(5)) || C(5) == '?') && !Xml_Declaration()) return;
    bool doctype = false;
    if (!Misc(true, doctype)) return;
    if (End()) {
      Fail("the file holds no element", t_.size(), true);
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

const Xml_Element_Text* Xml_Texts::On_Line(std::size_t tag, long long line) const {
  auto e = std::lower_bound(elements.begin(), elements.end(), line,
                            [](const Xml_Element_Text& x, long long l) { return x.line < l; });
  for (; e != elements.end() && e->line == line; ++e)
    if (e->tag == tag) return &*e;
  return nullptr;
}

std::size_t Xml_Texts::Next(std::size_t tag, std::size_t from) const {
  while (from < elements.size() && elements[from].tag != tag) ++from;
  return std::min(from, elements.size());
}

Xml_Texts Read_Xml_Texts(std::string_view text, std::span<const std::string_view> start_tags) {
  return Scanner(text, start_tags).Run();
}

std::string Xml_Fault_Text(const Xml_Fault& fault) {
  if (fault.what.empty()) return {};
  return "line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column) + ": " + fault.what;
}

}  // namespace gemlat
