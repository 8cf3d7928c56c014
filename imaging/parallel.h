// The effects' worker threads: one small pool over std::thread, sized to the
// machine's cores, that runs independent pieces of one computation at once.
//
// Work handed to the pool must give the same bytes whatever the number of
// threads: each piece writes only its own part of the result and reads
// nothing another piece writes. Progress, message pumps, the stop flag, the
// run-time generator and the host stay on the calling thread, between calls.
#pragma once

#include <functional>

namespace quill {

// The environment variable that sets the number of threads ("1" runs every
// effect on the calling thread alone).
constexpr const char* kThreadCountVariable = "QUILL_THREADS";

// How many threads the effects may use, the calling thread included: the
// count given to SetThreadCount when one was given, else kThreadCountVariable
// when it holds a positive number, else the machine's cores. At least 1.
int ThreadCount();

// Sets the number of threads; 1 forces everything onto the calling thread,
// 0 (or less) returns to the default of ThreadCount.
void SetThreadCount(int Count);

// Calls Body(first, last) for consecutive ranges [first, last) that cover
// [Begin, End), each at most Grain long (Grain below 1 counts as 1), on the
// pool's threads and the calling thread, and returns once every range has
// run. Ranges run in no particular order and possibly at the same time.
// With one thread, an empty or a single range, or when called from inside
// another ParallelFor (or from a second thread while one runs), the ranges
// run in order on the calling thread. The first exception a range throws is
// rethrown here once all ranges have ended; ranges not yet started then do
// not run.
// MaxThreads above 0 caps the threads that run the ranges, the calling
// thread included, and how many of the pool's threads look for the next
// job once this one is done (the others sleep until a job needs them): for
// a stream of short jobs with serial work between them, where more threads
// would only look for work.
void ParallelFor(int Begin, int End, int Grain, const std::function<void(int First, int Last)>& Body,
                 int MaxThreads = 0);

// Whether a ParallelFor called here runs its ranges in order on this
// thread: with one thread, on the pool's threads and inside a range of
// another ParallelFor (say, where work is shared out in bands only for the
// pool's sake, and would be cheaper done whole).
bool ParallelForRunsInline();

}  // namespace quill
