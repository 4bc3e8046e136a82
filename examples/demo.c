/*
 * A first host program: connect to a scale, read what it says about itself,
 * set and read its clock, send barcode layouts, items with prices, a
 * department, a unit and a label format, and read each of them back.
 *
 *   demo [address[:port] [work-folder items-file]]   (default 127.0.0.1:33581)
 *
 * With a work folder it also writes the same downloads to a script file
 * instead of a scale, and pushes a text file of items through the string
 * mode (the template comes from the ".lang" file beside the library) and
 * reads the scale's items back into a text file.
 *
 * Written against the public header only; every call below is one a real
 * back-office program makes. Exits 0 when every step worked.
 */
#include <stdio.h>
#include <string.h>

#include <vantrel/vantrel.h>

static int Fail(const char *step, KQ_Link *link) {
  fprintf(stderr, "demo: %s failed (socket error %d)\n", step, KQ_GetLastError());
  KQ_Close(link); /* NULL is fine */
  return 1;
}

static void PrintInfo(const InfoRecord *info) {
  printf("Scale information\n");
  printf("  model      %s\n", info->InaText1);
  printf("  version    %s\n", info->InaText2);
  printf("  send mode  %s\n", info->ConnectType == 1 ? "flow-controlled" : "plain");
  printf("  name       %s / %s (%d)\n", info->InfText1, info->InfText2, (int)info->InfNumber);
}

static void PrintTime(const char *label, const TimeRecord *t) {
  printf("%s %04d-%02d-%02d %02d:%02d:%02d\n", label, (int)t->Year, (int)t->Month, (int)t->Day,
         (int)t->Hour, (int)t->Minute, (int)t->Second);
}

/* Stages three barcode layouts; KQ_SetBarcode then sends them all. */
static void StageBarcodes(void) {
  static const char *const names[] = {"EAN-13 weight", "EAN-13 price", "Code 128 item"};
  static const char *const patterns[] = {"F2NNNNNCWWWWWC", "F2NNNNNCPPPPPC", "NNNNNNNNNNNN"};
  BarcodeRecord bar;
  int i;
  KQ_SetFirstBarcode();
  for (i = 0; i < 3; ++i) {
    KQ_InitBarcode(&bar);
    bar.Number = i + 1;
    strcpy(bar.Name, names[i]);
    strcpy(bar.Pattern, patterns[i]);
    bar.Param1 = 10 * (i + 1);
    KQ_SetNextBarcode(&bar);
  }
}

static int PrintBarcodes(KQ_Link *link) {
  BarcodeRecord bar;
  int count = KQ_GetFirstBarcode(link);
  printf("Barcodes read back: %d\n", count);
  printf("  %-6s %-16s %-8s %s\n", "Number", "Name", "Param1", "Pattern");
  while (KQ_GetNextBarcode(link, &bar)) {
    printf("  %-6d %-16s %-8d %s\n", (int)bar.Number, bar.Name, (int)bar.Param1, bar.Pattern);
  }
  return count;
}

/* Three items with prices and texts; KQ_SetPLU sends them all. */
static void StageItems(void) {
  static const char *const names[] = {"Apples Gala", "Cheddar mature", "Sourdough loaf"};
  static const double prices[] = {2.49, 14.9, 3.2};
  PluRecord plu;
  int i;
  KQ_SetFirstPLU();
  for (i = 0; i < 3; ++i) {
    KQ_InitPLU(&plu);
    plu.Number = 100 + i;
    plu.ItemCode = 2000 + i;
    plu.Unit = i == 2 ? 2 : 1; /* by weight, or by piece */
    plu.Price = prices[i];
    strcpy(plu.Name, names[i]);
    strcpy(plu.Text1, "Keep cool\r\nBest before see label");
    KQ_SetNextPLU(&plu);
  }
}

static int PrintItems(KQ_Link *link) {
  PluRecord plu;
  int count = KQ_GetFirstPLU(link);
  printf("Items read back: %d\n", count);
  printf("  %-6s %-8s %-16s %8s\n", "Number", "Code", "Name", "Price");
  while (KQ_GetNextPLU(link, &plu)) {
    printf("  %-6d %-8d %-16s %8.2f\n", (int)plu.Number, (int)plu.ItemCode, plu.Name, plu.Price);
  }
  return count;
}

/* A department, a unit and a label format with two elements. */
static int SendAndReadSmallTables(KQ_Link *link) {
  DeptRecord dept;
  UnitRecord unit;
  PrintFormatRecord format;
  PrintFormatItemRecord item;

  KQ_InitDept(&dept);
  dept.Number = 3;
  strcpy(dept.Name, "Deli counter");
  KQ_SetFirstDept();
  KQ_SetNextDept(&dept);

  KQ_InitUnit(&unit);
  unit.Number = 1;
  strcpy(unit.Name, "kg");
  KQ_SetFirstUnit();
  KQ_SetNextUnit(&unit);

  KQ_InitPrintFormat(&format);
  format.Number = 1;
  strcpy(format.Name, "Standard 58x40");
  KQ_SetFirstPrintFormat();
  KQ_SetNextPrintFormat(&format);
  KQ_SetFirstPrintFormatItem(1);
  KQ_InitPrintFormatItem(&item);
  item.Value1 = 1; /* first element */
  KQ_SetNextPrintFormatItem(1, &item);
  item.Value1 = 2;
  KQ_SetNextPrintFormatItem(1, &item);

  if (!KQ_SetDept(link) || !KQ_SetUnit(link) || !KQ_SetPrintFormat(link)) return 0;
  if (!KQ_GetDept(link, 0) || !KQ_GetUnit(link, 0) || !KQ_GetPrintFormat(link, 0)) return 0;

  if (KQ_GetFirstDept(link) < 1 || !KQ_GetNextDept(link, &dept)) return 0;
  printf("Department read back: %d %s\n", (int)dept.Number, dept.Name);
  if (KQ_GetFirstUnit(link) < 1 || !KQ_GetNextUnit(link, &unit)) return 0;
  printf("Unit read back:       %d %s\n", (int)unit.Number, unit.Name);
  if (KQ_GetFirstPrintFormat(link) < 1 || !KQ_GetNextPrintFormat(link, &format)) return 0;
  printf("Label format read back: %d %s with %d elements\n", (int)format.Number, format.Name,
         KQ_GetFirstPrintFormatItem(link, format.Number));
  return 1;
}

static void StageEverything(void) {
  StageBarcodes();
  StageItems();
}

/* The same downloads, written to a script file instead of a scale. */
static int WriteScript(const char *folder) {
  char path[1024];
  KQ_Link *script;
  snprintf(path, sizeof path, "%s/demo.ecs", folder);
  script = KQ_OpenFile(NULL, path);
  if (!script) return 0;
  StageEverything();
  if (!KQ_SetBarcode(script) || !KQ_SetPLU(script)) {
    KQ_Close(script);
    return 0;
  }
  KQ_Close(script); /* writes the trailer */
  printf("Script written to %s\n", path);
  return 1;
}

static void PrintFile(const char *path) {
  char line[512];
  FILE *f = fopen(path, "r");
  if (!f) return;
  while (fgets(line, sizeof line, f)) printf("  %s", line);
  fclose(f);
}

/* Text file of items to the scale and back through the string mode. */
static int StringMode(const char *address, const char *folder, const char *items) {
  char back[1024];
  int result;
  snprintf(back, sizeof back, "%s/items_back.txt", folder);
  result = KQs_ToScale_Device_PLU(items, address);
  if (result != 1) {
    fprintf(stderr, "demo: string mode send gave %d\n", result);
    return 0;
  }
  result = KQs_FromScale_Device_PLU(address, back);
  if (result != 1) {
    fprintf(stderr, "demo: string mode read gave %d\n", result);
    return 0;
  }
  printf("String mode: %s sent; the scale's items as text:\n", items);
  PrintFile(back);
  return 1;
}

int main(int argc, char **argv) {
  const char *address = argc > 1 ? argv[1] : "127.0.0.1:33581";
  char target[64];
  InfoRecord info;
  TimeRecord now, clock;
  KQ_Link *link;

  /* Connect time-out, I/O time-out, reserved, buffer size, reserved. */
  link = KQ_Connect(address, 3000, 3000, 3000, 1024, 1024);
  if (!link) return Fail("connect", NULL);
  KQ_GetTargetName(link, target, sizeof target - 1);
  printf("Connected to %s\n", target);

  if (!KQ_GetInfo(link, &info)) return Fail("reading the scale information", link);
  PrintInfo(&info);

  KQ_InitTime(&now);
  if (!KQ_SetTime(link, &now)) return Fail("setting the clock", link);
  PrintTime("Clock set to ", &now);
  if (!KQ_GetTime(link, &clock)) return Fail("reading the clock", link);
  PrintTime("Clock reads  ", &clock);

  StageBarcodes();
  if (!KQ_SetBarcode(link)) return Fail("sending barcodes", link);
  if (!KQ_GetBarcode(link, 0)) return Fail("reading barcodes", link);
  if (PrintBarcodes(link) < 3) return Fail("barcode round trip", link);

  StageItems();
  if (!KQ_SetPLU(link)) return Fail("sending items", link);
  if (!KQ_GetPLU(link, 0)) return Fail("reading items", link);
  if (PrintItems(link) < 3) return Fail("item round trip", link);

  if (!SendAndReadSmallTables(link)) return Fail("departments, units and label formats", link);

  KQ_Close(link);
  printf("Closed.\n");

  if (argc > 3) {
    if (!WriteScript(argv[2])) return Fail("writing the script file", NULL);
    if (!StringMode(address, argv[2], argv[3])) return Fail("string mode", NULL);
  }
  return 0;
}
