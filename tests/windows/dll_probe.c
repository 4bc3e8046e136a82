/* A host of Vantrel.dll as a Windows program that declares the functions
 * itself: it loads a copy of the DLL by path with LoadLibraryA, takes each
 * function with GetProcAddress under its plain name and calls it through a
 * pointer of the library's calling convention (__stdcall on 32-bit). It
 * prints what the DLL's start-up produced: the captions of two window runs
 * (interface strings 1 and 2, from the ".lang" file beside the DLL) and
 * whether the string mode found a template. Given a folder as well, it
 * moves there after the load and prints what Vantrel_TxDevice returns
 * (1: the ".ini" beside the DLL named an item file that exists). */
#include <windows.h>

#include <stdio.h>

#include <vantrel/vantrel.h>

typedef int(VANTREL_CALL *SetHandlerFn)(KQ_ProgressHandler, void *);
typedef int(VANTREL_CALL *AddFn)(KQ_Link *);
typedef int(VANTREL_CALL *SetWindowFn)(void *, int);
typedef int(VANTREL_CALL *GetWindowFn)(int, void *, int);
typedef void(VANTREL_CALL *FreeFn)(void);
typedef int(VANTREL_CALL *AddPluFn)(const char *);
typedef int(VANTREL_CALL *TxDeviceFn)(const char *, const char *);
typedef int(VANTREL_CALL *ConvertFn)(const char *, char *);

static void VANTREL_CALL OnProgress(void *user, int event, int row, int column, const char *text) {
  (void)user;
  (void)row;
  (void)column;
  if (event == KQ_PROGRESS_CAPTION) printf("caption:%s\n", text);
}

static FARPROC Symbol(HMODULE lib, const char *name) {
  FARPROC sym = GetProcAddress(lib, name);
  if (!sym) fprintf(stderr, "dll_probe: %s missing\n", name);
  return sym;
}

int main(int argc, char **argv) {
  HMODULE lib;
  SetHandlerFn setHandler;
  AddFn addNoCheck;
  SetWindowFn setPluWindow;
  GetWindowFn getPluWindow;
  FreeFn freeDevice;
  AddPluFn addPlu;
  TxDeviceFn txDevice;
  ConvertFn toUtf8;
  char utf8[256];
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: dll_probe DLL [FOLDER]\n");
    return 2;
  }
  lib = LoadLibraryA(argv[1]);
  if (!lib) {
    fprintf(stderr, "dll_probe: cannot load %s (%lu)\n", argv[1], GetLastError());
    return 2;
  }
  setHandler = (SetHandlerFn)(void (*)(void))Symbol(lib, "KQ_SetProgressHandler");
  addNoCheck = (AddFn)(void (*)(void))Symbol(lib, "KQ_AddDevice_NoCheck");
  setPluWindow = (SetWindowFn)(void (*)(void))Symbol(lib, "KQ_SetPLU_Window");
  getPluWindow = (GetWindowFn)(void (*)(void))Symbol(lib, "KQ_GetPLU_Window");
  freeDevice = (FreeFn)(void (*)(void))Symbol(lib, "KQ_FreeDevice");
  addPlu = (AddPluFn)(void (*)(void))Symbol(lib, "KQs_String_Add_PLU");
  txDevice = (TxDeviceFn)(void (*)(void))Symbol(lib, "Vantrel_TxDevice");
  toUtf8 = (ConvertFn)(void (*)(void))Symbol(lib, "KQ_GB2312toUTF8");
  if (!setHandler || !addNoCheck || !setPluWindow || !getPluWindow || !freeDevice || !addPlu ||
      !txDevice || !toUtf8) {
    return 2;
  }
  if (argc == 3 && !SetCurrentDirectoryA(argv[2])) {
    fprintf(stderr, "dll_probe: cannot change to %s\n", argv[2]);
    return 2;
  }
  /* Two arguments of a stdcall function: called with the wrong
     * convention the stack would be off by 8 bytes after each call. */
  printf("convert:%d", toUtf8("\xBC\xDB\xB8\xF1", utf8));
  printf(" %s\n", utf8);
  setHandler(OnProgress, NULL);
  /* One entry without a link: its row fails at once, which is all a
     * caption needs. */
  addNoCheck(NULL);
  setPluWindow(NULL, 1);
  getPluWindow(0, NULL, 1);
  freeDevice();
  /* -1: no template in the interface strings; -3: a template, but no file. */
  printf("template:%d\n", addPlu("C:\\nonexistent\\items.txt"));
  if (argc == 3) printf("txdevice:%d\n", txDevice("127.0.0.1:1", NULL));
  fflush(stdout);
  FreeLibrary(lib);
  return 0;
}
