/*
 * Forks one child per record count, lets it stage that many copies of a record, and gets back
 * through a pipe how far its peak resident memory grew relative to the records' own size. The
 * parent alone writes the table rows.
 */
#include "sections.h"

#include <sys/resource.h>
#include <sys/wait.h>

namespace end_to_end {

// ---- memory: peak of a staging list, measured in a child process so that
// nothing the run did before counts.
void MemorySection() {
  Header("Staged records: peak memory", "peak / records' size", "records' size");
  const int counts[] = {options.quick ? 10000 : 100000, options.quick ? 20000 : 1000000};
  for (int count : counts) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      PluRecord r = TypicalPlu(0);
      KQ_SetFirstPLU();
      rusage before{};
      getrusage(RUSAGE_SELF, &before);
      for (int i = 0; i < count; ++i) KQ_SetNextPLU(&r);
      rusage after{};
      getrusage(RUSAGE_SELF, &after);
      // Linux gives ru_maxrss in units of 1024 bytes; a ratio of 1 means no overhead.
      double ratio = static_cast<double>(after.ru_maxrss - before.ru_maxrss) * 1024.0 /
                     (static_cast<double>(count) * sizeof(PluRecord));
      ssize_t ignored = write(fds[1], &ratio, sizeof ratio);
      (void)ignored;
      _exit(0);
    }
    // With the parent's write end closed, read returns 0 if the child dies without writing,
    // instead of blocking forever.
    close(fds[1]);
    double ratio = 0;
    ssize_t got = read(fds[0], &ratio, sizeof ratio);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    if (got != sizeof ratio) continue;
    char what[64], size[64];
    std::snprintf(what, sizeof what, "%d PLU records", count);
    std::snprintf(size, sizeof size, "%.0f MB", count * sizeof(PluRecord) / 1e6);
    Row(what, Times(ratio), size, "");
  }
}

}  // namespace end_to_end
