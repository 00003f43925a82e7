// Formatted and list-directed output.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/fortio/edit.h"
#include "platform/fortio/edit_fields.h"
#include "platform/fortio/format_program.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/fortio_internal.h"
#include "platform/text/fixed_text.h"

namespace fortio {
namespace {

using detail::Is_Real;
using detail::Op;
using detail::Sign_Mode;
using detail::Type_Name;

// A guard against formats whose repeat counts would build gigabytes of text.
constexpr std::size_t kMaxOutput = std::size_t{1} << 28;

// The record being built, with its current column (which may lie beyond its end after
// X or TR, or inside it after T or TL). Its characters are the first Size() of a buffer that
// keeps its room: fields are edited straight into it.
class Record {
 public:
  std::size_t pos = 0;

  std::size_t Size() const { return len_; }
  std::string_view View() const { return {buf_.data(), len_}; }
  void Clear() {
    len_ = 0;
    pos = 0;
  }
  // Makes the record at least n characters long, blanks after its end, and gives where
  // its characters are (valid until the record grows again).
  char* Extend(std::size_t n) {
    if (n > len_) Pad(n);
    return buf_.data();
  }
  // Room for n >= Size() characters, the record left as it is: the characters between its
  // end and n are to be written by the caller, who then sets the size with Set_Size.
  char* Room(std::size_t n) {
    if (n > buf_.size()) Grow(n);
    return buf_.data();
  }
  // The buffer and its room as they stand.
  char* Data() { return buf_.data(); }
  std::size_t Capacity() const { return buf_.size(); }
  void Set_Size(std::size_t n) { len_ = n; }

  // Puts a field at the current column, overwriting what is there.
  void Put(std::string_view s) {
    const std::size_t end = pos + s.size();
    char* b = Extend(end);   // blanks up to the column when it lies beyond the end
    if (!s.empty()) std::memcpy(b + pos, s.data(), s.size());
    pos = end;
  }

 private:
  [[gnu::noinline]] void Grow(std::size_t n) { buf_.resize(std::max(n, 2 * buf_.size() + 64)); }
  [[gnu::noinline]] void Pad(std::size_t n) {
    if (n > buf_.size()) Grow(n);
    std::memset(buf_.data() + len_, ' ', n - len_);
    len_ = n;
  }
  std::string buf_;
  std::size_t len_ = 0;
};

// The items as a sequence of scalars: a complex item gives its two parts in turn.
class Scalars {
 public:
  explicit Scalars(std::span<const Item> items) : items_(items) {}
  bool Done() const { return k_ >= items_.size(); }
  const Item& Current() const { return items_[k_]; }
  bool Imag() const { return part_ == 1; }
  std::size_t Number() const { return k_ + 1; }
  // The item at k_ (its real part, or the whole of it), and going to item k at its start.
  std::size_t Index() const { return k_; }
  std::span<const Item> All() const { return items_; }
  void Move_To(std::size_t k) { k_ = k; part_ = 0; }
  void Advance() {
    const Item& it = items_[k_];
    if ((it.kind == Kind::Complex4 || it.kind == Kind::Complex8) && part_ == 0) {
      part_ = 1;
      return;
    }
    part_ = 0;
    ++k_;
  }

 private:
  std::span<const Item> items_;
  std::size_t k_ = 0;
  int part_ = 0;
};

int Real_Kind(Kind k) { return (k == Kind::Real4 || k == Kind::Complex4) ? 4 : 8; }

// Edits one scalar with a data descriptor. False with a message when they do not fit.
bool Edit_Item(std::string& field, const detail::Node& nd, const Item& it, bool imag, int scale,
               Sign_Mode sign, std::size_t number, std::string& message) {
  // The commonest field of all first: a real under F without a scale factor.
  if (nd.op == Op::F && scale == 0 && Is_Real(it.kind) &&
      detail::Edit_Fixed_Fast(field, imag ? it.im : it.re, nd.w, nd.d, sign))
    return true;
  auto wrong = [&](const char* expected) {
    message = "Expected ";
    message += expected;
    message += " for item ";
    message += std::to_string(number);
    message += " in formatted transfer, got ";
    message += Type_Name(it.kind);
    return false;
  };
  switch (nd.op) {
    case Op::I:
    case Op::B:
    case Op::O:
    case Op::Z:
      if (it.kind != Kind::Integer) return wrong("INTEGER");
      detail::Edit_Integer(field, it.i, nd.op, nd.w, nd.m, sign);
      return true;
    case Op::F:
    case Op::E:
    case Op::EN:
    case Op::ES:
    case Op::D:
    case Op::G: {
      if (nd.op == Op::G && !Is_Real(it.kind)) {
        int w = nd.w;
        switch (it.kind) {
          case Kind::Integer:
            detail::Edit_Integer(field, it.i, Op::I, w, -1, sign);
            return true;
          case Kind::Logical:
            if (w > 1) field.append(static_cast<std::size_t>(w - 1), ' ');
            field += it.l ? 'T' : 'F';
            return true;
          case Kind::Character:
            if (w == 0 || static_cast<std::size_t>(w) == it.s.size()) {
              field.append(it.s);
            } else if (static_cast<std::size_t>(w) > it.s.size()) {
              field.append(static_cast<std::size_t>(w) - it.s.size(), ' ');
              field.append(it.s);
            } else {
              field.append(it.s.substr(0, static_cast<std::size_t>(w)));
            }
            return true;
          default:
            break;
        }
      }
      if (!Is_Real(it.kind)) return wrong("REAL");
      detail::Real_Spec f;
      f.op = nd.op;
      f.w = nd.w;
      f.d = nd.d;
      f.e = nd.e;
      f.scale = scale;
      f.sign = sign;
      f.kind = Real_Kind(it.kind);
      return detail::Edit_Real(field, imag ? it.im : it.re, f, &message);
    }
    case Op::A: {
      if (it.kind != Kind::Character) return wrong("CHARACTER");
      std::size_t len = it.s.size();
      if (nd.w < 0 || static_cast<std::size_t>(nd.w) == len) {
        field.append(it.s);
      } else if (static_cast<std::size_t>(nd.w) > len) {
        field.append(static_cast<std::size_t>(nd.w) - len, ' ');
        field.append(it.s);
      } else {
        field.append(it.s.substr(0, static_cast<std::size_t>(nd.w)));
      }
      return true;
    }
    case Op::L:
      if (it.kind != Kind::Logical) return wrong("LOGICAL");
      field.append(static_cast<std::size_t>(nd.w - 1), ' ');
      field += it.l ? 'T' : 'F';
      return true;
    default:
      return true;
  }
}

// A field of w characters at the end of the record for the commonest descriptors, edited
// straight into it: F without a scale factor (through the exact integer path), Iw and A.
// False, with the record as it was, where the general editor is to take the field.
[[gnu::always_inline]] inline bool Edit_In_Place(Record& rec, const detail::Node& nd, const Item& it, bool imag, int scale,
                                                Sign_Mode sign) {
  const int w = nd.w;
  switch (nd.op) {
    case Op::F: {
      if (scale != 0 || !Is_Real(it.kind) || w <= 0) return false;
      const std::size_t end = rec.pos + static_cast<std::size_t>(w);
      if (end > kMaxOutput) return false;
      char* b = rec.Room(end);
      const double v = imag ? it.im : it.re;
      // A single-precision value (exact in its float) takes the narrower arithmetic of its kind.
      const bool single = it.kind == Kind::Real4 || it.kind == Kind::Complex4;
      if (!(single && detail::Fixed_Float_Field(b + rec.pos, static_cast<float>(v), w, nd.d, false, sign)) &&
          !detail::Edit_Fixed_Into(b + rec.pos, v, w, nd.d, sign))
        return false;
      rec.Extend(rec.pos);   // blanks between the old end and the field
      rec.Set_Size(end);
      rec.pos = end;
      return true;
    }
    case Op::I: {
      if (it.kind != Kind::Integer || nd.m >= 0 || w <= 0 || w > 32) return false;
      const std::size_t end = rec.pos + static_cast<std::size_t>(w);
      if (end > kMaxOutput) return false;
      char* b = rec.Room(end);
      detail::Integer_Field(b + rec.pos, it.i, w, sign);
      rec.Extend(rec.pos);   // blanks between the old end and the field
      rec.Set_Size(end);
      rec.pos = end;
      return true;
    }
    case Op::A: {
      if (it.kind != Kind::Character) return false;
      const std::size_t len = it.s.size();
      const std::size_t width = nd.w < 0 ? len : static_cast<std::size_t>(nd.w);
      const std::size_t end = rec.pos + width;
      if (end > kMaxOutput) return false;
      char* b = rec.Extend(end);   // blanks in front of a short value
      const std::size_t n = std::min(len, width);
      if (n) std::memcpy(b + end - (width > len ? len : width), it.s.data(), n);
      rec.pos = end;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// The descriptors a walk through a program gives, written out once: the walk from the start
// to the end of the format, and the one that follows each reversion. A statement then steps
// through a list instead of the groups and their counts.
struct detail::Output_Plan {
  // One descriptor of the walk, and which of the short ways its fields may take.
  struct Step {
    const detail::Node* nd = nullptr;
    enum Fast : std::uint8_t { None, Fixed, Integer } fast = None;
    int w = 0, d = 0;   // the node's, for the short ways
    // A Fixed step of 8 to 16 characters: the field of a positive zero without a sign
    // character (the parts a listing has not, the commonest value of all), copied as it is.
    bool zero = false;
    char zero_text[16] = {};
  };
  bool usable = false;   // false: the format is walked (too long a walk, or no short fields)
  bool reverts_to_start = false;   // the walk after a reversion is first
  std::vector<Step> first, again;
};

namespace {

// An upper bound of the nodes a walk through nodes [b, e) visits, not counted beyond cap.
long long Walk_Visits(const std::vector<detail::Node>& nodes, int b, int e, long long cap) {
  long long c = 0;
  for (int k = b; k < e && c <= cap;) {
    const detail::Node& nd = nodes[static_cast<std::size_t>(k)];
    if (nd.op == Op::Open && nd.link > k && nd.link < e) {
      if (nd.repeat > 0) {
        const long long inner = Walk_Visits(nodes, k + 1, nd.link, cap);
        c += 1 + std::min<long long>(nd.repeat, cap + 1) * (inner + 1);
      } else {
        c += 1;
      }
      k = nd.link + 1;
      continue;
    }
    c += detail::Is_Data(nd.op) ? std::max(nd.repeat, 1) : 1;
    ++k;
  }
  return c;
}

std::shared_ptr<const detail::Output_Plan> Make_Plan(const detail::Program& prog) {
  constexpr long long kMaxSteps = 2048;
  // A format without a field of the short ways gains nothing from a list: it is walked.
  static const auto walked = std::make_shared<const detail::Output_Plan>();
  const int count = static_cast<int>(prog.nodes.size());
  if (std::none_of(prog.nodes.begin(), prog.nodes.end(), [](const detail::Node& nd) { return nd.op == Op::F || nd.op == Op::I; }) ||
      prog.reversion < 0 || prog.reversion > count)
    return walked;
  const long long first = Walk_Visits(prog.nodes, 0, count, kMaxSteps);
  const long long again = prog.reversion == 0 ? 0 : Walk_Visits(prog.nodes, prog.reversion, count, kMaxSteps);
  if (first > kMaxSteps || again > kMaxSteps) return walked;
  // A walk this short never runs away: its steps are those of the statement's own walker.
  auto step = [](const detail::Node* nd) {
    detail::Output_Plan::Step s{nd, detail::Output_Plan::Step::None, nd->w, nd->d};
    if (nd->op == Op::F && nd->w > 0) {
      s.fast = detail::Output_Plan::Step::Fixed;
      // The field both editors give a zero of either kind, when they agree.
      char wide[16];
      s.zero = nd->w >= 8 && nd->w <= 16 &&
               detail::Fixed_Float_Field(s.zero_text, 0.0f, nd->w, nd->d, false, Sign_Mode::Default) &&
               detail::Edit_Fixed_Into(wide, 0.0, nd->w, nd->d, Sign_Mode::Default) &&
               std::memcmp(wide, s.zero_text, static_cast<std::size_t>(nd->w)) == 0;
    }
    if (nd->op == Op::I && nd->m < 0 && nd->w > 0 && nd->w <= 32) s.fast = detail::Output_Plan::Step::Integer;
    return s;
  };
  auto plan = std::make_shared<detail::Output_Plan>();
  plan->first.reserve(static_cast<std::size_t>(first));
  detail::Walker walker(prog);
  while (const detail::Node* nd = walker.Next()) plan->first.push_back(step(nd));
  if (prog.reversion != 0) {   // a reversion to the start walks as the start does
    plan->again.reserve(static_cast<std::size_t>(again));
    walker.Revert();
    while (const detail::Node* nd = walker.Next()) plan->again.push_back(step(nd));
  }
  plan->reverts_to_start = prog.reversion == 0;
  plan->usable = !walker.Runaway();
  return plan;
}

// The plan of a program met for the second time or more (one written once is walked).
const detail::Output_Plan* Plan_Of(const detail::Program& prog) {
  if (!prog.output_plan) {
    if (++prog.writes < 2) return nullptr;
    prog.output_plan = Make_Plan(prog);
  }
  return prog.output_plan->usable ? prog.output_plan.get() : nullptr;
}

// Steps through a plan as a Walker steps through its program.
class Plan_Walker {
 public:
  explicit Plan_Walker(const detail::Output_Plan& p)
      : plan_(&p), at_(p.first.data()), end_(p.first.data() + p.first.size()) {}
  const detail::Node* Next() { return at_ != end_ ? (at_++)->nd : nullptr; }
  // The steps still to come of this pass: [At(), End()); Move_To(p) takes those before p.
  const detail::Output_Plan::Step* At() const { return at_; }
  const detail::Output_Plan::Step* End() const { return end_; }
  void Move_To(const detail::Output_Plan::Step* p) { at_ = p; }
  int Repeats_Left() const { return 0; }
  void Take_Repeat() {}
  bool Runaway() const { return false; }
  void Revert() {
    const auto& steps = plan_->reverts_to_start ? plan_->first : plan_->again;
    at_ = steps.data();
    end_ = at_ + steps.size();
  }

 private:
  const detail::Output_Plan* plan_;
  const detail::Output_Plan::Step* at_;
  const detail::Output_Plan::Step* end_;
};

// The fields of the plan's next steps while they are Fw.d of a real or Iw of an integer that
// go the short way at the end of the record, edited at once, without a return to the
// statement's loop for each; the first that does not stays for that loop (which gives it
// the same bytes through Edit_In_Place or the general editor). No scale factor is in force.
[[gnu::always_inline]] inline void Fast_Fields(Plan_Walker& walker, Scalars& scalars, Record& rec, Sign_Mode sign) {
  using Step = detail::Output_Plan::Step;
  if (scalars.Imag() || rec.pos != rec.Size()) return;
  // The positions in locals: the characters written through char pointers would otherwise
  // make every one of them be read again from memory after each field.
  const Step* s = walker.At();
  const Step* const s_end = walker.End();
  std::size_t k = scalars.Index();
  const std::span<const Item> items = scalars.All();
  std::size_t pos = rec.pos;
  char* const buf = rec.Data();
  const std::size_t room = std::min(rec.Capacity(), kMaxOutput);
  const bool zeros = sign == Sign_Mode::Default;   // the zero fields hold no sign character
  for (; s != s_end && s->fast != Step::None && k < items.size(); ++s, ++k) {
    const Item& it = items[k];
    const int w = s->w;
    const std::size_t end = pos + static_cast<std::size_t>(w);
    if (end > room) break;   // the general way grows the record
    char* const at = buf + pos;
    if (s->fast == Step::Fixed) {
      if (s->zero && zeros && std::bit_cast<std::uint64_t>(it.re) == 0 &&
          (it.kind == Kind::Real4 || it.kind == Kind::Real8)) {
        // A positive zero (a float's too: re holds it widened): its field in two word copies.
        std::memcpy(at, s->zero_text, 8);
        std::memcpy(at + w - 8, s->zero_text + w - 8, 8);
      } else if (it.kind == Kind::Real4) {
        if (!detail::Fixed_Float_Field(at, static_cast<float>(it.re), w, s->d, false, sign)) break;
      } else if (it.kind == Kind::Real8) {
        if (!detail::Edit_Fixed_Into(at, it.re, w, s->d, sign)) break;
      } else {
        break;
      }
    } else {
      if (it.kind != Kind::Integer) break;
      detail::Integer_Field(at, it.i, w, sign);
    }
    pos = end;   // the record ended at the column: no blanks between
  }
  rec.Set_Size(pos);
  rec.pos = pos;
  walker.Move_To(s);
  scalars.Move_To(k);
}

// The records of a formatted write, built one at a time in rec: end(text) takes each
// finished record, the last one included. False with st set when the write fails, with the
// records before the failure already taken.
// A number's field with no blank before it: asterisks (the value overflows its field), or
// a first character that is not a blank where the record before the field's column ends in
// one that is not (the value fills its field and runs into what precedes it). A field at
// the start of the record needs no blank before it.
bool Not_Blank_Led(std::string_view field, const Record& rec) {
  if (field.find('*') != std::string_view::npos) return true;
  if (field.empty() || field.front() == ' ' || rec.pos == 0) return false;
  return rec.pos - 1 < rec.Size() && rec.View()[rec.pos - 1] != ' ';
}

// The field of a number in a record read back by blanks: a field that is not blank-led is
// edited again with the narrowest wider width that makes it so (a few columns more than
// the value's digits at most; a form that no width mends, such as an exponent too wide for
// its digits, stays as it was edited first).
bool Widen_Number_Field(std::string& field, const detail::Node& nd, const Item& it, bool imag, int scale,
                        Sign_Mode sign, std::size_t number, const Record& rec, std::string& message) {
  const bool numeric_op = nd.op == Op::I || nd.op == Op::B || nd.op == Op::O || nd.op == Op::Z || nd.op == Op::F ||
                          nd.op == Op::E || nd.op == Op::EN || nd.op == Op::ES || nd.op == Op::D || nd.op == Op::G;
  const bool number_item = it.kind == Kind::Integer || Is_Real(it.kind);
  if (!numeric_op || !number_item || nd.w < 0 || !Not_Blank_Led(field, rec)) return true;
  if (nd.w == 0) {   // I0, F0.d, G0: the value's own width, a blank before it
    field.insert(field.begin(), ' ');
    return true;
  }
  constexpr int kMaxWidening = 48;
  detail::Node wide = nd;
  std::string trial;
  for (int w = nd.w + 1; w <= nd.w + kMaxWidening; ++w) {
    wide.w = w;
    trial.clear();
    if (!Edit_Item(trial, wide, it, imag, scale, sign, number, message)) return false;
    if (!Not_Blank_Led(trial, rec)) {
      field.swap(trial);
      return true;
    }
  }
  return true;
}

template <class Steps, class End_Record>
bool Format_Records(Steps& walker, std::span<const Item> items, Record& rec, End_Record&& end, Status& st,
                    bool& no_advance, bool blank_led = false) {
  Scalars scalars(items);
  std::string message;
  std::string field;
  int scale = 0;
  Sign_Mode sign = Sign_Mode::Default;
  bool consumed = false;   // an item was written since the start or the last reversion
  std::size_t total = 0;   // characters in finished records
  rec.Clear();
  auto new_record = [&] {
    total += rec.Size() + 1;
    end(rec.View());
    rec.Clear();
  };
  for (;;) {
    const detail::Node* nd = walker.Next();
    if (!nd && walker.Runaway()) {
      st = Status{Status::IOSTAT_BAD_FORMAT, detail::Walker::kRunawayMessage};
      break;
    }
    if (total > kMaxOutput) {
      st = Status{Status::IOSTAT_BAD_FORMAT, "Output of one write statement too large"};
      break;
    }
    if (!nd) {
      if (scalars.Done()) break;
      if (!consumed) {
        st = Status{Status::IOSTAT_BAD_FORMAT, "Insufficient data descriptors in format after reversion"};
        break;
      }
      new_record();
      walker.Revert();
      consumed = false;
      continue;
    }
    if (detail::Is_Data(nd->op)) {
      if (scalars.Done()) break;
      const Item& it = scalars.Current();
      // At or past the end of the record (the usual case) the commonest fields are edited
      // in place.
      if (blank_led || !(rec.pos >= rec.Size() && rec.pos <= kMaxOutput && Edit_In_Place(rec, *nd, it, scalars.Imag(), scale, sign))) {
        field.clear();
        if (!Edit_Item(field, *nd, it, scalars.Imag(), scale, sign, scalars.Number(), message) ||
            (blank_led && !Widen_Number_Field(field, *nd, it, scalars.Imag(), scale, sign, scalars.Number(), rec, message))) {
          st = Status{Status::IOSTAT_WRONG_TYPE, message};
          break;
        }
        if (rec.pos + field.size() > kMaxOutput) {
          st = Status{Status::IOSTAT_BAD_FORMAT, "Output of one write statement too large"};
          break;
        }
        rec.Put(field);
      }
      scalars.Advance();
      consumed = true;
      // The further fields of a repeated descriptor (as in 6F12.5) that are edited in place
      // follow at once, without a walk back through the format for each.
      while (!blank_led && walker.Repeats_Left() > 0 && !scalars.Done() && rec.pos >= rec.Size() && rec.pos <= kMaxOutput &&
             Edit_In_Place(rec, *nd, scalars.Current(), scalars.Imag(), scale, sign)) {
        walker.Take_Repeat();
        scalars.Advance();
      }
      if constexpr (std::is_same_v<Steps, Plan_Walker>) {
        if (scale == 0) Fast_Fields(walker, scalars, rec, sign);
      }
      continue;
    }
    switch (nd->op) {
      case Op::Colon:
        if (scalars.Done()) goto done;
        break;
      case Op::Slash:
        for (int k = 0; k < nd->n; ++k) new_record();
        break;
      case Op::X:
      case Op::TR:
        rec.pos += static_cast<std::size_t>(nd->n);
        break;
      case Op::TL:
        rec.pos = rec.pos > static_cast<std::size_t>(nd->n) ? rec.pos - nd->n : 0;
        break;
      case Op::T:
        rec.pos = static_cast<std::size_t>(nd->n - 1);
        break;
      case Op::Literal:
        if (rec.pos + nd->text.size() > kMaxOutput) {
          st = Status{Status::IOSTAT_BAD_FORMAT, "Output of one write statement too large"};
          goto done;
        }
        rec.Put(nd->text);
        break;
      case Op::Scale:
        scale = nd->n;
        break;
      case Op::Sign_Plus:
        sign = Sign_Mode::Plus;
        break;
      case Op::Sign_Suppress:
        sign = Sign_Mode::Suppress;
        break;
      case Op::Sign_Default:
        sign = Sign_Mode::Default;
        break;
      case Op::Dollar:
        no_advance = true;
        break;
      default:
        break;   // BN, BZ: input only
    }
  }
done:
  end(rec.View());
  return st.ok();
}

// The buffer of the thread's in which records are built: it keeps its room from one write to
// the next.
Record& Thread_Record() {
  thread_local Record rec;
  return rec;
}

// The records of the program through its plan when it has one, else by walking it. Records
// read back by blanks (blank_led) are always walked.
template <class End_Record>
bool Write_Program(const detail::Program& prog, std::span<const Item> items, Record& rec, End_Record&& end,
                   Status& st, bool& no_advance, bool walk = false, bool blank_led = false) {
  if (const detail::Output_Plan* plan = walk || blank_led ? nullptr : Plan_Of(prog)) {
    Plan_Walker steps(*plan);
    return Format_Records(steps, items, rec, end, st, no_advance);
  }
  detail::Walker steps(prog);
  return Format_Records(steps, items, rec, end, st, no_advance, blank_led);
}

std::vector<std::string> Records_Of(std::string_view fmt, std::span<const Item> items, Status* status,
                                    bool* no_advance, bool walk, bool blank_led = false) {
  std::vector<std::string> records;
  if (no_advance) *no_advance = false;
  if (status) *status = Status{};
  std::string message;
  const detail::Program* prog = detail::Cached_Program(fmt, &message);
  if (!prog) {
    if (status) *status = Status{Status::IOSTAT_BAD_FORMAT, message};
    return records;
  }
  Status st;
  bool held = false;
  Write_Program(*prog, items, Thread_Record(), [&](std::string_view text) { records.emplace_back(text); }, st, held,
                walk, blank_led);
  if (no_advance) *no_advance = held;
  if (status) *status = st;
  return records;
}

}  // namespace

std::vector<std::string> Write_Records(std::string_view fmt, std::span<const Item> items,
                                       Status* status, bool* no_advance) {
  return Records_Of(fmt, items, status, no_advance, false);
}

std::vector<std::string> Write_Blank_Led_Records(std::string_view fmt, std::span<const Item> items, Status* status) {
  return Records_Of(fmt, items, status, nullptr, true, true);
}

std::vector<std::string> detail::Write_Records_Walked(std::string_view fmt, std::span<const Item> items,
                                                      Status* status, bool* no_advance) {
  return Records_Of(fmt, items, status, no_advance, true);
}

Status Append_Formatted(std::string& text, std::string_view fmt, std::span<const Item> items, bool* no_advance) {
  if (no_advance) *no_advance = false;
  std::string message;
  const detail::Program* prog = detail::Cached_Program(fmt, &message);
  if (!prog) return Status{Status::IOSTAT_BAD_FORMAT, message};
  const std::size_t start = text.size();
  Status st;
  bool held = false;
  const bool ok = Write_Program(*prog, items, Thread_Record(), [&](std::string_view r) {
    // The record and its line end in one growth of the text, not two.
    if (text.capacity() < text.size() + r.size() + 1) text.reserve(std::max(text.size() + r.size() + 1, 2 * text.capacity()));
    text.append(r);
    text += '\n';
  }, st, held);
  if (!ok) {
    text.resize(start);
    return st;
  }
  if (held) text.pop_back();   // '$': the last record stays open
  if (no_advance) *no_advance = held;
  return st;
}

std::string Format_Items(std::string_view fmt, std::span<const Item> items) {
  std::string out;
  bool held = false;
  if (Append_Formatted(out, fmt, items, &held).ok()) {
    if (!held) out.pop_back();   // every record ends by '\n', but one between records
    return out;
  }
  // A failed statement: the records it made before the failure.
  const auto recs = Write_Records(fmt, items);
  out.clear();
  for (std::size_t k = 0; k < recs.size(); ++k) {
    if (k) out += '\n';
    out += recs[k];
  }
  return out;
}

namespace {

// One field of the records of a plain format: the blanks before it, its descriptor and
// where it ends in the record.
struct Plain_Field {
  std::size_t blanks = 0;
  const detail::Node* node = nullptr;
  std::size_t end = 0;
};

bool Takes_Reals(Op op) { return op == Op::F || op == Op::E || op == Op::EN || op == Op::ES || op == Op::D || op == Op::G; }
bool Takes_Integers(Op op) { return op == Op::I || op == Op::B || op == Op::O || op == Op::Z || op == Op::G; }

// The fields of every record of a format that is one list of data descriptors of the
// values' type, with X spacings, alone or as the one group of the format: the walker goes
// through that list (its repeats and the group's) for each record, and reversion brings it
// back to the same start. False for any other format, and for one whose records would be
// too long or too wide to take the short way.
template <class T>
bool Plain_Record_Fields(const detail::Program& prog, std::vector<Plain_Field>& fields, std::size_t& width) {
  constexpr std::size_t kMaxFields = 4096;
  const auto& nodes = prog.nodes;
  std::size_t b = 0, e = nodes.size();
  long long reps = 1;
  if (e >= 2 && nodes[0].op == Op::Open && nodes[0].link == static_cast<int>(e - 1)) {
    reps = nodes[0].repeat;
    b = 1;
    --e;
  }
  if (reps < 1 || prog.reversion != 0) return false;
  std::vector<Plain_Field> one;
  std::size_t blanks = 0;
  for (std::size_t k = b; k < e; ++k) {
    const detail::Node& nd = nodes[k];
    if (nd.op == Op::X) {
      if (nd.n < 0 || static_cast<std::size_t>(nd.n) > kMaxOutput) return false;
      blanks += static_cast<std::size_t>(nd.n);
      continue;
    }
    const bool fits = std::is_same_v<T, float> ? Takes_Reals(nd.op) : Takes_Integers(nd.op);
    if (!fits || nd.repeat < 1 || nd.w < 1 || one.size() + static_cast<std::size_t>(nd.repeat) > kMaxFields) return false;
    for (int r = 0; r < nd.repeat; ++r) {
      one.push_back({blanks, &nd});
      blanks = 0;
    }
  }
  if (one.empty() || blanks > kMaxOutput || one.size() * static_cast<std::size_t>(reps) > kMaxFields) return false;
  // The spacing after the last field of one pass comes before the first of the next.
  fields.clear();
  width = 0;
  for (long long r = 0; r < reps; ++r)
    for (std::size_t k = 0; k < one.size(); ++k) {
      Plain_Field f = one[k];
      if (k == 0 && r > 0) f.blanks += blanks;
      width += f.blanks + static_cast<std::size_t>(f.node->w);   // every such field fills its width
      f.end = width;
      fields.push_back(f);
    }
  return true;
}

template <class T>
Status Append_Array_Records(std::string& text, std::string_view fmt, std::span<const T> values) {
  const std::size_t start = text.size();
  std::string message;
  const detail::Program* prog = detail::Cached_Program(fmt, &message);
  if (!prog) return Status{Status::IOSTAT_BAD_FORMAT, message};
  std::vector<Plain_Field> fields;
  std::size_t width = 0;
  if (Plain_Record_Fields<T>(*prog, fields, width)) {
    const std::size_t per = fields.size();
    const std::size_t records = std::max<std::size_t>(1, (values.size() + per - 1) / per);
    if (records <= kMaxOutput / (width + 1)) {
      // Each record is laid out in blanks at once and its fields are edited in place; a field
      // the general editor gives another width sends the whole array the general way.
      text.reserve(start + records * (width + 1));
      std::string field;
      std::size_t k = 0;
      bool ok = true;
      do {
        const std::size_t count = std::min(per, values.size() - k);
        const std::size_t at = text.size();
        text.resize(at + (count ? fields[count - 1].end : 0) + 1, ' ');
        char* const record = text.data() + at;
        record[count ? fields[count - 1].end : 0] = '\n';
        for (std::size_t j = 0; j < count && ok; ++j, ++k) {
          const Plain_Field& f = fields[j];
          const int w = f.node->w;
          char* const place = record + f.end - static_cast<std::size_t>(w);
          if constexpr (std::is_same_v<T, float>) {
            if (f.node->op == Op::F && detail::Edit_Fixed_Float(place, values[k], w, f.node->d, true)) continue;
          }
          field.clear();
          ok = Edit_Item(field, *f.node, Item(values[k]), false, 0, Sign_Mode::Default, k + 1, message) &&
               field.size() == static_cast<std::size_t>(w);
          if (ok) std::memcpy(place, field.data(), field.size());
        }
      } while (ok && k < values.size());
      if (ok) return Status{};
      text.resize(start);   // the general way gives the same records or the message
    }
  }
  std::vector<Item> items(values.begin(), values.end());
  Status st;
  auto recs = Write_Records(fmt, items, &st);
  if (!st.ok()) return st;
  for (const auto& r : recs) {
    text += r;
    text += '\n';
  }
  return st;
}

}  // namespace

Status Append_Records(std::string& text, std::string_view fmt, std::span<const float> values) {
  return Append_Array_Records(text, fmt, values);
}

Status Append_Records(std::string& text, std::string_view fmt, std::span<const int> values) {
  return Append_Array_Records(text, fmt, values);
}

std::vector<std::string> Write_List_Records(std::span<const Item> items) {
  std::string rec;
  bool first = true;
  bool prev_char = false;
  std::string part;
  for (const Item& it : items) {
    bool is_char = it.kind == Kind::Character;
    if (first || !(is_char && prev_char)) rec += ' ';
    first = false;
    prev_char = is_char;
    switch (it.kind) {
      case Kind::Integer: {
        bool fits32 = it.i >= INT32_MIN && it.i <= INT32_MAX;
        detail::Edit_Integer(rec, it.i, Op::I, fits32 ? 11 : 20, -1, Sign_Mode::Default);
        break;
      }
      case Kind::Real4:
      case Kind::Real8:
        detail::Edit_List_Real(rec, it.re, Real_Kind(it.kind));
        break;
      case Kind::Logical:
        rec += it.l ? 'T' : 'F';
        break;
      case Kind::Character:
        rec.append(it.s);
        break;
      case Kind::Complex4:
      case Kind::Complex8: {
        int kind = Real_Kind(it.kind);
        auto trimmed = [&](double v) {
          part.clear();
          detail::Edit_List_Real(part, v, kind, true);
          return ftext::Trimmed_Both(part);
        };
        std::string text = "(" + trimmed(it.re) + "," + trimmed(it.im) + ")";
        std::size_t width = kind == 4 ? 2 * 16 + 3 : 2 * 25 + 3;
        if (text.size() < width) rec.append(width - text.size(), ' ');
        rec += text;
        break;
      }
    }
  }
  return {rec};
}

}  // namespace fortio
