/*
 * A first host program: connect to a scale, read what it says about itself,
 * set and read its clock, send three barcode layouts and read them back.
 *
 *   demo [address[:port]]      (default 127.0.0.1:33581)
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

    KQ_Close(link);
    printf("Closed.\n");
    return 0;
}
