// The parsed form of a format text, shared by the output and input editors.
//
// A format is parsed once into a flat list of nodes; groups are an Open node and a
// Close node that point at each other. A Walker steps through the nodes, repeating
// descriptors and groups, and is sent back to the reversion point when the format is
// exhausted while items remain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fortio::detail {

enum class Op : std::uint8_t {
  // data edit descriptors
  I, B, O, Z, F, E, EN, ES, D, G, A, L,
  // control and literals
  X, T, TL, TR, Slash, Colon, Scale, Sign_Plus, Sign_Suppress, Sign_Default,
  Blank_Null, Blank_Zero, Dollar, Literal, Open, Close
};

inline bool Is_Data(Op op) { return op <= Op::L; }

struct Node {
  Op op = Op::X;
  int repeat = 1;     // data descriptors and groups
  int w = -1;         // field width; -1 when not given (A, or G0 style defaults)
  int d = -1;         // digits after the point (F E EN ES D G); -1 when not given
  int e = -1;         // exponent digits (Ew.dEe ...); -1 when not given
  int m = -1;         // minimum digits (Iw.m Bw.m ...); -1 when not given
  int n = 0;          // count of X, T, TL, TR, '/', or the scale factor of kP
  int link = 0;       // Open: index of its Close; Close: index of its Open
  int column = 0;     // position in the format text, for messages
  std::string text;   // Literal
};

struct Output_Plan;   // the writer's flat form of a program (write_format.cpp)

struct Program {
  std::string text;          // the format as given
  std::vector<Node> nodes;
  int reversion = 0;         // node index the format reverts to
  bool has_data = false;     // any data edit descriptor at all
  // Kept by the writer for a format it meets again. A program is used only by the thread
  // whose cache holds it.
  mutable std::shared_ptr<const Output_Plan> output_plan;
  mutable int writes = 0;
};

// Parses the text (with or without its outer parentheses). On failure returns null and
// sets message in the run time's words.
std::shared_ptr<const Program> Parse_Format(std::string_view text, std::string* message);

// The cached program for a format text (parsed on first use). Null and message on error.
std::shared_ptr<const Program> Cached_Format(std::string_view text, std::string* message);
// The same program without a share of its ownership: valid until the thread's next look-up
// of a format (a statement's own use of it), and cheaper for a format met before.
const Program* Cached_Program(std::string_view text, std::string* message);

// Number of formats held by this thread's cache (bounded by Format_Cache_Limit).
std::size_t Format_Cache_Size();
constexpr std::size_t Format_Cache_Limit = 512;

class Walker {
 public:
  explicit Walker(const Program& p) : p_(&p) {}

  // The next descriptor to act on (each repetition of a repeated data descriptor is
  // given once); null when the end of the format is reached.
  const Node* Next() {
    if (rep_left_ > 0) {
      --rep_left_;
      return &p_->nodes[cur_];
    }
    const auto& nodes = p_->nodes;
    const int count = static_cast<int>(nodes.size());
    while (idx_ < count) {
      if (++idle_ > kMaxIdle) {
        runaway_ = true;   // huge repeat counts around no data descriptor: give up
        return nullptr;
      }
      const Node& nd = nodes[idx_];
      switch (nd.op) {
        case Op::Open:
          if (nd.repeat <= 0) {
            idx_ = nd.link + 1;
          } else {
            if (depth_ == kMaxFrames) {   // deeper than the parser lets a format be
              runaway_ = true;
              return nullptr;
            }
            stack_[depth_++] = {idx_, nd.repeat};
            ++idx_;
          }
          continue;
        case Op::Close: {
          Frame& f = stack_[depth_ - 1];
          if (--f.left > 0) {
            idx_ = f.open + 1;
          } else {
            --depth_;
            ++idx_;
          }
          continue;
        }
        default:
          if (Is_Data(nd.op)) {
            idle_ = 0;
            cur_ = idx_;
            rep_left_ = nd.repeat - 1;
            ++idx_;
            return &nd;
          }
          ++idx_;
          return &nd;
      }
    }
    return nullptr;
  }

  // The repetitions of the data descriptor Next() gave last that are still to come; Take_Repeat
  // takes one of them, as Next() would give it.
  int Repeats_Left() const { return rep_left_; }
  void Take_Repeat() { --rep_left_; }

  // True when Next() gave up on a format that repeats without end between data items.
  bool Runaway() const { return runaway_; }
  static constexpr const char* kRunawayMessage = "Format repeats too often without a data item";

  // Format reversion: continue at the last top-level group (with its repeat count).
  void Revert() {
    depth_ = 0;
    rep_left_ = 0;
    idx_ = p_->reversion;
  }

 private:
  struct Frame {
    int open;
    int left;
  };
  static constexpr long long kMaxIdle = 1LL << 24;
  static constexpr int kMaxFrames = 80;   // the parser nests groups 64 deep at most
  const Program* p_;
  long long idle_ = 0;
  bool runaway_ = false;
  int idx_ = 0;
  int cur_ = 0;
  int rep_left_ = 0;
  int depth_ = 0;
  Frame stack_[kMaxFrames];   // the open groups, the innermost last (a walker is made per statement:
                              // no allocation)
};

}  // namespace fortio::detail
