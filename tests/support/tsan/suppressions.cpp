// Built into the test programs of the thread-sanitized build only.
//
// deadlock: the worker pool takes a batch's completion mutex and then a
// worker's mutex while it hands out jobs, and a finishing worker takes its
// own mutex and then the completion's. The orders differ, but a worker
// reaches the completion's mutex only after the dispatcher has finished
// with that worker's mutex for the batch, so the two never wait for each
// other; the lock-order detector cannot see that hand-over and reports a
// cycle.
//
// called_from_lib: Qt's raster engine splits large fills and image
// conversions over Qt's global thread pool, from whichever thread paints,
// and waits for the parts on a semaphore of its own; Qt's pool hands its
// runnables over under its own locks. Qt is not instrumented, so those
// waits are not seen, and what Qt's threads allocate, free and copy (each
// part's runnable, Qt's arrays, the pixels of a part) looks unordered
// with the painting thread; the Qt functions involved are mostly unnamed.
// The memory that Qt's code reads and writes through the C library is
// therefore left out; our own code's reads and writes, and the locks of
// the C library, are still checked, whichever thread runs them.
extern "C" const char* __tsan_default_suppressions() {
  return "deadlock:vel::WorkerPool::WorkerMain\n"
         "called_from_lib:libQt6Core.so\n"
         "called_from_lib:libQt6Gui.so\n";
}
