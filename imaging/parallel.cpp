#include "imaging/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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

class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Runs the job with `helpers` pool threads beside the caller.
  void Run(int begin, int end, int grain, int chunks, const std::function<void(int, int)>& body, int helpers) {
    {
      std::lock_guard<std::mutex> lock(m_);
      while (static_cast<int>(threads_.size()) < helpers) {
        const int index = static_cast<int>(threads_.size());
        threads_.emplace_back([this, index] { Work(index); });
      }
      body_ = &body;
      begin_ = begin;
      end_ = end;
      grain_ = grain;
      chunks_ = chunks;
      next_.store(0);
      failed_.store(false);
      error_ = nullptr;
      helpers_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    RunChunks();
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [this] { return active_ == 0 && finished_ == chunks_; });
    finished_ = 0;
    body_ = nullptr;
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void Work(int index) {
    insideJob = true;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
      if (index >= helpers_ || body_ == nullptr) continue;
      ++active_;
      lock.unlock();
      RunChunks();
      lock.lock();
      --active_;
      if (active_ == 0) done_.notify_all();
    }
  }

  // Takes chunks until none are left; counts each finished one.
  void RunChunks() {
    for (;;) {
      const int c = next_.fetch_add(1);
      if (c >= chunks_) return;
      if (!failed_.load()) {
        const int first = static_cast<int>(begin_ + static_cast<int64_t>(c) * grain_);
        const int last = static_cast<int>(std::min<int64_t>(end_, static_cast<int64_t>(first) + grain_));
        try {
          (*body_)(first, last);
        } catch (...) {
          std::lock_guard<std::mutex> lock(m_);
          if (!error_) error_ = std::current_exception();
          failed_.store(true);
        }
      }
      std::lock_guard<std::mutex> lock(m_);
      if (++finished_ == chunks_) done_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  bool quit_ = false;
  uint64_t generation_ = 0;
  int helpers_ = 0;
  int active_ = 0;
  // The job; written under m_ while no pool thread works on one.
  const std::function<void(int, int)>* body_ = nullptr;
  int begin_ = 0, end_ = 0, grain_ = 1, chunks_ = 0;
  int finished_ = 0;
  std::atomic<int> next_{0};
  std::atomic<bool> failed_{false};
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

void ParallelFor(int Begin, int End, int Grain, const std::function<void(int First, int Last)>& Body) {
  if (End <= Begin) return;
  const int grain = std::max(Grain, 1);
  const int chunks = static_cast<int>((static_cast<int64_t>(End) - Begin + grain - 1) / grain);
  const int helpers = std::min(ThreadCount(), chunks) - 1;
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
    ThePool().Run(Begin, End, grain, chunks, Body, helpers);
  } catch (...) {
    insideJob = false;
    throw;
  }
  insideJob = false;
}

}  // namespace quill
