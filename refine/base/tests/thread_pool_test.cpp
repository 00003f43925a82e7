// The run's thread pool: every task runs once, no two tasks at a time share a slot, a pass
// inside a task runs in place, a task's exception reaches the caller, and the thread count
// is the one set by the caller, else RIVANO_THREADS, else the hardware's.
#include "refine/base/thread_pool.h"

#include "platform/os/stop.h"
#include "refine/base/message_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace rivano {
namespace {

TEST(ThreadPool, EveryTaskOnceAndSlotsNeverShared) {
  Thread_Pool pool(7);
  EXPECT_EQ(pool.Size(), 7);
  for (int width : {0, 1, 3, 7, 20}) {
    SCOPED_TRACE(width);
    const int n = 1000;
    std::vector<std::atomic<int>> ran(n);
    std::vector<std::atomic<int>> in_slot(8);
    std::atomic<bool> shared{false}, out_of_range{false};
    pool.Run(n, [&](int t, int slot) {
      const int limit = width <= 0 || width > 7 ? 7 : width;
      if (slot < 0 || slot >= limit) {
        out_of_range = true;
        return;
      }
      if (in_slot[static_cast<std::size_t>(slot)].fetch_add(1) != 0) shared = true;
      ran[static_cast<std::size_t>(t)].fetch_add(1);
      in_slot[static_cast<std::size_t>(slot)].fetch_sub(1);
    }, width);
    EXPECT_FALSE(shared);
    EXPECT_FALSE(out_of_range);
    for (int t = 0; t < n; ++t) EXPECT_EQ(ran[static_cast<std::size_t>(t)].load(), 1) << t;
  }
  pool.Run(0, [](int, int) { FAIL(); });
}

TEST(ThreadPool, NestedPassRunsInPlaceAndErrorsReachTheCaller) {
  Thread_Pool pool(4);
  std::atomic<int> inner{0};
  pool.Run(8, [&](int, int) {
    pool.Run(5, [&](int, int slot) {
      EXPECT_EQ(slot, 0);
      inner.fetch_add(1);
    });
  });
  EXPECT_EQ(inner.load(), 40);
  EXPECT_THROW(pool.Run(50, [](int t, int) {
    if (t == 17) throw std::runtime_error("task 17");
  }), std::runtime_error);
  // The pool is still whole after the failed pass.
  std::atomic<int> count{0};
  pool.Run(100, [&](int, int) { count.fetch_add(1); });
  EXPECT_EQ(count.load(), 100);
}

TEST(ThreadPool, RunThreadsFromTheCallerTheEnvironmentOrTheHardware) {
  Set_Run_Threads(0);
  ::setenv("RIVANO_THREADS", "3", 1);
  EXPECT_EQ(Run_Threads(), 3);
  EXPECT_EQ(Run_Pool().Size(), 3);
  ::setenv("RIVANO_THREADS", "0", 1);   // not a count: the hardware's
  EXPECT_GE(Run_Threads(), 1);
  ::unsetenv("RIVANO_THREADS");
  Set_Run_Threads(2);
  EXPECT_EQ(Run_Threads(), 2);
  EXPECT_EQ(Run_Pool().Size(), 2);
  Set_Run_Threads(0);
}

TEST(ThreadPool, ThreadCountFromText) {
  const std::vector<std::pair<const char*, int>> cases = {
      {nullptr, 0}, {"", 0}, {"abc", 0}, {"0", 0}, {"-3", 0}, {"7", 7}, {" 2", 2}, {"7abc", 7},
      {"256", 256}, {"100000", 256}, {"99999999999999999999999", 0}, {"+4", 4}};
  for (const auto& [text, n] : cases) EXPECT_EQ(Thread_Count_From_Text(text), n) << (text ? text : "null");
}

TEST(ThreadPool, RangesCoverEachIndexOnce) {
  for (const auto& [n, threads] : {std::pair<std::size_t, int>{0, 4}, {1, 4}, {10, 3}, {1001, 7}, {5, 16}}) {
    std::vector<int> seen(n, 0);
    Run_In_Ranges(n, threads, [&](std::size_t a, std::size_t b) {
      for (std::size_t i = a; i < b; ++i) ++seen[i];
    });
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(seen[i], 1) << n << " " << i;
  }
}

}  // namespace
// A fatal stop raised by tasks of a pass: the first is shown, the pass ends, and the program
// stops once, on the thread that started the pass (never from a worker).
TEST(ThreadPool, FatalStopInsideAPassStopsOnTheCallersThread) {
  struct Stopped {};
  rivano::Capture_Sink sink;
  rivano::Message_Sink* old = rivano::Set_Message_Sink(&sink);
  std::atomic<int> stops{0};
  std::thread::id stopped_on;
  osys::Set_Stop_Hook([&](int status) {
    EXPECT_EQ(status, 1);
    ++stops;
    stopped_on = std::this_thread::get_id();
    throw Stopped{};
  });
  rivano::Thread_Pool pool(7);
  bool caught = false;
  try {
    pool.Run(200, [](int task, int) {
      rivano::Write_Screen_Line("task " + std::to_string(task));
      if (task % 3 == 0) rivano::Show_Stop_Warning_Box("stop at task " + std::to_string(task), true);
    });
  } catch (const Stopped&) {
    caught = true;
  }
  osys::Set_Stop_Hook(nullptr);
  rivano::Set_Message_Sink(old);
  EXPECT_TRUE(caught);
  EXPECT_EQ(stops.load(), 1);
  EXPECT_EQ(stopped_on, std::this_thread::get_id());
  ASSERT_EQ(sink.boxes.size(), 1u);
  EXPECT_EQ(sink.boxes[0].rfind("stop at task ", 0), 0u);
  // Outside a pass a stop is immediate, as before.
  osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  EXPECT_THROW(rivano::Show_Stop_Warning_Box("plain stop", true), Stopped);
  osys::Set_Stop_Hook(nullptr);
}

}  // namespace rivano
