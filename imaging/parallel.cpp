#include "imaging/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace quill {

namespace {

std::atomic<int> forcedCount{0};

int DefaultThreadCount() {
  static const int count = [] {
    if (const char* v = std::getenv(kThreadCountVariable)) {
      char* end = nullptr;
      const long n = std::strtol(v, &end, 10);
      if (end != v && *end == '\0' && n > 0) return static_cast<int>(std::min(n, 256L));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }();
  return count;
}

// Set on the pool's threads and while a calling thread runs a job, so that a
// ParallelFor from inside a range runs inline instead of waiting on itself.
thread_local bool insideJob = false;

// How long an idle thread keeps looking for work before it sleeps, and how
// long the caller looks for the last helpers to finish before it sleeps.
// Effects hand the pool thousands of small jobs a run with a little serial
// work between them; a thread that has to be woken from the kernel for each
// one costs more than the job itself. The serial stretches between an
// effect's jobs are mostly tens to a few hundred microseconds (a painting 4
// attempt's draws, a painting 7 window's drawing and applying): helpers that
// look for 400 microseconds are there for the next job, where after 50 they
// had gone to sleep and were woken late (painting 4's preview took 130 to
// 160 ms then, 107 to 110 now). Beyond these times a thread sleeps, so an
// idle pool uses no processor.
constexpr auto kHelperSpin = std::chrono::microseconds(400);
constexpr auto kCallerSpin = std::chrono::microseconds(100);
// After this long a looking thread offers its processor to any other thread
// ready to run between looks: on a busy machine that may be the very thread
// it waits for (the caller with the next job, a helper with the last range),
// and pausing on would keep it off that processor.
constexpr auto kPauseOnly = std::chrono::microseconds(5);

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// The kernel's wait on a word: FutexWait sleeps while Word holds Expected
// (and returns at once otherwise, so a change made before the call is never
// missed; it may also return early); FutexWake wakes up to Count threads
// sleeping on Word. Unlike a condition variable, no lock is taken again on
// waking, and exactly as many threads wake as are asked for.
void FutexWait(std::atomic<uint32_t>& Word, uint32_t Expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&Word), FUTEX_WAIT_PRIVATE, Expected, nullptr, nullptr, 0);
}
void FutexWake(std::atomic<uint32_t>& Word, int Count) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&Word), FUTEX_WAKE_PRIVATE, Count, nullptr, nullptr, 0);
}

// Calls Ready() until it returns true or Limit has passed; returns its last answer.
template <class Ready>
bool SpinUntil(std::chrono::microseconds Limit, Ready ready) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      Pause();
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    if (spent >= Limit) return ready();
    if (spent >= kPauseOnly) std::this_thread::yield();
  }
}

// The pool's whole hand-over lives in one word, so that starting, joining,
// closing and ending a job need no lock:
//   bits 0-9    the helpers working on the job now,
//   bits 10-19  how many helpers may work on it at once,
//   bit 20      closed: the caller has taken every range, nobody may join,
//   bits 21-63  the job's ticket, new for every job.
// The job's fields are written before its ticket is published and are only
// read by a helper that has joined; the caller writes the next job's fields
// only once the job is closed and no helper is left in it.
constexpr uint64_t kCountMask = (uint64_t{1} << 10) - 1;
constexpr int kLimitShift = 10;
constexpr uint64_t kClosed = uint64_t{1} << 20;
constexpr int kTicketShift = 21;

inline int Joined(uint64_t s) { return static_cast<int>(s & kCountMask); }
inline int Limit(uint64_t s) { return static_cast<int>((s >> kLimitShift) & kCountMask); }
inline uint64_t Ticket(uint64_t s) { return s >> kTicketShift; }

class Pool {
 public:
  ~Pool() {
    quit_.store(true);
    jobWord_.fetch_add(1);
    FutexWake(jobWord_, INT32_MAX);
    for (std::thread& t : threads_) t.join();
  }

  // Runs the job with up to `helpers` pool threads beside the caller; when
  // `capped`, no more than that many look for the next job afterwards.
  void Run(int begin, int end, int grain, int chunks, const std::function<void(int, int)>& body, int helpers,
           bool capped) {
    while (static_cast<int>(threads_.size()) < helpers) threads_.emplace_back([this] { Work(); });
    body_ = &body;
    begin_ = begin;
    end_ = end;
    grain_ = grain;
    chunks_ = chunks;
    next_.store(0, std::memory_order_relaxed);
    failed_.store(false, std::memory_order_relaxed);
    error_ = nullptr;
    lookers_.store(capped ? helpers : INT_MAX, std::memory_order_relaxed);
    ++ticket_;
    state_.store((ticket_ << kTicketShift) | (static_cast<uint64_t>(helpers) << kLimitShift));
    WakeHelpers(helpers);
    RunChunks();
    // Every range is taken: let nobody else in, and wait for the helpers
    // still running theirs.
    if (Joined(state_.fetch_or(kClosed)) != 0 &&
        !SpinUntil(kCallerSpin, [this] { return Joined(state_.load()) == 0; })) {
      // Asleep is said before the last look: the helper that leaves after
      // that look sees it, changes doneWord_ and wakes the caller.
      for (;;) {
        const uint32_t word = doneWord_.load();
        callerAsleep_.store(true);
        if (Joined(state_.load()) == 0) break;
        FutexWait(doneWord_, word);
      }
      callerAsleep_.store(false);
    }
    body_ = nullptr;
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // Tells the sleeping threads there is news, and wakes as many as the job
  // can take beyond those still looking for work. Too few woken only leaves
  // more ranges to the others.
  void WakeHelpers(int helpers) {
    jobWord_.fetch_add(1);
    const int asleep = asleep_.load();
    if (asleep == 0) return;
    const int wanted = std::min(asleep, helpers - looking_.load());
    if (wanted > 0) FutexWake(jobWord_, wanted);
  }

  void Work() {
    insideJob = true;
    uint64_t seen = 0;
    // Where this helper stands among those looking for work, while it is
    // counted among them (else -1). It is counted from before it leaves a
    // job until it joins the next or sleeps: the caller may hand out the
    // next job as soon as the last helper has left, and must not wake a
    // sleeping helper for want of one on its way to look or to join.
    int position = -1;
    for (;;) {
      uint64_t s = state_.load();
      if (Ticket(s) == seen) {
        if (!WaitForJob(seen, position)) return;
        s = state_.load();
      }
      seen = Ticket(s);
      if (Join(s, seen)) {
        if (position >= 0) looking_.fetch_sub(1);
        RunChunks();
        position = looking_.fetch_add(1);
        Leave();
      }
    }
  }

  // Waits until a job after `seen` is published; false when the pool ends.
  // Counts the helper among those looking (see Work) unless it sleeps.
  bool WaitForJob(uint64_t seen, int& position) {
    auto published = [&] { return quit_.load(std::memory_order_relaxed) || Ticket(state_.load()) != seen; };
    if (position < 0) position = looking_.fetch_add(1);
    // Beyond the lookers the last job allows, a helper sleeps at once.
    const bool look = position < lookers_.load(std::memory_order_relaxed);
    if (!(look ? SpinUntil(kHelperSpin, published) : published())) {
      looking_.fetch_sub(1);
      position = -1;
      // Counted asleep before the last look: a job published after it
      // changes jobWord_ and then sees the count, so it is either seen here
      // or wakes this thread.
      asleep_.fetch_add(1);
      for (;;) {
        const uint32_t word = jobWord_.load();
        if (published()) break;
        FutexWait(jobWord_, word);
      }
      asleep_.fetch_sub(1);
    }
    return !quit_.load();
  }

  // Joins the job with ticket `seen` if it is open and has room.
  bool Join(uint64_t s, uint64_t seen) {
    while (Ticket(s) == seen && !(s & kClosed) && Joined(s) < Limit(s)) {
      if (state_.compare_exchange_weak(s, s + 1)) return true;
    }
    return false;
  }

  void Leave() {
    const uint64_t before = state_.fetch_sub(1);
    if (Joined(before) == 1 && (before & kClosed) && callerAsleep_.load()) {
      doneWord_.fetch_add(1);
      FutexWake(doneWord_, 1);
    }
  }

  // Takes ranges until none are left.
  void RunChunks() {
    for (;;) {
      const int c = next_.fetch_add(1, std::memory_order_relaxed);
      if (c >= chunks_) return;
      if (failed_.load(std::memory_order_relaxed)) continue;
      const int first = static_cast<int>(begin_ + static_cast<int64_t>(c) * grain_);
      const int last = static_cast<int>(std::min<int64_t>(end_, static_cast<int64_t>(first) + grain_));
      try {
        (*body_)(first, last);
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorLock_);
        if (!error_) error_ = std::current_exception();
        failed_.store(true, std::memory_order_relaxed);
      }
    }
  }

  std::atomic<uint64_t> state_{0};
  std::atomic<int> looking_{0};  // helpers spinning for the next job
  std::atomic<int> lookers_{INT_MAX};  // how many may, as the last job said
  std::atomic<int> asleep_{0};   // helpers asleep on jobWord_
  std::atomic<bool> callerAsleep_{false};
  std::atomic<bool> quit_{false};
  // The words the sleeps wait on: each changes when there is news.
  std::atomic<uint32_t> jobWord_{0}, doneWord_{0};
  // Touched by the calling thread alone (one job at a time).
  std::vector<std::thread> threads_;
  uint64_t ticket_ = 0;
  // The job; written while no helper is in one.
  const std::function<void(int, int)>* body_ = nullptr;
  int begin_ = 0, end_ = 0, grain_ = 1, chunks_ = 0;
  std::atomic<int> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex errorLock_;
  std::exception_ptr error_;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

// One job at a time: a second calling thread runs its ranges inline.
std::mutex jobLock;

}  // namespace

int ThreadCount() {
  const int forced = forcedCount.load();
  return forced > 0 ? forced : DefaultThreadCount();
}

void SetThreadCount(int Count) { forcedCount.store(std::max(Count, 0)); }

bool ParallelForRunsInline() { return insideJob || ThreadCount() <= 1; }

void ParallelFor(int Begin, int End, int Grain, const std::function<void(int First, int Last)>& Body,
                 int MaxThreads) {
  if (End <= Begin) return;
  const int grain = std::max(Grain, 1);
  const int chunks = static_cast<int>((static_cast<int64_t>(End) - Begin + grain - 1) / grain);
  const bool capped = MaxThreads > 0;
  const int helpers = std::min({ThreadCount(), chunks, capped ? MaxThreads : INT_MAX}) - 1;
  std::unique_lock<std::mutex> job(jobLock, std::defer_lock);
  if (helpers <= 0 || insideJob || !job.try_lock()) {
    for (int first = Begin; first < End;) {
      const int last = static_cast<int>(std::min<int64_t>(End, static_cast<int64_t>(first) + grain));
      Body(first, last);
      first = last;
    }
    return;
  }
  insideJob = true;
  try {
    ThePool().Run(Begin, End, grain, chunks, Body, helpers, capped);
  } catch (...) {
    insideJob = false;
    throw;
  }
  insideJob = false;
}

}  // namespace quill
