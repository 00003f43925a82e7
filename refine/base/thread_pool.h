// Thread_Pool: the run's worker threads, started once and reused by every parallel pass of
// the run (the reflections' peak data and structure factors, the profile over blocks of
// points, the rows of the normal matrix). A pass is a set of numbered tasks; the caller's
// thread works on them too, and Run returns when all are done.
//
// The results of a pass must not depend on which thread ran which task: each task writes
// only its own outputs, and whatever is summed across tasks is summed afterwards in task
// order. A pass started from inside a task (a nested pass) runs its tasks on that thread.
//
// The run's thread count: Set_Run_Threads when a caller (a test, a front end) sets it, else
// RIVANO_THREADS when set (>= 1), else the hardware's.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace rivano {

class Thread_Pool {
 public:
  // A pool of `threads` threads in all: the caller's and threads - 1 workers.
  explicit Thread_Pool(int threads);
  ~Thread_Pool();
  Thread_Pool(const Thread_Pool&) = delete;
  Thread_Pool& operator=(const Thread_Pool&) = delete;

  int Size() const;
  // Runs fn(task, slot) for every task in [0, ntasks), at most `width` threads at once (0 or
  // more than the pool: all). slot (0 .. width - 1) tells apart the threads of this pass, for
  // per-thread scratch: no two tasks run at the same time with the same slot.
  void Run(int ntasks, const std::function<void(int task, int slot)>& fn, int width = 0);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The run's thread count (see above); at least 1, at most 256.
int Run_Threads();
// The thread count a text gives (the value of RIVANO_THREADS): its leading decimal integer
// when that is 1 or more (counts above 256 give 256), else 0 (not a count: null, empty,
// no digits, zero, negative or out of range of a long).
int Thread_Count_From_Text(const char* text);
// Sets the run's thread count (0: back to RIVANO_THREADS or the hardware's).
void Set_Run_Threads(int n);
// The run's pool with Run_Threads() threads, started at the first call and again only when
// the count changes.
Thread_Pool& Run_Pool();

// True on a thread while it works on a task of a pass of the pool (the caller's too).
bool In_Pool_Pass();
// A fatal stop raised inside a pass: the message sink shows the first one of the pass and
// throws this; the pool ends the pass and stops the program on the thread that started it,
// so the program never ends from a worker while others still run.
struct Deferred_Stop {};
// True for the first fatal stop of the pass in progress, false for any later one.
bool First_Stop_Of_Pass();

// Splits [0, n) into contiguous ranges of nearly equal size (eight per thread) and runs
// fn(first, last) for each on the run's pool with at most `threads` threads (1: all of [0, n)
// at once on the calling thread).
void Run_In_Ranges(std::size_t n, int threads, const std::function<void(std::size_t, std::size_t)>& fn);

}  // namespace rivano
