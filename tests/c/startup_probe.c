/* Loads a copy of the library by path, the way a host does, and prints what
 * its load-time start-up produced: the caption of two window runs (their
 * titles are interface strings 1 and 2) and whether the string mode found a
 * template. Given a folder as well, it moves there after the load and
 * prints what Vantrel_TxDevice("127.0.0.1:1", NULL) returns: 1 when the
 * settings file beside the library named an item file that exists (the
 * connection is then refused), 2 when the default item file was looked
 * for. Used by the start-up tests, which run it in a child process so that
 * every load starts from a fresh process. */
#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <vantrel/vantrel.h>

typedef int(VANTREL_CALL *SetHandlerFn)(KQ_ProgressHandler, void *);
typedef int(VANTREL_CALL *AddFn)(KQ_Link *);
typedef int(VANTREL_CALL *SetWindowFn)(void *, int);
typedef int(VANTREL_CALL *GetWindowFn)(int, void *, int);
typedef void(VANTREL_CALL *FreeFn)(void);
typedef int(VANTREL_CALL *AddPluFn)(const char *);
typedef int(VANTREL_CALL *TxDeviceFn)(const char *, const char *);

static void VANTREL_CALL OnProgress(void *user, int event, int row, int column, const char *text) {
  (void)user;
  (void)row;
  (void)column;
  if (event == KQ_PROGRESS_CAPTION) printf("caption:%s\n", text);
}

static void *Symbol(void *lib, const char *name) {
  void *sym = dlsym(lib, name);
  if (!sym) fprintf(stderr, "startup_probe: %s missing\n", name);
  return sym;
}

int main(int argc, char **argv) {
  void *lib;
  SetHandlerFn setHandler;
  AddFn addNoCheck;
  SetWindowFn setPluWindow;
  GetWindowFn getPluWindow;
  FreeFn freeDevice;
  AddPluFn addPlu;
  TxDeviceFn txDevice;
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: startup_probe LIBRARY [FOLDER]\n");
    return 2;
  }
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "startup_probe: %s\n", dlerror());
    return 2;
  }
  *(void **)&setHandler = Symbol(lib, "KQ_SetProgressHandler");
  *(void **)&addNoCheck = Symbol(lib, "KQ_AddDevice_NoCheck");
  *(void **)&setPluWindow = Symbol(lib, "KQ_SetPLU_Window");
  *(void **)&getPluWindow = Symbol(lib, "KQ_GetPLU_Window");
  *(void **)&freeDevice = Symbol(lib, "KQ_FreeDevice");
  *(void **)&addPlu = Symbol(lib, "KQs_String_Add_PLU");
  *(void **)&txDevice = Symbol(lib, "Vantrel_TxDevice");
  if (!setHandler || !addNoCheck || !setPluWindow || !getPluWindow || !freeDevice || !addPlu ||
      !txDevice) {
    return 2;
  }
  if (argc == 3 && chdir(argv[2]) != 0) {
    fprintf(stderr, "startup_probe: cannot change to %s\n", argv[2]);
    return 2;
  }
  setHandler(OnProgress, NULL);
  /* One entry without a link: its row fails at once, which is all a
     * caption needs. */
  addNoCheck(NULL);
  setPluWindow(NULL, 1);
  getPluWindow(0, NULL, 1);
  freeDevice();
  /* -1: no template in the interface strings; -3: a template, but no file. */
  printf("template:%d\n", addPlu("/nonexistent/items.txt"));
  if (argc == 3) printf("txdevice:%d\n", txDevice("127.0.0.1:1", NULL));
  fflush(stdout);
  dlclose(lib);
  return 0;
}
