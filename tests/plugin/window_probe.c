/* Loads a copy of the library by path and runs one window variant without a
 * progress handler, so that the core looks for its window plugin; prints
 * "window:" and the result. The plugin tests run it in a child process. */
#include <dlfcn.h>
#include <stdio.h>

#include <vantrel/vantrel.h>

int main(int argc, char **argv) {
  void *lib;
  int (*addNoCheck)(KQ_Link *);
  int (*setPluWindow)(void *, int);
  void (*freeDevice)(void);
  if (argc != 2) {
    fprintf(stderr, "usage: window_probe LIBRARY\n");
    return 2;
  }
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "window_probe: %s\n", dlerror());
    return 2;
  }
  *(void **)&addNoCheck = dlsym(lib, "KQ_AddDevice_NoCheck");
  *(void **)&setPluWindow = dlsym(lib, "KQ_SetPLU_Window");
  *(void **)&freeDevice = dlsym(lib, "KQ_FreeDevice");
  if (!addNoCheck || !setPluWindow || !freeDevice) return 2;
  /* One entry without a link: its row fails at once. */
  addNoCheck(NULL);
  printf("window:%d\n", setPluWindow(NULL, 1));
  fflush(stdout);
  freeDevice();
  return 0;
}
