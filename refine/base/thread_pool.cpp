#include "refine/base/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/stop.h"

namespace rivano {

namespace {
// Set on a pool's threads while they run tasks: a pass started there runs in place.
thread_local bool In_Pass = false;
std::atomic<bool> Stop_Claimed{false};
}  // namespace

struct Thread_Pool::State {
  int size = 1;
  std::vector<std::thread> workers;
  std::mutex m;
  std::condition_variable wake, done;
  bool stop = false;
  // The pass in progress (or the last one).
  std::uint64_t generation = 0;
  const std::function<void(int, int)>* fn = nullptr;
  int ntasks = 0, width = 1;
  std::atomic<int> next_task{0};
  int next_slot = 1;             // slot 0 is the caller's
  int in_work = 0;               // workers holding a slot of the pass
  std::exception_ptr error;

  // Takes tasks of the current pass until none is left.
  void Work(int slot) {
    const bool was = In_Pass;
    In_Pass = true;
    try {
      for (int t = next_task.fetch_add(1); t < ntasks; t = next_task.fetch_add(1)) (*fn)(t, slot);
    } catch (...) {
      std::lock_guard<std::mutex> lk(m);
      if (!error) error = std::current_exception();
      next_task.store(ntasks);
    }
    In_Pass = was;
  }

  // A worker joins each pass it wakes up for while the pass has a free slot; the caller
  // waits only for the workers that joined (one held up elsewhere delays nobody).
  void Loop() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
      wake.wait(lk, [&] { return stop || generation != seen; });
      if (stop) return;
      seen = generation;
      if (next_slot >= width || next_task.load() >= ntasks) continue;
      const int slot = next_slot++;
      ++in_work;
      lk.unlock();
      Work(slot);
      lk.lock();
      if (--in_work == 0) done.notify_all();
    }
  }
};

Thread_Pool::Thread_Pool(int threads) : s_(std::make_unique<State>()) {
  s_->size = std::clamp(threads, 1, 256);
  s_->workers.reserve(static_cast<std::size_t>(s_->size - 1));
  for (int k = 1; k < s_->size; ++k) s_->workers.emplace_back([this] { s_->Loop(); });
}

Thread_Pool::~Thread_Pool() {
  {
    std::lock_guard<std::mutex> lk(s_->m);
    s_->stop = true;
  }
  s_->wake.notify_all();
  for (std::thread& t : s_->workers) t.join();
}

int Thread_Pool::Size() const { return s_->size; }

void Thread_Pool::Run(int ntasks, const std::function<void(int, int)>& fn, int width) {
  if (ntasks <= 0) return;
  width = width <= 0 ? s_->size : std::min(width, s_->size);
  width = std::min(width, ntasks);
  if (width <= 1 || In_Pass || s_->workers.empty()) {
    for (int t = 0; t < ntasks; ++t) fn(t, 0);
    return;
  }
  State& s = *s_;
  {
    std::unique_lock<std::mutex> lk(s.m);
    // A worker still leaving the last pass keeps its slot until it is out.
    s.done.wait(lk, [&] { return s.in_work == 0; });
    s.fn = &fn;
    s.ntasks = ntasks;
    s.width = width;
    s.next_task.store(0);
    s.next_slot = 1;
    s.error = nullptr;
    Stop_Claimed.store(false);
    ++s.generation;
  }
  s.wake.notify_all();
  s.Work(0);
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lk(s.m);
    s.done.wait(lk, [&] { return s.in_work == 0; });
    s.fn = nullptr;
    error = s.error;
  }
  if (!error) return;
  if (In_Pass) std::rethrow_exception(error);   // a pass inside a task: the outer pass ends it
  try {
    std::rethrow_exception(error);
  } catch (const Deferred_Stop&) {
    osys::Stop_Program({}, osys::Stop_Kind::Fatal);
  }
}

bool In_Pool_Pass() { return In_Pass; }

bool First_Stop_Of_Pass() { return !Stop_Claimed.exchange(true); }

namespace {
std::mutex Pool_Mutex;
int Threads_Set = 0;
std::unique_ptr<Thread_Pool> Pool;
}  // namespace

int Run_Threads() {
  {
    std::lock_guard<std::mutex> lk(Pool_Mutex);
    if (Threads_Set > 0) return Threads_Set;
  }
  if (const int v = Thread_Count_From_Text(std::getenv("RIVANO_THREADS")); v >= 1) return v;
  const unsigned h = std::thread::hardware_concurrency();
  return h == 0 ? 1 : static_cast<int>(std::min(h, 256u));
}

int Thread_Count_From_Text(const char* text) {
  if (text == nullptr) return 0;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || v < 1) return 0;
  return static_cast<int>(std::min(v, 256L));
}

void Set_Run_Threads(int n) {
  std::lock_guard<std::mutex> lk(Pool_Mutex);
  Threads_Set = std::max(n, 0);
}

Thread_Pool& Run_Pool() {
  const int n = Run_Threads();
  std::lock_guard<std::mutex> lk(Pool_Mutex);
  if (!Pool || Pool->Size() != n) {
    Pool.reset();
    Pool = std::make_unique<Thread_Pool>(n);
  }
  return *Pool;
}

void Run_In_Ranges(std::size_t n, int threads, const std::function<void(std::size_t, std::size_t)>& fn) {
  const std::size_t nt = static_cast<std::size_t>(std::clamp(threads, 1, 256));
  if (nt == 1 || n < 2) {
    fn(0, n);
    return;
  }
  // Each element is computed exactly as on one thread; only the ranges are split, eight per
  // thread, so that a thread held up elsewhere leaves its share to the others.
  const std::size_t parts = std::min(nt * 8, n);
  const std::size_t chunk = (n + parts - 1) / parts;
  const int tasks = static_cast<int>((n + chunk - 1) / chunk);
  Run_Pool().Run(tasks, [&](int t, int) {
    const std::size_t a = static_cast<std::size_t>(t) * chunk;
    fn(a, std::min(n, a + chunk));
  }, static_cast<int>(nt));
}

}  // namespace rivano
