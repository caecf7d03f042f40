// Preloaded into the browser by scripts/web frames: the count of processors is the count this
// process may run on (its affinity), as on a machine that has only those. SwiftShader sizes its
// rasteriser's thread pool from sysconf's count of online processors; under `taskset` alone it
// would start a thread for every core of the host and spin them on the two it is given.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <unistd.h>

static long AffinityCount(void) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  return CPU_COUNT(&set);
}

long sysconf(int name) {
  static long (*real)(int);
  if (!real) real = (long (*)(int))dlsym(RTLD_NEXT, "sysconf");
  if (name == _SC_NPROCESSORS_ONLN || name == _SC_NPROCESSORS_CONF) {
    const long n = AffinityCount();
    if (n > 0) return n;
  }
  return real(name);
}

int get_nprocs(void) {
  const long n = AffinityCount();
  return n > 0 ? (int)n : 1;
}

int get_nprocs_conf(void) { return get_nprocs(); }
