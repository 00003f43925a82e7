// Operating-system services on POSIX: environment, files and directories, the clock and
// child processes started from argument vectors.
#include "platform/os/os.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/text/line_text.h"
#include "platform/units/temporary_files.h"
#include "platform/units/units.h"
#include "platform/os/file_lock.h"

namespace osys {
namespace {

namespace fs = std::filesystem;

// Never destroyed: the handlers that run at the exit of a program (the kit writes its
// transcript then) still write files, and fail, after the statics are gone.
std::string& Error_Text() {
  static std::string* e = new std::string;
  return *e;
}

// Sets the text Last_Error returns and gives false, so a failing function can end with "return
// Fail(...)". The text is shared by the whole process and a success need not clear it, so it means
// something only after a failure.
bool Fail(std::string msg) {
  Error_Text() = std::move(msg);
  return false;
}

std::string Errno_Text(int e) { return std::strerror(e); }

std::function<Date_Time()>& Clock() {
  static std::function<Date_Time()> c;
  return c;
}

using Run_Hook = std::function<Run_Result(const std::vector<std::string>&, const Run_Options&)>;
Run_Hook& Hook() {
  static Run_Hook h;
  return h;
}

// * matches any run of characters, ? any one character; everything else matches itself.
bool Wild_Match(std::string_view pat, std::string_view name) {
  // star is the place of the last * met, and mark the place in name from which the text after it
  // was last tried.
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || pat[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // A mismatch after a * lets it take one more character and tries again. With "a*bc" on
      // "abbc" the b at 1 fits, the b at 2 is not c, so the search goes back to p = 2, n = 2 and
      // succeeds. Only the last * needs this.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

// write may take fewer bytes than asked, so the rest is offered again until all are gone. On false
// errno still holds the reason, and the callers read it at once.
bool Write_All(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// A new temporary file beside path (same directory, so that rename is atomic).
// The mode a file written over path gets: that of the file it replaces, else 0666 less the
// umask. False (and the error set) when path is a directory.
bool Replacement_Mode(const std::string& path, mode_t& mode) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail("Cannot write '" + path + "': it is a directory");
  mode = units::Replacement_Permissions(exists ? &st : nullptr);   // the new file keeps the old one's
  return true;
}

// Fills a temporary file beside "to" through write_body and renames it over "to".
template <class Body>
bool Replace_File(const std::string& to, mode_t mode, Body write_body) {
  std::string tmp;
  int fd = units::Open_Temporary_Beside(to, tmp);
  if (fd < 0) return Fail("Cannot create a temporary file beside '" + to + "': " + Errno_Text(errno));
  bool ok = write_body(fd);
  // Kept at once: close and unlink below may change errno.
  int e = errno;
  if (ok && ::fchmod(fd, mode) != 0) ok = false, e = errno;
  // The data goes to disk before the rename; otherwise a crash could leave the name on a file
  // whose contents never arrived.
  if (ok && ::fsync(fd) != 0) ok = false, e = errno;
  // Closed on the failure path too, but an error here counts only when nothing failed before.
  if (::close(fd) != 0 && ok) ok = false, e = errno;
  if (ok && ::rename(tmp.c_str(), to.c_str()) != 0) ok = false, e = errno;
  if (!ok) {
    ::unlink(tmp.c_str());
    // A message write_body left is more exact and stays. This is why callers clear the text first:
    // an old message would pass for the new one.
    if (Error_Text().empty()) Error_Text() = "Cannot write '" + to + "': " + Errno_Text(e);
    return false;
  }
  return true;
}

}  // namespace

const std::string& Last_Error() { return Error_Text(); }

int Lock_File(std::string_view path) {
  const std::string p(path);
  // Close-on-exec keeps the lock out of programs started by Run; an inherited descriptor would
  // hold it after this process let go. The file's contents are not touched.
  const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    Fail("Cannot make the lock file '" + p + "': " + Errno_Text(errno));
    return Lock_Failed;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int e = errno;
    ::close(fd);
    // Another holder is an expected answer, so the error text stays as it was.
    if (e == EWOULDBLOCK) return Lock_Busy;
    Fail("Cannot lock '" + p + "': " + Errno_Text(e));
    return Lock_Failed;
  }
  return fd;
}

// Lock_Busy and Lock_Failed are negative, so handing either back does nothing. The file itself
// stays.
void Unlock_File(int handle) {
  if (handle >= 0) ::close(handle);   // closing the descriptor releases its lock
}

const char* OS_Tag() {
#if defined(__linux__)
  return "LINU";
#elif defined(_WIN32)
  return "WIND";
#elif defined(__APPLE__)
  return "MACO";
#else
  return "UNIX";
#endif
}

char Separator() { return '/'; }

// ------------------------------------------------------------------ environment

std::optional<std::string> Get_Env(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

bool Set_Env(std::string_view name, std::string_view value) {
  if (name.empty() || name.find('=') != std::string_view::npos)
    return Fail("Bad environment variable name '" + std::string(name) + "'");
  if (::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) != 0)
    return Fail("Cannot set " + std::string(name) + ": " + Errno_Text(errno));
  return true;
}

// ------------------------------------------------------------------ directories and files

bool Directory_Exists(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(fs::path(path), ec);
}

bool Make_Directory(std::string_view path) {
  if (path.empty()) return Fail("No directory name given");
  std::error_code ec;
  // Makes missing parents too. The result is not looked at, as it is false for a directory that
  // already exists; the test that follows decides, and with ec empty a failure means something
  // else has the name.
  fs::create_directories(fs::path(path), ec);
  if (fs::is_directory(fs::path(path))) return true;
  return Fail("Cannot create directory '" + std::string(path) + "': " +
              (ec ? ec.message() : std::string("a file of that name exists")));
}

bool Change_Directory(std::string_view path) {
  if (::chdir(std::string(path).c_str()) != 0)
    return Fail("Cannot change to directory '" + std::string(path) + "': " + Errno_Text(errno));
  return true;
}

std::string Current_Directory() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

// A failed listing and one with no match both return an empty vector; only the failure sets the
// error text.
std::vector<Dir_Entry> List_Directory(std::string_view path, std::string_view pattern) {
  std::vector<Dir_Entry> out;
  std::error_code ec;
  fs::directory_iterator it(fs::path(path.empty() ? std::string_view(".") : path), ec);
  if (ec) {
    Fail("Cannot list directory '" + std::string(path) + "': " + ec.message());
    return out;
  }
  if (pattern.empty()) pattern = "*";
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!Wild_Match(pattern, name)) continue;
    Dir_Entry e;
    e.name = std::move(name);
    // An error code of its own: an entry that vanished or a link to nothing gets size 0 and does
    // not end the walk.
    std::error_code ec2;
    e.is_directory = it->is_directory(ec2);
    if (!e.is_directory) {
      auto sz = it->file_size(ec2);
      e.size = ec2 ? 0 : sz;
    }
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(),
            [](const Dir_Entry& a, const Dir_Entry& b) { return a.name < b.name; });
  return out;
}

bool Copy_File(std::string_view from_in, std::string_view to_in) {
  const std::string from(from_in), to(to_in);
  Error_Text().clear();
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("Cannot open '" + from + "': " + Errno_Text(errno));
  struct stat st {};
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return Fail("Cannot copy '" + from + "': not a file");
  }
  struct stat ts {};
  if (::stat(to.c_str(), &ts) == 0) {
    // Device and inode identify the file however it is named, so a hard link or another spelling
    // of the path is caught as well.
    if (ts.st_dev == st.st_dev && ts.st_ino == st.st_ino) {   // a file copied onto itself
      ::close(in);
      return true;
    }
    if (S_ISDIR(ts.st_mode)) {
      ::close(in);
      return Fail("Cannot copy onto '" + to + "': it is a directory");
    }
  }
  // The copy goes to a temporary file first: a failed copy leaves the old target intact.
  bool ok = Replace_File(to, st.st_mode & 07777, [&](int out) {
    char buf[64 * 1024];
    for (;;) {
      ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        Error_Text() = "Error reading '" + from + "': " + Errno_Text(errno);
        return false;
      }
      if (n == 0) return true;
      if (!Write_All(out, buf, static_cast<std::size_t>(n))) {
        Error_Text() = "Error writing '" + to + "': " + Errno_Text(errno);
        return false;
      }
    }
  });
  ::close(in);
  return ok;
}

bool Delete_File(std::string_view path_in) {
  const std::string path(path_in);
  struct stat st {};
  // lstat looks at a link itself, so a link to a directory can be deleted and its target stays.
  if (::lstat(path.c_str(), &st) != 0) return Fail("Cannot delete '" + path + "': " + Errno_Text(errno));
  if (S_ISDIR(st.st_mode)) return Fail("Cannot delete '" + path + "': it is a directory");
  if (::unlink(path.c_str()) != 0) return Fail("Cannot delete '" + path + "': " + Errno_Text(errno));
  return true;
}

bool Rename_File(std::string_view from_in, std::string_view to_in) {
  const std::string from(from_in), to(to_in);
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // EXDEV, source and target on different file systems, is the one failure that goes on to a copy.
  if (errno != EXDEV) return Fail("Cannot rename '" + from + "' to '" + to + "': " + Errno_Text(errno));
  // Across file systems: copy, then remove the original only when the copy is complete.
  if (!Copy_File(from, to)) return false;
  return Delete_File(from);
}

// stat follows links, so a link to nothing does not exist; devices and pipes count as files.
bool File_Exists(std::string_view path) {
  struct stat st {};
  return !path.empty() && ::stat(std::string(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string File_Text(std::string_view path) {
  std::string text;
  if (!File_Exists(path)) return text;   // a folder reads as nothing too
  std::ifstream in{std::string(path), std::ios::binary};
  try {
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    text.clear();
  }
  return text;
}

File_Attributes Get_Attributes(std::string_view path) {
  File_Attributes a;
  struct stat st {};
  if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0) return a;
  a.exists = true;
  a.is_directory = S_ISDIR(st.st_mode);
  a.size = a.is_directory ? 0 : static_cast<std::uintmax_t>(st.st_size);
  // Widened to 64 bits before multiplying. 12 s and 345678901 ns give 12345.
  a.modified_ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return a;
}

bool Write_File_Atomically(std::string_view path_in, std::string_view text) {
  const std::string path(path_in);
  if (path.empty()) return Fail("No file name given");
  Error_Text().clear();
  mode_t mode = 0;
  if (!Replacement_Mode(path, mode)) return false;
  return Replace_File(path, mode, [&](int fd) {
    if (Write_All(fd, text.data(), text.size())) return true;
    Error_Text() = "Error writing '" + path + "': " + Errno_Text(errno);
    return false;
  });
}

// ------------------------------------------------------------------ replacement in two halves

// The thread that flushes the temporary file, and what the flush gave.
struct File_Replacement::Flush {
  // The thread writes error and Wait_For_Flush reads it after join, which orders the two without a
  // lock.
  std::thread thread;
  int error = 0;   // errno of a failed fsync
};

namespace {

std::mutex& Pending_Mutex() {
  static std::mutex m;
  return m;
}
// Replacements whose flush has not been waited for. The pointers own nothing; each leaves the list
// in Wait_For_Flush, which the destructor also reaches, so none outlives its object.
std::vector<File_Replacement*>& Pending() {
  static std::vector<File_Replacement*> p;
  return p;
}

}  // namespace

// The first half: writes the temporary file and starts its fsync in a thread, so the caller can go
// on or begin others meanwhile. The file at path keeps its old contents until Complete renames. A
// null result means failure, with the reason in the error text.
std::unique_ptr<File_Replacement> Begin_File_Replacement(std::string_view path_in, std::string_view text) {
  const std::string path(path_in);
  if (path.empty()) {
    Fail("No file name given");
    return nullptr;
  }
  Error_Text().clear();
  mode_t mode = 0;
  if (!Replacement_Mode(path, mode)) return nullptr;
  std::unique_ptr<File_Replacement> r(new File_Replacement);
  r->path_ = path;
  r->fd_ = units::Open_Temporary_Beside(path, r->tmp_);
  if (r->fd_ < 0) {
    Fail("Cannot create a temporary file beside '" + path + "': " + Errno_Text(errno));
    r->done_ = true;
    return nullptr;
  }
  int e = 0;
  bool ok = Write_All(r->fd_, text.data(), text.size());
  if (!ok) {
    e = errno;
    Error_Text() = "Error writing '" + path + "': " + Errno_Text(e);
  } else if (::fchmod(r->fd_, mode) != 0) {
    e = errno;
    ok = false;
  }
  if (!ok) {
    ::close(r->fd_);
    ::unlink(r->tmp_.c_str());
    // Already closed and unlinked here. flush_ is still null, so Wait_For_Flush will not close the
    // descriptor a second time.
    r->done_ = true;
    if (Error_Text().empty()) Error_Text() = "Cannot write '" + path + "': " + Errno_Text(e);
    return nullptr;
  }
  r->flush_ = std::make_unique<File_Replacement::Flush>();
  File_Replacement::Flush* f = r->flush_.get();
  const int fd = r->fd_;
  try {
    f->thread = std::thread([f, fd] {
      if (::fsync(fd) != 0) f->error = errno;
    });
  } catch (const std::system_error&) {
    // No thread to be had: flush here.
    if (::fsync(fd) != 0) f->error = errno;
  }
  std::lock_guard<std::mutex> lock(Pending_Mutex());
  // Entered last, when the descriptor and flush_ are in place for Abandon_File_Replacements to act
  // on.
  Pending().push_back(r.get());
  return r;
}

// Takes the replacement off the list, joins the thread and closes the descriptor, once; later
// calls return at the first line. A failed flush settles the matter: the temporary file goes, and
// Complete answers false.
void File_Replacement::Wait_For_Flush() {
  if (waited_) return;
  waited_ = true;
  if (!flush_) return;   // refused at its beginning: nothing was left behind
  {
    std::lock_guard<std::mutex> lock(Pending_Mutex());
    auto& p = Pending();
    p.erase(std::remove(p.begin(), p.end(), this), p.end());
  }
  if (flush_->thread.joinable()) flush_->thread.join();
  flush_error_ = flush_->error;
  if (::close(fd_) != 0 && flush_error_ == 0) flush_error_ = errno;
  fd_ = -1;
  if (flush_error_ != 0) {
    ::unlink(tmp_.c_str());
    done_ = true;
    ok_ = false;
  }
}

bool File_Replacement::Flushed() {
  Wait_For_Flush();
  if (flush_error_ != 0) Error_Text() = "Cannot write '" + path_ + "': " + Errno_Text(flush_error_);
  return flush_error_ == 0 && (!done_ || ok_);
}

bool File_Replacement::Complete() {
  // A second call repeats the first answer and does not rename again.
  if (done_) return ok_;
  if (!Flushed()) return false;
  done_ = true;
  ok_ = ::rename(tmp_.c_str(), path_.c_str()) == 0;
  if (!ok_) {
    const int e = errno;
    ::unlink(tmp_.c_str());
    Error_Text() = "Cannot write '" + path_ + "': " + Errno_Text(e);
  }
  return ok_;
}

// Waits even though the result is unwanted: destroying a thread that was not joined ends the
// program, and the descriptor is in use until then. After Complete it removes nothing.
void File_Replacement::Abandon() {
  Wait_For_Flush();
  if (done_) return;
  done_ = true;
  ok_ = false;
  ::unlink(tmp_.c_str());
}

File_Replacement::~File_Replacement() { Abandon(); }

void Abandon_File_Replacements() {
  for (;;) {
    File_Replacement* r = nullptr;
    {
      std::lock_guard<std::mutex> lock(Pending_Mutex());
      if (Pending().empty()) return;
      // Only picked under the lock. Abandon runs after it is released, because Wait_For_Flush
      // takes the same mutex and would deadlock; it removes r from the list, which is what ends
      // the loop.
      r = Pending().front();
    }
    r->Abandon();
  }
}

// ------------------------------------------------------------------ clock

Date_Time Now() {
  if (Clock()) return Clock()();
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  ::localtime_r(&ts.tv_sec, &tm);
  Date_Time d;
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 give 2024 and 1.
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return d;
}

void Set_Clock(std::function<Date_Time()> clock) { Clock() = std::move(clock); }

// Processor time of all threads of the process, not time passed; 0 when the clock cannot be read.
double Cpu_Seconds() {
  struct timespec ts {};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0.0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// ------------------------------------------------------------------ processes

namespace {

// Messages from the child processes to the parent, each one atomic on the pipe.
struct Note {
  char what;   // 'p': pid of the program, 'e': errno of a failed start, 's': which step failed
  int value;
};

// Numbered from 1, so that 0 in Run means no step failed.
enum Step { STEP_CHDIR = 1, STEP_EXEC = 2, STEP_FORK = 3, STEP_DUP = 4 };

void Tell(int fd, char what, int value) {
  // Nothing is allocated: after fork another thread's lock on the heap may be held for good in the
  // child.
  Note n{what, value};
  ssize_t r;
  do {
    r = ::write(fd, &n, sizeof n);
  } while (r < 0 && errno == EINTR);
}

// In the child, after fork: only async-signal-safe calls from here on.
[[noreturn]] void Exec_Child(int note_fd, int in_fd, int out_fd, int err_fd, const char* dir,
                             char* const* argv) {
  // A descriptor opened while a standard one was closed may already have the right number. dup2 is
  // skipped for it, so its close-on-exec mark has to be removed here or the program would start
  // without it; the copies dup2 makes carry no mark.
  if (in_fd == STDIN_FILENO) ::fcntl(in_fd, F_SETFD, 0);
  if (out_fd == STDOUT_FILENO) ::fcntl(out_fd, F_SETFD, 0);
  if (err_fd == STDERR_FILENO) ::fcntl(err_fd, F_SETFD, 0);
  if (in_fd >= 0 && in_fd != STDIN_FILENO && ::dup2(in_fd, STDIN_FILENO) < 0) {
    Tell(note_fd, 's', STEP_DUP);
    Tell(note_fd, 'e', errno);
    ::_exit(127);
  }
  if (out_fd >= 0 && out_fd != STDOUT_FILENO && ::dup2(out_fd, STDOUT_FILENO) < 0) {
    Tell(note_fd, 's', STEP_DUP);
    Tell(note_fd, 'e', errno);
    ::_exit(127);
  }
  if (err_fd >= 0 && err_fd != STDERR_FILENO && ::dup2(err_fd, STDERR_FILENO) < 0) {
    Tell(note_fd, 's', STEP_DUP);
    Tell(note_fd, 'e', errno);
    ::_exit(127);
  }
  // Comes after the redirections, whose files the parent opened: their relative names count from
  // the parent's directory, a relative program path with a slash from dir.
  if (dir && ::chdir(dir) != 0) {
    Tell(note_fd, 's', STEP_CHDIR);
    Tell(note_fd, 'e', errno);
    ::_exit(127);
  }
  ::execvp(argv[0], argv);
  Tell(note_fd, 's', STEP_EXEC);
  Tell(note_fd, 'e', errno);
  ::_exit(127);
}

int Wait_Status(pid_t pid) {
  int st = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &st, 0);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) return -1;
  }
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  // The shell's convention: a program ended by signal 9 gives 137.
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

}  // namespace

Run_Result Run(const std::vector<std::string>& argv, const Run_Options& opt) {
  // The hook takes the place of everything below, the check of argv and the flushing included.
  if (Hook()) return Hook()(argv, opt);
  Run_Result res;
  if (argv.empty() || argv[0].empty()) {
    res.message = "No program to run";
    return res;
  }
  // What this program wrote must be on disk before another one reads it.
  units::Flush_All();

  int in_fd = -1, out_fd = -1, err_fd = -1;
  auto close_fds = [&] {
    if (in_fd >= 0) ::close(in_fd);
    if (out_fd >= 0) ::close(out_fd);
    if (err_fd >= 0) ::close(err_fd);
  };
  if (!opt.stdin_file.empty()) {
    in_fd = ::open(opt.stdin_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in_fd < 0) {
      res.message = "Cannot open '" + opt.stdin_file + "' for the input of " + argv[0] + ": " +
                    Errno_Text(errno);
      return res;
    }
  }
  if (!opt.stdout_file.empty()) {
    // Emptied here, before it is known whether the program can start.
    out_fd = ::open(opt.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out_fd < 0) {
      res.message = "Cannot open '" + opt.stdout_file + "' for the output of " + argv[0] + ": " +
                    Errno_Text(errno);
      close_fds();
      return res;
    }
  }
  if (!opt.stderr_file.empty()) {
    err_fd = ::open(opt.stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (err_fd < 0) {
      res.message = "Cannot open '" + opt.stderr_file + "' for the errors of " + argv[0] + ": " +
                    Errno_Text(errno);
      close_fds();
      return res;
    }
  }
  // execvp wants pointers to writable characters, so they point into this copy, which must stay
  // unchanged. It is built before fork because the child may not allocate.
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const char* dir = opt.working_directory.empty() ? nullptr : opt.working_directory.c_str();

  int pipefd[2];
  // Close-on-exec is how a good start is noticed: execvp closes the program's end, and the read
  // below meets the end of the pipe. A failed start sends notes first.
  if (::pipe2(pipefd, O_CLOEXEC) != 0) {
    res.message = "Cannot start " + argv[0] + ": " + Errno_Text(errno);
    close_fds();
    return res;
  }
  pid_t child = ::fork();
  if (child < 0) {
    res.message = "Cannot start " + argv[0] + ": " + Errno_Text(errno);
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    close_fds();
    return res;
  }
  if (child == 0) {
    ::close(pipefd[0]);
    if (opt.wait) Exec_Child(pipefd[1], in_fd, out_fd, err_fd, dir, cargv.data());
    // Not waited for: a grandchild runs the program and is adopted by init, which reaps it,
    // so no zombie is left behind.
    ::setsid();
    pid_t grand = ::fork();
    if (grand < 0) {
      Tell(pipefd[1], 's', STEP_FORK);
      Tell(pipefd[1], 'e', errno);
      ::_exit(127);
    }
    // The grandchild holds the pipe open until its own execvp, so a failed start is reported
    // without waiting too.
    if (grand == 0) Exec_Child(pipefd[1], in_fd, out_fd, err_fd, dir, cargv.data());
    Tell(pipefd[1], 'p', grand);
    ::_exit(0);
  }
  ::close(pipefd[1]);
  close_fds();
  int err = 0, step = 0, grand = 0;
  Note n{};
  // Ends when the last writing end is closed; the parent's own was closed above, or this would
  // wait for ever. 'p' and 's' can come in either order, hence the letters.
  for (;;) {
    ssize_t r = ::read(pipefd[0], &n, sizeof n);
    if (r < 0 && errno == EINTR) continue;
    if (r != static_cast<ssize_t>(sizeof n)) break;
    if (n.what == 'e') err = n.value;
    else if (n.what == 's') step = n.value;
    else if (n.what == 'p') grand = n.value;
  }
  ::close(pipefd[0]);
  // With wait this lasts as long as the program; otherwise it reaps the middle process, which ends
  // at once.
  int status = Wait_Status(child);
  if (step != 0) {
    switch (step) {
      case STEP_CHDIR:
        res.message = "Cannot start " + argv[0] + " in directory '" + opt.working_directory +
                      "': " + Errno_Text(err);
        break;
      case STEP_EXEC:
        res.message = "Cannot start " + argv[0] + ": " + Errno_Text(err);
        break;
      default:
        res.message = "Cannot start " + argv[0] + ": " + Errno_Text(err);
    }
    return res;
  }
  res.started = true;
  if (opt.wait) {
    res.pid = child;
    res.exit_status = status;
  } else {
    res.pid = grand;
  }
  return res;
}

void Set_Run_Hook(std::function<Run_Result(const std::vector<std::string>&, const Run_Options&)> hook) {
  Hook() = std::move(hook);
}

// ------------------------------------------------------------ the suite's programs and data
namespace {

std::string& Executable_Folder_Override() {
  static std::string f;
  return f;
}

bool Is_Executable_File(const std::string& path) {
  struct stat st {};
  // Directories can pass X_OK as well, hence the test for a regular file.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string Executable_Folder() {
  if (!Executable_Folder_Override().empty()) return Executable_Folder_Override();
  std::error_code ec;
  // The link names the running file whatever argv[0] or the current directory says. Where it
  // cannot be read the answer is empty.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path().string();
}

void Set_Executable_Folder(std::string_view folder) { Executable_Folder_Override() = std::string(folder); }

std::string Suite_Program(std::string_view name) {
  const std::string n(name);
  if (n.empty() || n.find('/') != std::string::npos) return n;
  const std::string folder = Executable_Folder();
  if (!folder.empty() && Is_Executable_File(folder + "/" + n)) return folder + "/" + n;
  // Left bare, so execvp searches PATH for it.
  return n;
}

std::string Find_Program(std::string_view name) {
  const std::string n(name);
  if (n.empty()) return {};
  if (n.find('/') != std::string::npos) return Is_Executable_File(n) ? n : std::string();
  const std::string own = Suite_Program(n);
  // n holds no slash, so a different answer is a path found beside this program.
  if (own != n) return own;
  const std::string path = Get_Env("PATH").value_or(std::string());
  std::size_t a = 0;
  // The <= takes in an empty entry at the end: "/bin:" gives "/bin", then at a = 5 an empty entry,
  // which stands for the current directory.
  while (a <= path.size()) {
    std::size_t b = path.find(':', a);
    if (b == std::string::npos) b = path.size();
    const std::string dir = b > a ? path.substr(a, b - a) : std::string(".");
    if (Is_Executable_File(dir + "/" + n)) return dir + "/" + n;
    a = b + 1;
  }
  return {};
}

std::vector<std::string> Suite_Command(std::vector<std::string> argv) {
  if (!argv.empty()) argv[0] = Suite_Program(argv[0]);
  return argv;
}

std::string Suite_Data_Folder() {
  // A value that trims to nothing counts as not set; any other is taken without a look at the
  // disk.
  const std::string env = ftext::Trimmed_Both_Tabs(Get_Env("RIVANO").value_or(std::string()));
  if (!env.empty()) return env;
  const std::string folder = Executable_Folder();
  if (folder.empty()) return {};
  if (Directory_Exists(folder + "/Docs")) return folder;
  // For a program in /opt/x/bin with the data in /opt/x/Docs the answer is /opt/x.
  const std::string parent = fs::path(folder).parent_path().string();
  if (!parent.empty() && Directory_Exists(parent + "/Docs")) return parent;
  return {};
}

void Default_Suite_Data_Folder() {
  if (!ftext::Trimmed_Both_Tabs(Get_Env("RIVANO").value_or(std::string())).empty()) return;
  const std::string folder = Suite_Data_Folder();
  if (!folder.empty()) Set_Env("RIVANO", folder);
}

}  // namespace osys
