// Logical units: the registry of unit numbers, formatted sequential records and unformatted
// stream bytes on POSIX file descriptors, and the standard streams 0, 5 and 6.
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/unit_faults.h"
#include "platform/units/unit_names.h"
#include "platform/units/temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace units {

namespace fs = std::filesystem;

// A plain name (one component, not '.' or '..') of an entry of the working folder that is no
// symbolic link, or of none yet, is the working folder (which the system gives with its links
// resolved) and the name: what the general walk gives, without its path objects.
std::string Canonical_Name(const std::string& file) {
  if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos ||
      file.find('\0') != std::string::npos)
    return Canonical_Name_General(file);
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd) || cwd[0] != '/') return Canonical_Name_General(file);
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return Canonical_Name_General(file);
  } else if (errno != ENOENT) {
    return Canonical_Name_General(file);
  }
  std::string out(cwd);
  if (out.size() > 1) out += '/';
  out += file;
  return out;
}

std::string Canonical_Name_General(const std::string& file) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(file), ec);
  if (ec) return file;
  fs::path c = fs::weakly_canonical(p, ec);
  if (ec) return p.lexically_normal().string();
  return c.string();
}

namespace {

constexpr std::size_t WRITE_BUFFER = 64 * 1024;
constexpr std::size_t READ_CHUNK = 64 * 1024;

enum class Access { Sequential, Stream };

struct Connection {
  // Standard streams (0, 5, 6) have fd = -1 and std_stream = true.
  bool std_stream = false;
  int fd = -1;
  std::string name;        // as given to Open
  std::string canonical;   // absolute, normalised path (empty for scratch and standard streams)
  bool scratch = false;
  Access access = Access::Sequential;
  bool formatted = true;
  bool can_read = false, can_write = false;
  std::string action_text, access_text, form_text;

  std::int64_t pos = 0;          // position of the next read or write, in bytes from the start
  std::string rbuf;              // bytes of the file from rbuf_off (reading)
  std::int64_t rbuf_off = 0;
  std::string wbuf;              // bytes waiting to be written at wbuf_off
  std::int64_t wbuf_off = 0;
  bool need_truncate = true;     // the next sequential write cuts the file at pos
  bool at_eof = false;           // the last read met the end of the file
  bool write_failed = false;     // a write or flush of the file failed: later writes are refused
  // A replacement (Open_Replacement): the temporary file the unit writes, and the target it
  // takes the place of on Close, both absolute; name and canonical are the target's.
  std::string temp, target;

  // Standard input: the last record read, so that Backspace can deliver it again.
  std::string last_record;
  bool have_last = false, replay = false;
};

// A file of the input record: its canonical name and its identity on disk.
struct Input_File {
  std::string canonical;
  dev_t dev = 0;
  ino_t ino = 0;
};

struct Registry {
  std::map<int, Connection> units;
  bool recording_inputs = false;
  std::vector<Input_File> inputs;
  Sink sink_out, sink_err;
  std::function<bool(std::string&)> source;
  std::string message;
  bool stdin_eof = false;
  std::optional<Write_Failure> first_write_failure;
};

void Flush_All_At_Exit();

Connection Standard(int unit);
void Install_Standard(Registry& r);

Registry& R() {
  static Registry* r = [] {
    auto* p = new Registry;    // never destroyed: units stay usable during static destruction
    Install_Standard(*p);
    std::atexit(Flush_All_At_Exit);
    return p;
  }();
  return *r;
}

Connection Standard(int unit) {
  Connection c;
  c.std_stream = true;
  c.access = Access::Sequential;
  c.formatted = true;
  c.can_read = unit == STDIN_UNIT;
  c.can_write = unit != STDIN_UNIT;
  c.action_text = c.can_read ? "read" : "write";
  c.access_text = "sequential";
  c.form_text = "formatted";
  return c;
}

void Install_Standard(Registry& r) {
  for (int u : {STDERR_UNIT, STDIN_UNIT, STDOUT_UNIT})
    if (!r.units.count(u)) r.units.emplace(u, Standard(u));
}

// The standard units are always in the table: Disconnect and Reset_All put them back.
Registry& Reg() { return R(); }

int Fail(int code, std::string msg) {
  R().message = std::move(msg);
  return code;
}

constexpr int IOSTAT_ERROR = 5000;   // generic run-time error when errno says nothing

int Errno_Code(int e) { return e > 0 ? e : IOSTAT_ERROR; }

bool Recorded(const Registry& r, const std::string& canon, const struct stat* st) {
  for (const Input_File& f : r.inputs)
    if (f.canonical == canon || (st && f.dev == st->st_dev && f.ino == st->st_ino)) return true;
  return false;
}

void Record_Input(Registry& r, const std::string& canon, int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || Recorded(r, canon, &st)) return;
  r.inputs.push_back({canon, st.st_dev, st.st_ino});
}

// An OPEN or CLOSE keyword's value as compared: lower case, without blanks and tabs at its ends.
std::string Lower_Trim(std::string_view s) { return ftext::Lower(ftext::Trimmed_Both_Tabs(s)); }

// Counts the connections that left the table (a connection's place in it is kept while it
// stays: the map's nodes do not move).
std::atomic<std::uint64_t> Units_Erased{0};
void Note_Erased() { Units_Erased.fetch_add(1, std::memory_order_relaxed); }

Connection* Find(int unit) {
  // The connection this thread found last, as long as none has left the table since: the
  // statements of a read or write loop name one unit over and over.
  struct Last {
    int unit = 0;
    Connection* c = nullptr;
    std::uint64_t erased = 0;
  };
  thread_local Last last;
  const std::uint64_t erased = Units_Erased.load(std::memory_order_relaxed);
  if (last.c && last.unit == unit && last.erased == erased) return last.c;
  auto& u = Reg().units;
  auto it = u.find(unit);
  if (it == u.end()) return nullptr;
  last = {unit, &it->second, erased};
  return &it->second;
}

std::string Unit_Text(int unit) { return "unit " + std::to_string(unit); }

// ---- raw descriptor I/O

// Notes the first failed write of the process (the file, its unit and the reason) and
// marks the connection, whose later writes are refused: what is lost is known, and a full
// disk does not fill the memory instead.
int Write_Failed(int unit, Connection& c, int e, const std::string& message) {
  c.write_failed = true;
  c.wbuf.clear();
  Registry& r = R();
  if (!r.first_write_failure) r.first_write_failure = Write_Failure{unit, c.name, message};
  return Fail(Errno_Code(e), message);
}

int Flush_Buffer(int unit, Connection& c) {
  if (c.wbuf.empty()) return 0;
  std::size_t done = 0;
  while (done < c.wbuf.size()) {
    ssize_t n = ::pwrite(c.fd, c.wbuf.data() + done, c.wbuf.size() - done,
                         static_cast<off_t>(c.wbuf_off + static_cast<std::int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      return Write_Failed(unit, c, e, "Error writing to file '" + c.name + "' on " + Unit_Text(unit) + ": " + std::strerror(e));
    }
    done += static_cast<std::size_t>(n);
  }
  c.wbuf.clear();
  return 0;
}

// Reads more bytes into rbuf after its end; returns bytes added (0 at end of file), or -errno.
long Fill(Connection& c) {
  char tmp[READ_CHUNK];
  for (;;) {
    ssize_t n = ::pread(c.fd, tmp, sizeof tmp,
                        static_cast<off_t>(c.rbuf_off + static_cast<std::int64_t>(c.rbuf.size())));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    c.rbuf.append(tmp, static_cast<std::size_t>(n));
    return n;
  }
}

// Keeps rbuf when it covers pos, else starts it afresh at pos.
void Align_Read_Buffer(Connection& c) {
  std::int64_t end = c.rbuf_off + static_cast<std::int64_t>(c.rbuf.size());
  if (c.pos < c.rbuf_off || c.pos > end) {
    c.rbuf.clear();
    c.rbuf_off = c.pos;
  }
}

// Drops the bytes before pos (once they are used up), so the buffer does not grow.
void Compact(Connection& c) {
  std::size_t idx = static_cast<std::size_t>(c.pos - c.rbuf_off);
  if (idx > 0) {
    c.rbuf.erase(0, idx);
    c.rbuf_off = c.pos;
  }
}

int Prepare_Read(int unit, Connection& c) {
  if (!c.can_read)
    return Fail(IOSTAT_ERROR, "Cannot read from " + Unit_Text(unit) + ": file '" + c.name +
                                  "' is opened for writing only");
  return Flush_Buffer(unit, c);
}

int Prepare_Write(int unit, Connection& c) {
  if (!c.can_write)
    return Fail(IOSTAT_ERROR, "Cannot write to " + Unit_Text(unit) + ": file '" + c.name +
                                  "' is opened for reading only");
  c.rbuf.clear();
  c.rbuf_off = c.pos;
  c.at_eof = false;
  if (c.access == Access::Sequential && c.need_truncate) {
    // A sequential write makes this record the last one: whatever followed is cut off.
    if (int rc = Flush_Buffer(unit, c)) return rc;
    struct stat st {};
    if (::fstat(c.fd, &st) == 0 && st.st_size > c.pos) {
      if (::ftruncate(c.fd, static_cast<off_t>(c.pos)) != 0) {
        int e = errno;
        return Fail(Errno_Code(e), "Cannot truncate file '" + c.name + "' on " + Unit_Text(unit) +
                                       ": " + std::strerror(e));
      }
    }
    c.need_truncate = false;
  }
  if (!c.wbuf.empty() && c.wbuf_off + static_cast<std::int64_t>(c.wbuf.size()) != c.pos) {
    if (int rc = Flush_Buffer(unit, c)) return rc;
  }
  if (c.wbuf.empty()) c.wbuf_off = c.pos;
  return 0;
}

int Put(int unit, Connection& c, const void* data, std::size_t n) {
  if (c.write_failed)
    return Fail(IOSTAT_ERROR, "Error writing to file '" + c.name + "' on " + Unit_Text(unit) + ": an earlier write failed");
  if (n >= WRITE_BUFFER) {
    // A large block goes to the file as it stands, after what the buffer holds.
    if (int rc = Flush_Buffer(unit, c)) return rc;
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
      ssize_t w = ::pwrite(c.fd, p + done, n - done, static_cast<off_t>(c.pos + static_cast<std::int64_t>(done)));
      if (w < 0) {
        if (errno == EINTR) continue;
        int e = errno;
        c.pos += static_cast<std::int64_t>(done);
        c.wbuf_off = c.pos;
        return Write_Failed(unit, c, e, "Error writing to file '" + c.name + "' on " + Unit_Text(unit) + ": " + std::strerror(e));
      }
      done += static_cast<std::size_t>(w);
    }
    c.pos += static_cast<std::int64_t>(n);
    c.wbuf_off = c.pos;
    return 0;
  }
  if (c.wbuf.empty()) c.wbuf_off = c.pos;
  // The buffer takes its full room at once rather than doubling up to it, copying as it goes.
  if (c.wbuf.capacity() < WRITE_BUFFER) c.wbuf.reserve(WRITE_BUFFER);
  c.wbuf.append(static_cast<const char*>(data), n);
  c.pos += static_cast<std::int64_t>(n);
  if (c.wbuf.size() >= WRITE_BUFFER) return Flush_Buffer(unit, c);
  return 0;
}

// ---- standard streams

Sink& Sink_Of(int unit) {
  Registry& r = R();
  return unit == STDERR_UNIT ? r.sink_err : r.sink_out;
}

int Std_Write(int unit, std::string_view text, bool advance) {
  Sink& sink = Sink_Of(unit);
  if (sink) {
    sink(text, advance);
    return 0;
  }
  std::FILE* f = unit == STDERR_UNIT ? stderr : stdout;
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size())
    return Fail(Errno_Code(errno), "Error writing to " + Unit_Text(unit));
  if (advance) std::fputc('\n', f);
  if (!advance) std::fflush(f);   // a prompt must be seen before the answer is read
  return 0;
}

int Std_Read(Connection& c, std::string& record) {
  Registry& r = R();
  if (c.replay) {
    c.replay = false;
    record = c.last_record;
    return 0;
  }
  bool got = false;
  if (r.source) {
    got = r.source(record);
  } else {
    std::fflush(stdout);
    std::fflush(stderr);
    if (!r.stdin_eof) {
      char* line = nullptr;
      std::size_t cap = 0;
      ssize_t n = ::getline(&line, &cap, stdin);
      if (n >= 0) {
        record.assign(line, static_cast<std::size_t>(n));
        got = true;
      } else {
        r.stdin_eof = true;   // end of input: never wait again
      }
      std::free(line);
    }
  }
  if (!got) {
    record.clear();
    return -1;
  }
  if (!record.empty() && record.back() == '\n') record.pop_back();
  if (!record.empty() && record.back() == '\r') record.pop_back();
  c.last_record = record;
  c.have_last = true;
  return 0;
}

Connection* Connected(int unit, int& rc) {
  Connection* c = Find(unit);
  if (!c) rc = Fail(IOSTAT_ERROR, Unit_Text(unit) + " is not connected");
  else rc = 0;
  return c;
}

bool Same_File(const Connection& c, const std::string& canon, const struct stat* st) {
  if (c.std_stream || c.fd < 0) return false;
  if (!c.canonical.empty() && c.canonical == canon) return true;
  if (st && !c.scratch) {
    struct stat cs {};
    if (::fstat(c.fd, &cs) == 0 && cs.st_dev == st->st_dev && cs.st_ino == st->st_ino) return true;
  }
  return false;
}

int Close_Connection(int unit, Connection& c, bool remove) {
  if (c.std_stream) {
    if (unit == STDOUT_UNIT) std::fflush(stdout);
    if (unit == STDERR_UNIT) std::fflush(stderr);
    return 0;
  }
  int rc = Flush_Buffer(unit, c);
  if (::close(c.fd) != 0 && rc == 0) {
    int e = errno;
    rc = c.can_write ? Write_Failed(unit, c, e, "Error closing file '" + c.name + "': " + std::strerror(e))
                     : Fail(Errno_Code(e), "Error closing file '" + c.name + "': " + std::strerror(e));
  }
  if (rc == 0 && c.write_failed) rc = Fail(IOSTAT_ERROR, "Error closing file '" + c.name + "': an earlier write failed");
  c.fd = -1;
  if (!c.temp.empty()) {
    // A replacement takes the target's place only whole; else it goes, the target kept.
    if (remove || rc != 0 || c.write_failed) {
      ::unlink(c.temp.c_str());
    } else if (::rename(c.temp.c_str(), c.target.c_str()) != 0) {
      const int e = errno;
      ::unlink(c.temp.c_str());
      rc = Write_Failed(unit, c, e, "Error writing to file '" + c.name + "': it cannot take the place of the old one: " +
                                        std::strerror(e));
    }
    return rc;
  }
  if (remove && !c.scratch && !c.canonical.empty()) ::unlink(c.canonical.c_str());
  return rc;
}

// Removes the unit from the registry; the standard units return to their streams.
int Disconnect(int unit, bool remove) {
  Registry& r = Reg();
  auto it = r.units.find(unit);
  if (it == r.units.end()) return 0;
  int rc = Close_Connection(unit, it->second, remove);
  r.units.erase(it);
  Note_Erased();
  if (unit == STDERR_UNIT || unit == STDIN_UNIT || unit == STDOUT_UNIT)
    r.units.emplace(unit, Standard(unit));
  return rc;
}

// At the end of the program every unit is flushed, and a replacement still open is
// abandoned: its temporary goes, the file it was to replace stays as it was.
void Flush_All_At_Exit() {
  Flush_All();
  for (auto& [u, c] : Reg().units) {
    if (c.temp.empty() || c.fd < 0) continue;
    ::close(c.fd);
    c.fd = -1;
    ::unlink(c.temp.c_str());
  }
}

int Check_Unit(int unit) {
  if (unit < 0) return Fail(IOSTAT_ERROR, "Invalid unit number " + std::to_string(unit));
  return 0;
}

template <class T>
int Write_LE(int unit, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  if constexpr (std::endian::native == std::endian::big)
    for (std::size_t k = 0; k < sizeof(T) / 2; ++k) std::swap(b[k], b[sizeof(T) - 1 - k]);
  return Write_Bytes(unit, b, sizeof(T));
}

template <class T>
int Read_LE(int unit, T& v) {
  unsigned char b[sizeof(T)];
  int rc = Read_Bytes(unit, b, sizeof(T));
  if (rc != 0) return rc;
  if constexpr (std::endian::native == std::endian::big)
    for (std::size_t k = 0; k < sizeof(T) / 2; ++k) std::swap(b[k], b[sizeof(T) - 1 - k]);
  std::memcpy(&v, b, sizeof(T));
  return 0;
}

// Records of a unit for the reader of fortio.
class Unit_Source : public fortio::Record_Source {
 public:
  explicit Unit_Source(int unit) : unit_(unit) {}
  bool Next(std::string& record) override {
    int rc = Read_Record(unit_, record);
    if (rc > 0) {
      error_ = rc;
      message_ = Last_Message();
    }
    return rc == 0;
  }
  int error() const { return error_; }
  const std::string& message() const { return message_; }
  // What a user types at a prompt is read as the Fortran run time reads it ("5, 6.5"); the
  // numbers of a file by the rule of the suite's files.
  bool Fortran_List() const override { return unit_ == STDIN_UNIT; }

 private:
  int unit_;
  int error_ = 0;
  std::string message_;
};

// A formatted read of the unit through read(src): the unit's checks, and its error as the
// read's status.
template <class Read>
fortio::Status Read_Through(int unit, Read read) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return fortio::Status{rc, Last_Message()};
  if (!c->formatted) {
    rc = Fail(IOSTAT_ERROR, "Formatted read from " + Unit_Text(unit) +
                                ", which is connected for unformatted access");
    return fortio::Status{rc, Last_Message()};
  }
  Unit_Source src(unit);
  fortio::Status st = read(src);
  if (src.error() > 0) st = fortio::Status{src.error(), src.message()};
  if (st.iostat > 0) R().message = st.message;
  return st;
}

int Write_Lines(int unit, const std::vector<std::string>& recs, bool no_advance) {
  for (std::size_t k = 0; k < recs.size(); ++k) {
    bool last = k + 1 == recs.size();
    int rc = (last && no_advance) ? Write_Partial(unit, recs[k]) : Write_Record(unit, recs[k]);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

// ------------------------------------------------------------------ open and close

int Open(int unit, std::string_view file_in, const Open_Options& opt) {
  if (int rc = Check_Unit(unit)) return rc;
  const std::string status = Lower_Trim(opt.status);
  const std::string action = Lower_Trim(opt.action);
  const std::string access = Lower_Trim(opt.access);
  const std::string form = Lower_Trim(opt.form);
  const std::string position = Lower_Trim(opt.position);
  const std::string file = ftext::Trimmed_Both_Tabs(file_in);
  const std::string where = " in OPEN of " + Unit_Text(unit);

  if (status != "old" && status != "new" && status != "replace" && status != "unknown" &&
      status != "scratch")
    return Fail(IOSTAT_ERROR, "Bad STATUS value '" + std::string(opt.status) + "'" + where);
  if (action != "read" && action != "write" && action != "readwrite")
    return Fail(IOSTAT_ERROR, "Bad ACTION value '" + std::string(opt.action) + "'" + where);
  if (access != "sequential" && access != "stream")
    return Fail(IOSTAT_ERROR, "Bad ACCESS value '" + std::string(opt.access) + "'" + where);
  if (form != "formatted" && form != "unformatted")
    return Fail(IOSTAT_ERROR, "Bad FORM value '" + std::string(opt.form) + "'" + where);
  if (position != "asis" && position != "rewind" && position != "append")
    return Fail(IOSTAT_ERROR, "Bad POSITION value '" + std::string(opt.position) + "'" + where);
  if (access == "sequential" && form == "unformatted")
    return Fail(IOSTAT_ERROR, "Unformatted sequential access is not supported (use stream)" +
                                  where);
  if (status == "scratch" && !file.empty())
    return Fail(IOSTAT_ERROR, "A scratch file has no name" + where);
  if (status != "scratch" && file.empty()) return Fail(IOSTAT_ERROR, "No file name given" + where);

  Registry& r = Reg();
  std::string canon;
  // What the open does with the file: reads it (a file of the input record), or writes it.
  const bool reads = action == "read" || (status == "old" && action == "readwrite" && position != "append");
  const bool writes = !reads;
  if (status != "scratch") {
    canon = Canonical_Name(file);
    struct stat st {};
    const bool exists = ::stat(canon.c_str(), &st) == 0;
    for (auto& [u, c] : r.units) {
      if (u != unit && Same_File(c, canon, exists ? &st : nullptr))
        return Fail(IOSTAT_ERROR, "File '" + file + "' is already connected to " + Unit_Text(u));
    }
    if (r.recording_inputs && writes && !opt.overwrites_input && exists && Recorded(r, canon, &st))
      return Fail(Input_File_Status, "File '" + file + "' is a file this run read: it is not written over");
  }
  // The unit's old file (or this very file, reopened with new options) is closed first.
  if (Connection* old = Find(unit); old && !old->std_stream) {
    if (int rc = Disconnect(unit, false)) return rc;
  }

  Connection c;
  c.name = status == "scratch" ? std::string() : file;
  c.canonical = canon;
  c.scratch = status == "scratch";
  c.access = access == "stream" ? Access::Stream : Access::Sequential;
  c.formatted = form == "formatted";
  c.action_text = action;
  c.access_text = access;
  c.form_text = form;

  int fd = -1;
  const std::string shown = c.scratch ? std::string("(scratch)") : file;
  if (c.scratch) {
    const char* dir = std::getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/rvs_scratch_XXXXXX";
    fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
      int e = errno;
      return Fail(Errno_Code(e), "Cannot open scratch file" + where + ": " + std::strerror(e));
    }
    ::unlink(tmpl.c_str());   // gone when closed, whatever happens to the program
    c.can_read = c.can_write = true;
  } else {
    int base = O_CLOEXEC;
    if (status == "new") base |= O_CREAT | O_EXCL;
    else if (status == "replace") base |= O_CREAT | O_TRUNC;
    else if (status == "unknown" && action != "read") base |= O_CREAT;
    std::vector<int> modes;
    if (action == "read") modes = {O_RDONLY};
    else if (action == "write") modes = {O_WRONLY};
    else modes = {O_RDWR, O_RDONLY, O_WRONLY};   // as much access as the file allows
    int e = 0, first_e = 0;
    for (int m : modes) {
      int flags = base | m;
      if (m == O_RDONLY) flags &= ~(O_CREAT | O_TRUNC | O_EXCL);
      if (m == O_RDONLY && (status == "new" || status == "replace")) continue;
      fd = ::open(file.c_str(), flags, 0666);
      if (fd >= 0) {
        c.can_read = m != O_WRONLY;
        c.can_write = m != O_RDONLY;
        break;
      }
      e = errno;
      if (!first_e) first_e = e;
      if (e != EACCES && e != EROFS) break;
    }
    if (fd < 0 && first_e == EACCES) e = EACCES;
    if (fd < 0) return Fail(Errno_Code(e), "Cannot open file '" + shown + "': " + std::strerror(e));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Fail(EISDIR, "Cannot open file '" + shown + "': " + std::strerror(EISDIR));
    }
    if (c.action_text == "readwrite" && !(c.can_read && c.can_write))
      c.action_text = c.can_read ? "read" : "write";
    if (position == "append") c.pos = st.st_size;
  }
  c.fd = fd;
  c.rbuf_off = c.pos;
  if (r.recording_inputs && reads && !c.scratch) Record_Input(r, canon, fd);
  r.units.erase(unit);
  Note_Erased();
  r.units.emplace(unit, std::move(c));
  return 0;
}

void Begin_Input_Record() {
  Registry& r = Reg();
  r.inputs.clear();
  r.recording_inputs = true;
}

void End_Input_Record() {
  Registry& r = Reg();
  r.inputs.clear();
  r.recording_inputs = false;
}

bool Is_Recorded_Input(std::string_view file) {
  Registry& r = Reg();
  if (!r.recording_inputs) return false;
  const std::string canon = Canonical_Name(ftext::Trimmed_Both_Tabs(file));
  struct stat st {};
  const bool exists = ::stat(canon.c_str(), &st) == 0;
  return Recorded(r, canon, exists ? &st : nullptr);
}

int Open_Replacement(int unit, std::string_view target_in, const Open_Options& opt) {
  if (int rc = Check_Unit(unit)) return rc;
  const std::string target = ftext::Trimmed_Both_Tabs(target_in);
  const std::string where = " in OPEN of " + Unit_Text(unit);
  if (target.empty()) return Fail(IOSTAT_ERROR, "No file name given" + where);
  const std::string access = Lower_Trim(opt.access);
  const std::string form = Lower_Trim(opt.form);
  if (access != "sequential" && access != "stream")
    return Fail(IOSTAT_ERROR, "Bad ACCESS value '" + std::string(opt.access) + "'" + where);
  if (form != "formatted" && form != "unformatted")
    return Fail(IOSTAT_ERROR, "Bad FORM value '" + std::string(opt.form) + "'" + where);
  if (access == "sequential" && form == "unformatted")
    return Fail(IOSTAT_ERROR, "Unformatted sequential access is not supported (use stream)" + where);

  Registry& r = Reg();
  const std::string canon = Canonical_Name(target);
  struct stat st {};
  const bool exists = ::stat(canon.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR, "Cannot open file '" + target + "': " + std::strerror(EISDIR));
  for (auto& [u, c] : r.units)
    if (u != unit && Same_File(c, canon, exists ? &st : nullptr))
      return Fail(IOSTAT_ERROR, "File '" + target + "' is already connected to " + Unit_Text(u));
  if (r.recording_inputs && !opt.overwrites_input && exists && Recorded(r, canon, &st))
    return Fail(Input_File_Status, "File '" + target + "' is a file this run read: it is not written over");
  if (Connection* old = Find(unit); old && !old->std_stream) {
    if (int rc = Disconnect(unit, false)) return rc;
  }
  // The temporary stands beside the target, so that putting it in place is one rename; it
  // takes the target's permissions, or those of a new file.
  std::error_code ec;
  const fs::path abs = fs::absolute(fs::path(target), ec);
  if (ec) return Fail(Errno_Code(ec.value()), "Cannot open file '" + target + "': " + ec.message());
  std::string temp;
  const int fd = Open_Temporary_Beside(abs.string(), temp);
  if (fd < 0) {
    const int e = errno;
    return Fail(Errno_Code(e), "Cannot open file '" + target + "': " + std::strerror(e));
  }
  if (::fchmod(fd, Replacement_Permissions(exists ? &st : nullptr)) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(Errno_Code(e), "Cannot open file '" + target + "': " + std::strerror(e));
  }
  Connection c;
  c.name = target;
  c.canonical = canon;
  c.temp = std::move(temp);
  c.target = abs.string();
  c.access = access == "stream" ? Access::Stream : Access::Sequential;
  c.formatted = form == "formatted";
  c.can_read = Lower_Trim(opt.action) == "readwrite";
  c.can_write = true;
  c.action_text = c.can_read ? "readwrite" : "write";
  c.access_text = access;
  c.form_text = form;
  c.fd = fd;
  r.units.erase(unit);
  Note_Erased();
  r.units.emplace(unit, std::move(c));
  return 0;
}

int Close(int unit, std::string_view status) {
  if (int rc = Check_Unit(unit)) return rc;
  const std::string s = Lower_Trim(status);
  if (s != "keep" && s != "delete" && !s.empty())
    return Fail(IOSTAT_ERROR, "Bad STATUS value '" + std::string(status) + "' in CLOSE of " +
                                  Unit_Text(unit));
  return Disconnect(unit, s == "delete");
}

// ------------------------------------------------------------------ inquire

Unit_Info Inquire_Unit(int unit) {
  Unit_Info info;
  Connection* c = Find(unit);
  if (!c) return info;
  info.opened = true;
  info.name = c->name;
  info.access = c->access_text;
  info.form = c->form_text;
  info.action = c->action_text;
  return info;
}

bool Inquire_Name(std::string_view file, int& unit) {
  unit = -1;
  const std::string f = ftext::Trimmed_Both_Tabs(file);
  if (f.empty()) return false;
  const std::string canon = Canonical_Name(f);
  struct stat st {};
  const bool exists = ::stat(canon.c_str(), &st) == 0;
  for (auto& [u, c] : Reg().units) {
    if (Same_File(c, canon, exists ? &st : nullptr)) {
      unit = u;
      return true;
    }
  }
  return false;
}

bool File_Exists(std::string_view file) {
  const std::string f = ftext::Trimmed_Both_Tabs(file);
  if (f.empty()) return false;
  struct stat st {};
  return ::stat(f.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int Free_Unit(int first, int last) {
  if (first < 0) first = 0;
  auto& u = Reg().units;
  for (int k = first; k <= last; ++k)
    if (!u.count(k)) return k;
  return -1;
}

// ------------------------------------------------------------------ formatted sequential

namespace {
// text written to a formatted unit, ending the record when advance is set.
int Write_Text(int unit, std::string_view text, bool advance) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream) {
    if (!c->can_write) return Fail(IOSTAT_ERROR, "Cannot write to " + Unit_Text(unit));
    return Std_Write(unit, text, advance);
  }
  if (!c->formatted)
    return Fail(IOSTAT_ERROR, "Formatted write to " + Unit_Text(unit) +
                                  ", which is connected for unformatted access");
  if ((rc = Prepare_Write(unit, *c))) return rc;
  if ((rc = Put(unit, *c, text.data(), text.size()))) return rc;
  return advance ? Put(unit, *c, "\n", 1) : 0;
}
}  // namespace

int Write_Record(int unit, std::string_view record) { return Write_Text(unit, record, true); }

int Write_Records(int unit, std::span<const std::string> records) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream || !c->formatted) {
    for (const auto& r : records)
      if ((rc = Write_Text(unit, r, true))) return rc;
    return 0;
  }
  // One look-up and one preparation for all of them.
  if ((rc = Prepare_Write(unit, *c))) return rc;
  for (const auto& r : records) {
    if ((rc = Put(unit, *c, r.data(), r.size()))) return rc;
    if ((rc = Put(unit, *c, "\n", 1))) return rc;
  }
  return 0;
}

int Write_Joined_Records(int unit, std::string_view records) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream || !c->formatted) {
    // Record by record, as Write_Records sends them; a text not ended by '\n' ends a record.
    while (!records.empty()) {
      const std::size_t lf = records.find('\n');
      const std::size_t len = lf == std::string_view::npos ? records.size() : lf;
      if ((rc = Write_Text(unit, records.substr(0, len), true))) return rc;
      records.remove_prefix(std::min(records.size(), len + 1));
    }
    return 0;
  }
  if ((rc = Prepare_Write(unit, *c))) return rc;
  if ((rc = Put(unit, *c, records.data(), records.size()))) return rc;
  return !records.empty() && records.back() != '\n' ? Put(unit, *c, "\n", 1) : 0;
}

int Write_Partial(int unit, std::string_view text) { return Write_Text(unit, text, false); }

namespace {

// Until a program sets its own, the note goes to standard error.
void Report_On_Standard_Error(const std::string& file, long long line, long long nuls) {
  Write_Record(STDERR_UNIT, " => WARNING: " + ftext::Nul_Tail_Note(file, line, nuls));
}
Nul_Tail_Reporter& Reporter() {
  static Nul_Tail_Reporter r = Report_On_Standard_Error;
  return r;
}
thread_local int Untold_Depth = 0;
void Tell_Nul_Tail(const std::string& file, long long line, long long nuls) {
  if (Untold_Depth == 0 && Reporter()) Reporter()(file, line, nuls);
}

// Whether the file holds from offset `from` to its end nothing but NULs, blanks and line
// ends, with at least one NUL; nuls receives their count.
bool Rest_Is_Nul_Tail(const Connection& c, std::int64_t from, std::int64_t& nuls) {
  nuls = 0;
  char buf[65536];
  for (std::int64_t at = from;;) {
    const ssize_t n = ::pread(c.fd, buf, sizeof buf, static_cast<off_t>(at));
    if (n < 0) return false;
    if (n == 0) return nuls > 0;
    for (ssize_t k = 0; k < n; ++k) {
      const char ch = buf[k];
      if (ch == '\0') ++nuls;
      else if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return false;
    }
    at += n;
  }
}

int Read_Stored_Record(int unit, std::string& record);

}  // namespace

void Set_Nul_Tail_Reporter(Nul_Tail_Reporter reporter) {
  Reporter() = reporter ? std::move(reporter) : Nul_Tail_Reporter(Report_On_Standard_Error);
}

void Report_Nul_Tail(const std::string& file, long long line, long long nuls) { Tell_Nul_Tail(file, line, nuls); }

Untold_Nul_Tails::Untold_Nul_Tails() { ++Untold_Depth; }
Untold_Nul_Tails::~Untold_Nul_Tails() { --Untold_Depth; }

int Read_Record(int unit, std::string& record) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream || !c->formatted) return Read_Stored_Record(unit, record);
  const std::int64_t start = c->pos;
  rc = Read_Stored_Record(unit, record);
  if (rc != 0) return rc;
  // The byte-order mark that some editors write before the first line is no character of it.
  std::int64_t bom = 0;
  if (start == 0 && ftext::Without_Byte_Order_Mark(record).size() != record.size()) {
    bom = static_cast<std::int64_t>(ftext::Byte_Order_Mark.size());
    record.erase(0, ftext::Byte_Order_Mark.size());
  }
  const std::size_t nul = record.find('\0');
  if (nul == std::string::npos) return 0;
  std::int64_t nuls = 0;
  if (!Rest_Is_Nul_Tail(*c, start + bom + static_cast<std::int64_t>(nul), nuls)) return 0;
  // A block of NULs ends the file: the reading ends at its first NUL, the text of the line
  // before it the last record.
  struct stat info {};
  ::fstat(c->fd, &info);
  const long long line = Line_Reached(unit);   // the lines before this one, and this one
  c->pos = static_cast<std::int64_t>(info.st_size);
  c->rbuf.clear();
  c->rbuf_off = c->pos;
  c->at_eof = true;
  Tell_Nul_Tail(c->name, line, nuls);
  record.resize(nul);
  if (nul == 0) {
    record.clear();
    return -1;
  }
  return 0;
}

namespace {

int Read_Stored_Record(int unit, std::string& record) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream) {
    if (!c->can_read) return Fail(IOSTAT_ERROR, "Cannot read from " + Unit_Text(unit));
    return Std_Read(*c, record);
  }
  if (!c->formatted)
    return Fail(IOSTAT_ERROR, "Formatted read from " + Unit_Text(unit) +
                                  ", which is connected for unformatted access");
  if ((rc = Prepare_Read(unit, *c))) return rc;
  c->need_truncate = true;
  Align_Read_Buffer(*c);
  // A record ends at LF, CR LF or a lone CR (a run of CRs before an LF is one line end).
  auto too_long = [&] {
    return Fail(IOSTAT_ERROR, "Error reading file '" + c->name + "' on " + Unit_Text(unit) + ": a line is longer than " +
                                  std::to_string(Max_Record_Length) + " characters");
  };
  auto read_error = [&](long n) {
    const int e = static_cast<int>(-n);
    return Fail(Errno_Code(e), "Error reading file '" + c->name + "' on " + Unit_Text(unit) + ": " + std::strerror(e));
  };
  std::size_t scanned = static_cast<std::size_t>(c->pos - c->rbuf_off);
  bool at_end = false;
  for (;;) {
    const std::size_t idx = static_cast<std::size_t>(c->pos - c->rbuf_off);
    const char* base = c->rbuf.data();
    const std::size_t size = c->rbuf.size();
    // The first line end at or after what is scanned: an LF, or a CR before it.
    std::size_t e = size;
    if (scanned < size) {
      const void* lf = std::memchr(base + scanned, '\n', size - scanned);
      const std::size_t stop = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : size;
      const void* cr = std::memchr(base + scanned, '\r', stop - scanned);
      e = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - base) : stop;
    } else {
      e = scanned;
    }
    if (std::min(e, size) - idx > Max_Record_Length) return too_long();
    if (e < size) {
      std::size_t next = e + 1;
      if (base[e] == '\r') {
        std::size_t q = e;
        while (q < size && base[q] == '\r') ++q;
        if (q == size && !at_end) {
          // The run of CRs reaches the end of what is read: see what follows it (a run of
          // CRs without end is a line without end).
          if (size - idx > Max_Record_Length) return too_long();
          scanned = e - idx;
          Compact(*c);
          const long n = Fill(*c);
          if (n < 0) return read_error(n);
          at_end = n == 0;
          continue;
        }
        if (q < size && base[q] == '\n') next = q + 1;
      }
      record.assign(base + idx, e - idx);
      c->pos += static_cast<std::int64_t>(next - idx);
      return 0;
    }
    Compact(*c);
    scanned = c->rbuf.size();
    long n = at_end ? 0 : Fill(*c);
    if (n < 0) return read_error(n);
    if (n == 0) {
      if (c->rbuf.empty()) {
        c->at_eof = true;
        record.clear();
        return -1;
      }
      // A last line without a line end is still a record.
      record.assign(c->rbuf.data(), c->rbuf.size());
      c->pos += static_cast<std::int64_t>(c->rbuf.size());
      c->rbuf.clear();
      c->rbuf_off = c->pos;
      return 0;
    }
  }
}

}  // namespace

int Read_Records_To_End(int unit, std::vector<std::string>& records) {
  std::string record;
  int rc = 0;
  while ((rc = Read_Record(unit, record)) == 0) records.push_back(record);
  return rc < 0 ? 0 : rc;
}

int Rewind(int unit) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream) return 0;
  rc = Flush_Buffer(unit, *c);
  c->pos = 0;
  c->need_truncate = true;
  c->at_eof = false;
  return rc;
}

int Backspace(int unit) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream) {
    if (c->can_read && c->have_last) c->replay = true;
    return 0;
  }
  if (c->access != Access::Sequential)
    return Fail(IOSTAT_ERROR, "Cannot BACKSPACE " + Unit_Text(unit) +
                                  ", which is connected for stream access");
  if ((rc = Flush_Buffer(unit, *c))) return rc;
  c->need_truncate = true;
  if (c->at_eof) {   // back over the end of file: the next write appends after the last record
    c->at_eof = false;
    return 0;
  }
  if (c->pos <= 0) return 0;
  // A write-only file cannot be read back through its own descriptor: scan a second one.
  int fd = c->fd;
  if (!c->can_read) {
    fd = ::open((c->temp.empty() ? c->canonical : c->temp).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      int e = errno;
      return Fail(Errno_Code(e), "Cannot BACKSPACE " + Unit_Text(unit) + ": " + std::strerror(e));
    }
  }
  // Back over the line end of the record before the position (LF, CR LF, a run of CRs
  // and an LF, or one CR), then back to the line end before that record.
  std::int64_t q = c->pos;
  auto byte_before = [&](std::int64_t at) {
    char ch = 0;
    return at > 0 && ::pread(fd, &ch, 1, static_cast<off_t>(at - 1)) == 1 ? ch : '\0';
  };
  if (byte_before(q) == '\n') {
    --q;
    while (byte_before(q) == '\r') --q;
  } else if (byte_before(q) == '\r') {
    --q;
  }
  char buf[4096];
  std::int64_t found = 0;
  while (q > 0) {
    std::int64_t start = q >= static_cast<std::int64_t>(sizeof buf) ? q - static_cast<std::int64_t>(sizeof buf) : 0;
    ssize_t n = ::pread(fd, buf, static_cast<std::size_t>(q - start), static_cast<off_t>(start));
    if (n <= 0) break;
    std::int64_t k = n;
    while (k > 0 && buf[k - 1] != '\n' && buf[k - 1] != '\r') --k;
    if (k > 0) {
      found = start + k;
      break;
    }
    q = start;
  }
  if (fd != c->fd) ::close(fd);
  c->pos = found;
  return 0;
}

int End_File(int unit) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream) return 0;
  if (!c->can_write)
    return Fail(IOSTAT_ERROR, "Cannot ENDFILE " + Unit_Text(unit) + ": file '" + c->name +
                                  "' is opened for reading only");
  if ((rc = Flush_Buffer(unit, *c))) return rc;
  if (::ftruncate(c->fd, static_cast<off_t>(c->pos)) != 0) {
    int e = errno;
    return Fail(Errno_Code(e), "Cannot truncate file '" + c->name + "': " + std::strerror(e));
  }
  c->rbuf.clear();
  c->rbuf_off = c->pos;
  c->need_truncate = false;
  return 0;
}

std::int64_t Record_Mark(int unit) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c || c->std_stream || c->access != Access::Sequential || !c->can_write) return -1;
  return c->pos;
}

int Cut_Back_To(int unit, std::int64_t mark) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream || c->access != Access::Sequential || !c->can_write)
    return Fail(IOSTAT_ERROR, "Cannot cut back " + Unit_Text(unit) + ": it is no sequential file open for writing");
  if (mark < 0 || mark > c->pos)
    return Fail(IOSTAT_ERROR, "Bad mark " + std::to_string(mark) + " for " + Unit_Text(unit));
  if ((rc = Flush_Buffer(unit, *c))) return rc;
  c->pos = mark;
  c->at_eof = false;
  return End_File(unit);
}

int Cut_Out(int unit, std::int64_t from, std::int64_t to) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream || c->access != Access::Sequential || !c->can_write)
    return Fail(IOSTAT_ERROR, "Cannot cut records out of " + Unit_Text(unit) + ": it is no sequential file open for writing");
  if (from < 0 || from > to || to > c->pos)
    return Fail(IOSTAT_ERROR, "Bad marks " + std::to_string(from) + " and " + std::to_string(to) + " for " + Unit_Text(unit));
  if ((rc = Flush_Buffer(unit, *c))) return rc;
  if (from == to) return 0;
  // What follows the block, read back (through a second descriptor where the unit cannot).
  std::string tail(static_cast<std::size_t>(c->pos - to), '\0');
  int fd = c->fd;
  if (!c->can_read) {
    fd = ::open((c->temp.empty() ? c->canonical : c->temp).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      int e = errno;
      return Fail(Errno_Code(e), "Cannot cut records out of " + Unit_Text(unit) + ": " + std::strerror(e));
    }
  }
  std::size_t done = 0;
  int e = 0;
  while (done < tail.size()) {
    const ssize_t n = ::pread(fd, tail.data() + done, tail.size() - done, static_cast<off_t>(to + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      e = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (fd != c->fd) ::close(fd);
  if (e != 0) return Fail(Errno_Code(e), "Cannot cut records out of " + Unit_Text(unit) + ": " + std::strerror(e));
  c->pos = from;
  c->at_eof = false;
  if ((rc = End_File(unit))) return rc;
  c->wbuf = std::move(tail);
  c->wbuf_off = from;
  c->pos = from + static_cast<std::int64_t>(c->wbuf.size());
  c->rbuf_off = c->pos;
  return Flush_Buffer(unit, *c);
}

int Flush(int unit) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream) {
    if (unit == STDOUT_UNIT) std::fflush(stdout);
    if (unit == STDERR_UNIT) std::fflush(stderr);
    return 0;
  }
  if (int r = Flush_Buffer(unit, *c)) return r;
  if (c->write_failed) return Fail(IOSTAT_ERROR, "Error writing to file '" + c->name + "': an earlier write failed");
  return 0;
}

void Flush_All() {
  for (auto& [u, c] : Reg().units) {
    if (c.std_stream) continue;
    Flush_Buffer(u, c);
  }
  std::fflush(stdout);
  std::fflush(stderr);
}

// ------------------------------------------------------------------ formatted items

int Write_Items(int unit, std::string_view fmt, std::span<const fortio::Item> items) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (!c->std_stream && c->formatted) {
    // A file takes the records as one text, each ended by its line end (the last one held
    // open by '$' without it): the bytes the records one by one give.
    thread_local std::string text;
    text.clear();
    const fortio::Status st = fortio::Append_Formatted(text, fmt, items);
    if (st.iostat > 0) return Fail(st.iostat, st.message);
    if ((rc = Prepare_Write(unit, *c))) return rc;
    return Put(unit, *c, text.data(), text.size());
  }
  fortio::Status st;
  bool no_advance = false;
  std::vector<std::string> recs = fortio::Write_Records(fmt, items, &st, &no_advance);
  if (st.iostat > 0) return Fail(st.iostat, st.message);
  return Write_Lines(unit, recs, no_advance);
}

int Write_List_Items(int unit, std::span<const fortio::Item> items) {
  int rc = 0;
  if (!Connected(unit, rc)) return rc;
  return Write_Lines(unit, fortio::Write_List_Records(items), false);
}

fortio::Status Read_Items(int unit, std::string_view fmt, std::span<fortio::Target> vars) {
  return Read_Through(unit, [&](Unit_Source& src) { return fortio::Read_Records(src, fmt, vars); });
}

fortio::Status Read_List_Items(int unit, std::span<fortio::Target> vars) {
  return Read_Through(unit, [&](Unit_Source& src) { return fortio::Read_List_Records(src, vars); });
}

fortio::Status Read_List_Items(int unit, std::span<fortio::Target> vars, fortio::List_Rest& rest) {
  return Read_Through(unit, [&](Unit_Source& src) { return fortio::Read_List_Records(src, vars, rest); });
}

fortio::Status Read_List_Each_Items(int unit, std::span<fortio::Target> vars, fortio::List_Rest& rest) {
  return Read_Through(unit, [&](Unit_Source& src) { return fortio::Read_List_Each_Records(src, vars, &rest); });
}

// ------------------------------------------------------------------ unformatted stream

int Write_Bytes(int unit, const void* data, std::size_t n) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream || c->access != Access::Stream)
    return Fail(IOSTAT_ERROR, "Unformatted stream write to " + Unit_Text(unit) +
                                  ", which is not connected for stream access");
  if ((rc = Prepare_Write(unit, *c))) return rc;
  return Put(unit, *c, data, n);
}

int Read_Bytes(int unit, void* data, std::size_t n) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream || c->access != Access::Stream)
    return Fail(IOSTAT_ERROR, "Unformatted stream read from " + Unit_Text(unit) +
                                  ", which is not connected for stream access");
  if ((rc = Prepare_Read(unit, *c))) return rc;
  Align_Read_Buffer(*c);
  if (c->rbuf.size() - static_cast<std::size_t>(c->pos - c->rbuf_off) < n) Compact(*c);
  while (c->rbuf.size() < n) {
    long got = Fill(*c);
    if (got < 0) {
      int e = static_cast<int>(-got);
      return Fail(Errno_Code(e), "Error reading file '" + c->name + "' on " + Unit_Text(unit) +
                                     ": " + std::strerror(e));
    }
    if (got == 0) {   // fewer bytes remain than asked for: end of file, position unchanged
      c->at_eof = true;
      return -1;
    }
  }
  if (n) std::memcpy(data, c->rbuf.data() + (c->pos - c->rbuf_off), n);
  c->pos += static_cast<std::int64_t>(n);
  return 0;
}

int Write_I32(int unit, std::int32_t v) { return Write_LE(unit, v); }
int Write_F32(int unit, float v) { return Write_LE(unit, v); }
int Write_F64(int unit, double v) { return Write_LE(unit, v); }
int Read_I32(int unit, std::int32_t& v) { return Read_LE(unit, v); }
int Read_F32(int unit, float& v) { return Read_LE(unit, v); }
int Read_F64(int unit, double& v) { return Read_LE(unit, v); }

std::int64_t Byte_Offset(int unit) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c || c->std_stream) return -1;
  return c->pos;
}

std::int64_t Stream_Position(int unit) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c || c->std_stream || c->access != Access::Stream) return 0;
  return static_cast<std::int64_t>(c->pos) + 1;
}

int Seek(int unit, std::int64_t pos) {
  int rc = 0;
  Connection* c = Connected(unit, rc);
  if (!c) return rc;
  if (c->std_stream || c->access != Access::Stream)
    return Fail(IOSTAT_ERROR, "Cannot position " + Unit_Text(unit) +
                                  " by byte: it is not connected for stream access");
  if (pos < 1)
    return Fail(IOSTAT_ERROR, "Bad position " + std::to_string(pos) + " for " + Unit_Text(unit) +
                                  " (positions start at 1)");
  if ((rc = Flush_Buffer(unit, *c))) return rc;
  c->pos = pos - 1;
  c->at_eof = false;
  return 0;
}

// ------------------------------------------------------------------ standard streams

void Set_Output_Sink(int unit, Sink sink) {
  Registry& r = Reg();
  if (unit == STDERR_UNIT) {
    std::fflush(stderr);
    r.sink_err = std::move(sink);
  } else if (unit == STDOUT_UNIT) {
    std::fflush(stdout);
    r.sink_out = std::move(sink);
  }
}

void Set_Input_Source(std::function<bool(std::string& record)> source) {
  Registry& r = Reg();
  r.source = std::move(source);
  if (Connection* c = Find(STDIN_UNIT); c && c->std_stream) c->replay = false, c->have_last = false;
}

const std::string& Last_Message() { return R().message; }

std::optional<Write_Failure> First_Write_Failure() { return R().first_write_failure; }
void Clear_Write_Failures() { R().first_write_failure.reset(); }
std::string Write_Failure_Reason() {
  const auto& f = R().first_write_failure;
  return f ? " (" + f->message + ")" : std::string();
}

void Close_All_Files() {
  Registry& r = Reg();
  std::vector<int> open;
  for (auto& [u, c] : r.units)
    if (!c.std_stream) open.push_back(u);
  for (int u : open) {
    auto it = r.units.find(u);
    if (it == r.units.end()) continue;
    Disconnect(u, !it->second.temp.empty());
  }
}

void Reset_All() {
  Registry& r = Reg();
  std::vector<int> open;
  for (auto& [u, c] : r.units) open.push_back(u);
  for (int u : open) Disconnect(u, false);
  r.units.clear();
  Note_Erased();
  Install_Standard(r);
  std::fflush(stdout);
  std::fflush(stderr);
  r.sink_out = nullptr;
  r.sink_err = nullptr;
  r.source = nullptr;
  r.stdin_eof = false;
  std::clearerr(stdin);
  r.message.clear();
  r.first_write_failure.reset();
}

}  // namespace units
