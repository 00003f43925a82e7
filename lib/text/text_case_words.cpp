// Text_Utilities: module error state, case conversion, blanks, words, separators,
// substrings, file-name pieces and string sets.
#include <algorithm>
#include <string>
#include <vector>

#include "lib/text/text_internal.h"
#include "lib/text/text_utilities.h"

namespace gemlat {

using text_detail::Index;
using text_detail::Len_Trim;
using text_detail::Store;
using text_detail::Sub;

// Shared error state: a later success does not clear the flag by itself. Split_Words_Quoted resets
// it on entry but the two position searches do not, so call Reset_Strings_Error before relying on
// it after them.
bool Strings_Error = false;
std::string Strings_Error_Message(150, ' ');

void Reset_Strings_Error() {
  Strings_Error = false;
  Strings_Error_Message.assign(150, ' ');
}

namespace text_detail {
void Set_Strings_Error(std::string_view message) {
  Strings_Error = true;
  Strings_Error_Message = ftext::Fixed(message, 150);
}
}  // namespace text_detail

// ------------------------------------------------------------------ case
void Convert_To_Upper(std::string& text) {
  const int n = Len_Trim(text);
  for (int i = 0; i < n; ++i) text[i] = ftext::Upper(text[i]);
}

void Convert_To_Lower(std::string& text) {
  const int n = Len_Trim(text);
  for (int i = 0; i < n; ++i) text[i] = ftext::Lower(text[i]);
}

std::string To_Upper_Case(std::string_view text) {
  std::string out(text);
  Convert_To_Upper(out);
  return out;
}

std::string To_Lower_Case(std::string_view text) {
  std::string out(text);
  Convert_To_Lower(out);
  return out;
}

// ------------------------------------------------------------------ blanks and words
std::string Remove_Blanks(std::string_view text) {
  const std::size_t n = ftext::Len_Trim(text);
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] != ' ') out.push_back(text[i]);
  // The blanks taken out return at the end, which keeps the trimmed length: "a b c" gives "abc"
  // and two blanks. Tabs are not removed.
  out.resize(n, ' ');
  return out;
}

// Moves the first word out of text and shifts the rest to the front, keeping the size of text. The
// three pointers may be null, and blank text gives a blank word and zero lengths.
void Cut_First_Word(std::string& text, int* rest_len, std::string* word, int* word_len) {
  if (rest_len) *rest_len = 0;
  if (word) word->assign(word->size(), ' ');
  if (word_len) *word_len = 0;

  // A tab parts two words as a blank does (the words of free-format text).
  for (char& c : text)
    if (c == '\t') c = ' ';
  text = ftext::Adjustl(text);
  if (ftext::Len_Trim(text) == 0) return;

  const int len = static_cast<int>(text.size());
  // With the text moved left, the first blank stands just behind the word: in "ab cd" i is 3, the
  // word has 2 characters and "cd" is padded back to 5. If i is 0, the word fills the text.
  const int i = Index(text, " ");
  if (len == 1) {
    if (word) Store(*word, text);
    if (word_len) *word_len = 1;
    text.assign(text.size(), ' ');
  } else if (i == 0) {
    if (word) Store(*word, text);
    if (word_len) *word_len = Len_Trim(text);
    text.assign(text.size(), ' ');
  } else {
    if (word) Store(*word, Sub(text, 1, i - 1));
    if (word_len) *word_len = i - 1;
    std::string rest = ftext::Fixed(ftext::Adjustl(Sub(text, i, len)), text.size());
    text.swap(rest);
  }
  if (rest_len) *rest_len = Len_Trim(text);
}

// Splits line at blanks and tabs, keeping a quoted part as one word. On a failure the words stored
// so far remain; after too many words count is capacity + 1, so check it before using it as a
// limit for words.
void Split_Words_Quoted(std::string_view line, std::span<std::string> words, int& count) {
  Reset_Strings_Error();
  count = 0;
  const int capacity = static_cast<int>(words.size());
  std::string copy(line);
  // Taken once, since the steps of the loop leave copy at this size.
  const int len = static_cast<int>(copy.size());
  for (;;) {
    copy = ftext::Adjustl(copy);
    std::string word;
    int wlen = 0;
    if (len > 0 && copy[0] == '"') {
      // In "a b" c the search starts behind the opening quote and gives j = 4: the word is
      // positions 2 to 4 and the rest begins at 6.
      const int j = Index(Sub(copy, 2, len), "\"");   // closing quote at position j + 1
      if (j == 0) {
        text_detail::Set_Strings_Error("Non balanced quotes!");
        return;
      }
      word.assign(Sub(copy, 2, j));
      wlen = Len_Trim(word);
      copy = ftext::Fixed(Sub(copy, j + 2, len), copy.size());
    } else {
      Cut_First_Word(copy, nullptr, &word, &wlen);
    }
    if (wlen == 0) return;
    ++count;
    if (count > capacity) {
      text_detail::Set_Strings_Error("Dimension of DIRE exceeded");
      return;
    }
    Store(words[count - 1], Sub(word, 1, wlen));
  }
}

// ------------------------------------------------------------------ positions
namespace {
// Counts on past the end of positions but stores only what fits, and raises the error once, at the
// first position without room. Three hits in a span of two give count 3, the size needed.
void Add_Position(std::span<int> positions, int& count, int position) {
  ++count;
  if (count <= static_cast<int>(positions.size())) {
    positions[count - 1] = position;
  } else if (count == static_cast<int>(positions.size()) + 1) {
    text_detail::Set_Strings_Error("Dimension of the array of positions exceeded");
  }
}
}  // namespace

void Get_Separator_Positions(std::string_view line, char separator, std::span<int> positions,
                             int& count) {
  count = 0;
  const int n = Len_Trim(line);
  for (int i = 1; i <= n; ++i) {
    if (line[i - 1] == '"') {
      // Separators between quotes are passed over: in "a,b",c the quote at 1 gives j = 4 and i
      // lands on the closing quote at 5, leaving the comma at 6 as the one hit. An unpaired quote
      // sends i to the last character.
      const int j = Index(Sub(line, i + 1, n), "\"");
      i = (j == 0) ? n : i + j;
    }
    if (line[i - 1] == separator) Add_Position(positions, count, i);
  }
}

void Get_Substring_Positions(std::string_view line, std::string_view substring,
                             std::span<int> positions, int& count) {
  count = 0;
  const std::string_view sub = ftext::Trim(substring);
  const int m = static_cast<int>(sub.size());
  const int n = Len_Trim(line);
  const int len = static_cast<int>(line.size());
  // Steps by one position, so overlapping hits count: aa is found in aaaa at 1, 2 and 3. A blank
  // substring has length 0 and matches at all positions up to n.
  for (int i = 1; i <= n; ++i) {
    if (i + m - 1 > len) break;
    if (line.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(m)) == sub)
      Add_Position(positions, count, i);
  }
}

int Count_Substring(std::string_view text, std::string_view substring) {
  const std::string_view sub = ftext::Trim(substring);
  const int m = static_cast<int>(sub.size());
  if (m == 0) return 0;
  const std::string_view t = ftext::Trim(text);
  const int n = static_cast<int>(t.size());
  int count = 0;
  int start = 1;
  while (start <= n) {
    const int i = Index(Sub(t, start, n), sub);
    if (i == 0) break;
    ++count;
    const int p = start + i - 1;
    // The next search starts on the last character of this hit, so neighbours may share one: aba
    // counts twice in ababa. For a single character that would find the same hit for ever, hence p
    // + 1.
    start = (m == 1) ? p + 1 : p + m - 1;
  }
  return count;
}

// ------------------------------------------------------------------ replacing
void Replace_Substring(std::string& text, std::string_view search, std::string_view replacement,
                       std::string& warning) {
  warning.assign(warning.size(), ' ');
  // A blank searched text would match everywhere: nothing sensible to replace.
  if (ftext::Len_Trim(search) == 0) return;
  if (Index(text, search) == 0) return;

  const bool fixed = !text.empty();
  const std::size_t tlen = text.size();
  // Keeps the length of text: a shorter result is padded, a longer one loses its end. Replacing +
  // by ++ in "a+b" leaves "a++".
  auto put = [&](std::string s) {
    if (fixed) s.resize(tlen, ' ');
    text.swap(s);
  };
  const int slen = static_cast<int>(search.size());

  // Searching again from the start works only if the replacement does not hold the searched text;
  // otherwise the loop would keep hitting its own output. Occurrences formed by a join are
  // replaced too: taking ab out of aabb leaves ab, then nothing.
  if (Index(replacement, search) == 0) {
    // Every replacement removes one occurrence; the guard only protects against
    // occurrences that keep forming across the joins.
    const std::size_t guard = 4 * (tlen + 1) * (tlen + 1) + 1000;
    for (std::size_t iter = 0; iter < guard; ++iter) {
      const int p = Index(text, search);
      if (p == 0) return;
      std::string s(Sub(text, 1, p - 1));
      s.append(replacement);
      s.append(ftext::Trim(Sub(text, p + slen, static_cast<int>(text.size()))));
      put(std::move(s));
    }
    return;
  }

  // The replacement holds the searched text: cut the text at the occurrences and rebuild.
  const int n = Len_Trim(text);
  // A hit can start only at positions 1 to n, so this array is never too short.
  std::vector<int> pos(static_cast<std::size_t>(n) + 1);
  int count = 0;
  {
    const bool err = Strings_Error;
    const std::string msg = Strings_Error_Message;
    Get_Substring_Positions(text, search, pos, count);
    Strings_Error = err;          // this routine reports through its warning only
    Strings_Error_Message = msg;
  }
  if (count == 0) return;
  const int len = static_cast<int>(text.size());
  std::vector<std::string> pieces;
  // There is one piece more than there are hits: a+b+c has hits at 2 and 4 and gives a, b and c.
  // Rebuilt with ++, it grows as a++, a++b++ and a++b++c, given the room.
  pieces.emplace_back(Sub(text, 1, pos[0] - 1));
  int largest = 0;
  for (int k = 1; k < count; ++k) {
    pieces.emplace_back(Sub(text, pos[k - 1] + slen, pos[k] - 1));
    largest = std::max(largest, pos[k] - pos[k - 1]);
  }
  pieces.emplace_back(Sub(text, pos[count - 1] + slen, len));
  // Only the warning is set; the replacing goes on.
  if (largest > 1024)
    Store(warning, " => Warning! ... string too long to be fetch into the splitted_string");

  put(std::string());
  for (int k = 0; k < count; ++k) {
    std::string s(ftext::Trim(text));
    s.append(ftext::Trim(pieces[k]));
    s.append(replacement);
    put(std::move(s));
  }
  std::string s(ftext::Trim(text));
  s.append(ftext::Trim(pieces[count]));
  put(std::move(s));
}

// ------------------------------------------------------------------ pieces of texts
std::string Get_Text_Before_Last(std::string_view text, std::string_view substring) {
  const std::size_t n = ftext::Len_Trim(text);
  const int p = Index(text, ftext::Trim(substring), true);
  // Padded to the trimmed length of text: "dir/name" cut at / gives "dir" and five blanks.
  if (p > 0) return ftext::Fixed(Sub(text, 1, p - 1), n);
  return ftext::Fixed(text, n);
}

void Get_Text_After_Last(std::string_view text, std::string_view substring, std::string& result) {
  const int p = Index(text, ftext::Trim(substring), true);
  if (p == 0) {
    Store(result, text);
  } else {
    Store(result, Sub(text, p + 1, static_cast<int>(text.size())));
  }
}

void Get_Directory_Part(std::string_view path, std::string& result) {
  // Both separators are recognised: paths written on either kind of system are read.
  const int p = static_cast<int>(ftext::Scan(path, "/\\", true));
  // The last separator is left out: /a/b.txt gives /a, and /b.txt gives a blank result. A path
  // without one comes back whole.
  if (p > 0) {
    Store(result, Sub(path, 1, p - 1));
  } else {
    Store(result, path);
  }
}

void Get_Extension(std::string_view filename, std::string& result, bool with_dot) {
  const int p = Index(filename, ".", true);
  if (p == 0) {
    result.assign(result.size(), ' ');
    return;
  }
  Store(result, ftext::Trim(Sub(filename, with_dot ? p : p + 1, static_cast<int>(filename.size()))));
}

// ------------------------------------------------------------------ sets of strings
bool Compare_String_Sets(std::span<const std::string> set1, int n1,
                         std::span<const std::string> set2, int n2) {
  if (n1 != n2) return false;
  // The element length of an array is that of its first element.
  if (!set1.empty() && !set2.empty() && set1[0].size() != set2[0].size()) return false;
  if (n1 <= 0) return true;
  const int m1 = std::min(n1, static_cast<int>(set1.size()));
  const int m2 = std::min(n2, static_cast<int>(set2.size()));
  if (m1 < n1 || m2 < n2) return false;   // counts beyond the arrays: not comparable
  // The order within the sets does not matter: b, a equals a, b.
  for (int i = 0; i < m1; ++i) {
    bool found = false;
    for (int j = 0; j < m2 && !found; ++j) found = ftext::Equal(set1[i], set2[j]);
    if (!found) return false;
  }
  return true;
}

}  // namespace gemlat
