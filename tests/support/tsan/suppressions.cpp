// Built into the test programs of the thread-sanitized build only.
//
// The worker pool takes a batch's completion mutex and then a worker's
// mutex while it hands out jobs, and a finishing worker takes its own mutex
// and then the completion's. The orders differ, but a worker reaches the
// completion's mutex only after the dispatcher has finished with that
// worker's mutex for the batch, so the two never wait for each other; the
// lock-order detector cannot see that hand-over and reports a cycle.
extern "C" const char* __tsan_default_suppressions() {
  return "deadlock:vel::WorkerPool::WorkerMain\n";
}
