/*
 * Starts a program with a chosen environment, working folder and standard input, waits for it up
 * to a time limit, and returns its status and outputs. Run sends both outputs to files in a fresh
 * temporary directory, so the parent needs no reading while it waits, then loads them with Slurp
 * and deletes them. The other functions prepare texts for comparison.
 */
#include "tests/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace program_test {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Without_Folder(std::string text, const std::string& folder) {
  const std::string f = folder + "/";
  // With folder "/tmp/a", "/tmp/a/x.hkl: bad" becomes "x.hkl: bad"; the folder named without a
  // following slash stays.
  for (std::size_t at; (at = text.find(f)) != std::string::npos;) text.erase(at, f.size());
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

Run_Outcome Run(const Run_Request& request) {
  Run_Outcome r;
  // The outputs go to files outside the working folder, whose contents the tests look at.
  const char* base = std::getenv("TEST_TMPDIR");
  std::string dir_tmpl = (base && *base ? std::string(base) : std::string("/tmp")) + "/rvs-run-XXXXXX";
  std::vector<char> dir_buf(dir_tmpl.begin(), dir_tmpl.end());
  // mkdtemp writes the final name over the X's, so it needs a writable, terminated buffer.
  dir_buf.push_back('\0');
  const char* dir = mkdtemp(dir_buf.data());
  // A failure before the child exists leaves the status at -1.
  if (dir == nullptr) return r;
  const std::string out_file = std::string(dir) + "/stdout", err_file = std::string(dir) + "/stderr",
                    in_file = std::string(dir) + "/stdin";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // fork.
  if (request.input == Stdin_Kind::Text) std::ofstream(in_file, std::ios::binary) << request.input_text;
  int pipe_fds[2] = {-1, -1};
  if (request.input == Stdin_Kind::Open_Pipe && pipe(pipe_fds) != 0) return r;

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string kv(*e);
    const std::string name = kv.substr(0, kv.find('='));
    bool drop = false;
    for (const auto& u : request.unset) drop = drop || u == name;
    // Inherited values of names in set are dropped too, which avoids duplicate entries; a name in
    // both lists ends up set.
    for (const auto& s : request.set) drop = drop || s.first == name;
    if (!drop) env.push_back(kv);
  }
  for (const auto& s : request.set) env.push_back(s.first + "=" + s.second);
  std::vector<char*> envp, argv;
  // These pointers refer into env, which must not change from here until execve.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = request.argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!request.working_directory.empty() && chdir(request.working_directory.c_str()) != 0) _exit(125);
    const int o = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0) _exit(125);
    dup2(o, 1);
    dup2(e, 2);
    close(o);
    close(e);
    switch (request.input) {
      // Closed only after the output files are opened, as open would otherwise hand out descriptor
      // 0 for one of them.
      case Stdin_Kind::Closed: close(0); break;
      case Stdin_Kind::Open_Pipe:
        dup2(pipe_fds[0], 0);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        break;
      case Stdin_Kind::Text: {
        const int i = open(in_file.c_str(), O_RDONLY);
        if (i < 0) _exit(125);
        dup2(i, 0);
        close(i);
        break;
      }
    }
    setsid();   // no controlling terminal: /dev/tty cannot be reached either
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails; _exit keeps the child from running the parent's exit
    // handlers.
    _exit(127);
  }
  if (pipe_fds[0] >= 0) close(pipe_fds[0]);
  if (pid < 0) return r;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.timeout_seconds);
  for (;;) {
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait reaps the child, and a kill gives status
      // 128 + 9 = 137.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The write end stays open until the child has ended; closing it earlier would give the child an
  // end of file instead of an endless wait.
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = Slurp(out_file);
  r.err = Slurp(err_file);
  std::remove(out_file.c_str());
  std::remove(err_file.c_str());
  std::remove(in_file.c_str());
  // rmdir takes only an empty directory, so the files go first; the stdin file exists only for
  // Text.
  rmdir(dir);
  return r;
}

}  // namespace program_test
