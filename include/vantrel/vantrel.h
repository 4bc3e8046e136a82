/*
 * Vantrel: communication library for networked label-printing price scales.
 *
 * A host program loads libvantrel.so and calls the plain C functions below to
 * find scales, open links to them and move the scale's tables both ways.
 * Usable from C99 and C++.
 *
 * Thread rule: a link is used by one thread at a time; different links may be
 * used from different threads at once. The process-wide stores (staging lists,
 * font and bitmap stores, custom definition, discovery and device lists,
 * string-mode and command-file texts) are filled from one thread and are not
 * changed while a transfer runs.
 *
 * Results: link and table functions return 1 for success and 0 for failure;
 * functions that create links return a link or NULL; GetFirst functions return
 * a count. No function reports failure any other way, and none throws.
 *
 * Downloads: every function that sends to a scale (Set, Clear, the window
 * variants' sends, the string mode and the command files) succeeds only when
 * the scale has confirmed what it was sent, on every link with a scale at the
 * other end (TCP, serial, USB; see KQ_SetDownloadConfirm), and refuses,
 * sending nothing, records the wire would corrupt (see "Every link" under
 * KQ_Connect). "Sent" in the results below means that.
 *
 * Records are plain structures with 4-byte packing; their sizes and offsets
 * are part of the interface and are checked at compile time below. Texts are
 * zero-terminated byte strings in the host's code page; a text field of W
 * bytes holds at most W - 1 bytes of text.
 *
 * Files: every file the library reads (fonts, bitmaps, custom definitions,
 * answer files, item and command files, the interface strings and the
 * settings file) must be a regular file of at most 64 MiB; anything else
 * (a device, a pipe, a folder, a larger file) counts as a file that cannot
 * be opened. Every file it writes reports a failed or short write, the
 * close included, with its function's failure result.
 */
#ifndef VANTREL_VANTREL_H
#define VANTREL_VANTREL_H

#include <stddef.h>
#include <stdint.h>

#include "vantrel/version.h"

#if defined(_WIN32)
#  if defined(VANTREL_BUILDING)
#    define VANTREL_API __declspec(dllexport)
#  else
#    define VANTREL_API __declspec(dllimport)
#  endif
#else
#  define VANTREL_API __attribute__((visibility("default")))
#endif

/* Calling convention of every function below and of the progress handler.
 * 32-bit Windows: __stdcall with undecorated export names (Vantrel.dll
 * exports "KQ_Connect", not "_KQ_Connect@12"), which is what hosts that
 * declare the functions themselves assume (VB6 Declare, Delphi stdcall,
 * .NET P/Invoke's default); a progress handler given from such a host is
 * __stdcall as well. Everywhere else there is only one convention and the
 * macro is empty. A host that declares a function itself uses the same
 * convention: VANTREL_API int VANTREL_CALL Name(...). */
#if defined(_WIN32) && !defined(_WIN64)
#  define VANTREL_CALL __stdcall
#else
#  define VANTREL_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An open connection to one scale (or to a pair of script files standing in
 * for one). Opaque: created by the connection functions, ended by KQ_Close or
 * KQ_FreeDevice, and not to be used afterwards. */
typedef struct KQ_Link KQ_Link;

/* Compile-time layout checks that also work in C99, which has no
 * _Static_assert: a failed condition declares an array of negative size. */
#if defined(__cplusplus)
#  define VANTREL_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#  define VANTREL_SA_CAT2(a, b) a##b
#  define VANTREL_SA_CAT(a, b) VANTREL_SA_CAT2(a, b)
#  define VANTREL_STATIC_ASSERT(cond, msg) \
     typedef char VANTREL_SA_CAT(vantrel_static_assert_, __LINE__)[(cond) ? 1 : -1]
#endif

#pragma pack(push, 4)

/* ---- records: begin ---------------------------------------------------- */
/* One barcode layout the scale can print. */
typedef struct BarcodeRecord {
    int32_t Number;
    char Name[256];
    int32_t Param1;
    int32_t Param2;
    int32_t Param3;
    int32_t Param4;
    char Pattern[25];           /* 24 pattern characters and the terminator */
    unsigned char reserved[3];  /* keeps the record at 304 bytes; never sent */
} BarcodeRecord;
VANTREL_STATIC_ASSERT(sizeof(BarcodeRecord) == 304, "BarcodeRecord size");
VANTREL_STATIC_ASSERT(offsetof(BarcodeRecord, Number) == 0, "BarcodeRecord.Number");
VANTREL_STATIC_ASSERT(offsetof(BarcodeRecord, Name) == 4, "BarcodeRecord.Name");
VANTREL_STATIC_ASSERT(offsetof(BarcodeRecord, Param1) == 260, "BarcodeRecord.Param1");
VANTREL_STATIC_ASSERT(offsetof(BarcodeRecord, Param2) == 264, "BarcodeRecord.Param2");
VANTREL_STATIC_ASSERT(offsetof(BarcodeRecord, Param3) == 268, "BarcodeRecord.Param3");
VANTREL_STATIC_ASSERT(offsetof(BarcodeRecord, Param4) == 272, "BarcodeRecord.Param4");
VANTREL_STATIC_ASSERT(offsetof(BarcodeRecord, Pattern) == 276, "BarcodeRecord.Pattern");
VANTREL_STATIC_ASSERT(offsetof(BarcodeRecord, reserved) == 301, "BarcodeRecord.reserved");

/* What the scale says about itself; only the Inf part can be written back. */
typedef struct InfoRecord {
    char InaText1[256];
    char InaText2[256];
    int32_t ConnectType;        /* 1 asks for the flow-controlled send mode */
    char InfText1[256];
    char InfText2[256];
    int32_t InfNumber;
    char InfText3[256];         /* read only */
} InfoRecord;
VANTREL_STATIC_ASSERT(sizeof(InfoRecord) == 1288, "InfoRecord size");
VANTREL_STATIC_ASSERT(offsetof(InfoRecord, InaText1) == 0, "InfoRecord.InaText1");
VANTREL_STATIC_ASSERT(offsetof(InfoRecord, InaText2) == 256, "InfoRecord.InaText2");
VANTREL_STATIC_ASSERT(offsetof(InfoRecord, ConnectType) == 512, "InfoRecord.ConnectType");
VANTREL_STATIC_ASSERT(offsetof(InfoRecord, InfText1) == 516, "InfoRecord.InfText1");
VANTREL_STATIC_ASSERT(offsetof(InfoRecord, InfText2) == 772, "InfoRecord.InfText2");
VANTREL_STATIC_ASSERT(offsetof(InfoRecord, InfNumber) == 1028, "InfoRecord.InfNumber");
VANTREL_STATIC_ASSERT(offsetof(InfoRecord, InfText3) == 1032, "InfoRecord.InfText3");

/* One item (PLU) of the scale's price list. */
typedef struct PluRecord {
    int32_t Number;
    int32_t ItemCode;
    char Index[24];
    int32_t Unit;
    double Price;
    double Cost;
    double Tare;
    int32_t B1_Print;
    int32_t B1_Bar;
    int32_t B1_BarFlag;
    int32_t B2_Print;
    int32_t B2_Bar;
    int32_t B2_BarFlag;
    int32_t Class;              /* 9 after KQ_InitPLU */
    char Name[256];
    char Text1[256];
    char Text2[256];
    char Text3[256];
    char Text4[256];
    char Text5[256];
    char Text6[256];
    char Text7[256];
    int32_t PS_SaleDate;
    int32_t PS_SaleTime;
    int32_t PS_PackDate;
    int32_t PS_PackTime;
    int32_t PS_ShelfDate;
    int32_t PC_SaleDate;
    int32_t PC_SaleTime;
    int32_t PC_PackDate;
    int32_t PC_PackTime;
    int32_t PC_ShelfDate;
    int32_t DF_LowerSort;
    int32_t DF_UpperSort;
    double DF_LowerNumber;
    double DF_UpperNumber;
    int32_t DA1_Sort;
    int32_t DA1_Day;
    double DA1_LowerLimit;
    double DA1_UpperLimit;
    double DA1_Number;
    int32_t DA2_Sort;
    int32_t DA2_Day;
    double DA2_LowerLimit;
    double DA2_UpperLimit;
    double DA2_Number;
    int32_t DA3_Sort;
    int32_t DA3_Day;
    double DA3_LowerLimit;
    double DA3_UpperLimit;
    double DA3_Number;
    int32_t DA4_Sort;
    int32_t DA4_Day;
    double DA4_LowerLimit;
    double DA4_UpperLimit;
    double DA4_Number;
    int32_t TaxType;
    int32_t TaxRate;
    int32_t SspValue1;
    int32_t SspValue2;
    int32_t SspValue3;
    int32_t SspValue4;
} PluRecord;
VANTREL_STATIC_ASSERT(sizeof(PluRecord) == 2352, "PluRecord size");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Number) == 0, "PluRecord.Number");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, ItemCode) == 4, "PluRecord.ItemCode");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Index) == 8, "PluRecord.Index");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Unit) == 32, "PluRecord.Unit");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Price) == 36, "PluRecord.Price");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Cost) == 44, "PluRecord.Cost");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Tare) == 52, "PluRecord.Tare");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, B1_Print) == 60, "PluRecord.B1_Print");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, B1_Bar) == 64, "PluRecord.B1_Bar");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, B1_BarFlag) == 68, "PluRecord.B1_BarFlag");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, B2_Print) == 72, "PluRecord.B2_Print");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, B2_Bar) == 76, "PluRecord.B2_Bar");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, B2_BarFlag) == 80, "PluRecord.B2_BarFlag");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Class) == 84, "PluRecord.Class");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Name) == 88, "PluRecord.Name");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Text1) == 344, "PluRecord.Text1");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Text2) == 600, "PluRecord.Text2");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Text3) == 856, "PluRecord.Text3");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Text4) == 1112, "PluRecord.Text4");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Text5) == 1368, "PluRecord.Text5");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Text6) == 1624, "PluRecord.Text6");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, Text7) == 1880, "PluRecord.Text7");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, PS_SaleDate) == 2136, "PluRecord.PS_SaleDate");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, PS_SaleTime) == 2140, "PluRecord.PS_SaleTime");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, PS_PackDate) == 2144, "PluRecord.PS_PackDate");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, PS_PackTime) == 2148, "PluRecord.PS_PackTime");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, PS_ShelfDate) == 2152, "PluRecord.PS_ShelfDate");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, PC_SaleDate) == 2156, "PluRecord.PC_SaleDate");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, PC_SaleTime) == 2160, "PluRecord.PC_SaleTime");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, PC_PackDate) == 2164, "PluRecord.PC_PackDate");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, PC_PackTime) == 2168, "PluRecord.PC_PackTime");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, PC_ShelfDate) == 2172, "PluRecord.PC_ShelfDate");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DF_LowerSort) == 2176, "PluRecord.DF_LowerSort");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DF_UpperSort) == 2180, "PluRecord.DF_UpperSort");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DF_LowerNumber) == 2184, "PluRecord.DF_LowerNumber");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DF_UpperNumber) == 2192, "PluRecord.DF_UpperNumber");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA1_Sort) == 2200, "PluRecord.DA1_Sort");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA1_Day) == 2204, "PluRecord.DA1_Day");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA1_LowerLimit) == 2208, "PluRecord.DA1_LowerLimit");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA1_UpperLimit) == 2216, "PluRecord.DA1_UpperLimit");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA1_Number) == 2224, "PluRecord.DA1_Number");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA2_Sort) == 2232, "PluRecord.DA2_Sort");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA2_Day) == 2236, "PluRecord.DA2_Day");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA2_LowerLimit) == 2240, "PluRecord.DA2_LowerLimit");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA2_UpperLimit) == 2248, "PluRecord.DA2_UpperLimit");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA2_Number) == 2256, "PluRecord.DA2_Number");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA3_Sort) == 2264, "PluRecord.DA3_Sort");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA3_Day) == 2268, "PluRecord.DA3_Day");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA3_LowerLimit) == 2272, "PluRecord.DA3_LowerLimit");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA3_UpperLimit) == 2280, "PluRecord.DA3_UpperLimit");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA3_Number) == 2288, "PluRecord.DA3_Number");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA4_Sort) == 2296, "PluRecord.DA4_Sort");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA4_Day) == 2300, "PluRecord.DA4_Day");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA4_LowerLimit) == 2304, "PluRecord.DA4_LowerLimit");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA4_UpperLimit) == 2312, "PluRecord.DA4_UpperLimit");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, DA4_Number) == 2320, "PluRecord.DA4_Number");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, TaxType) == 2328, "PluRecord.TaxType");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, TaxRate) == 2332, "PluRecord.TaxRate");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, SspValue1) == 2336, "PluRecord.SspValue1");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, SspValue2) == 2340, "PluRecord.SspValue2");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, SspValue3) == 2344, "PluRecord.SspValue3");
VANTREL_STATIC_ASSERT(offsetof(PluRecord, SspValue4) == 2348, "PluRecord.SspValue4");

/* One item class. */
typedef struct ClassRecord {
    int32_t Number;
    char Name[256];
    int32_t Value1;             /* 10 after KQ_InitClass */
} ClassRecord;
VANTREL_STATIC_ASSERT(sizeof(ClassRecord) == 264, "ClassRecord size");
VANTREL_STATIC_ASSERT(offsetof(ClassRecord, Number) == 0, "ClassRecord.Number");
VANTREL_STATIC_ASSERT(offsetof(ClassRecord, Name) == 4, "ClassRecord.Name");
VANTREL_STATIC_ASSERT(offsetof(ClassRecord, Value1) == 260, "ClassRecord.Value1");

/* One department. */
typedef struct DeptRecord {
    int32_t Number;
    char Name[256];
} DeptRecord;
VANTREL_STATIC_ASSERT(sizeof(DeptRecord) == 260, "DeptRecord size");
VANTREL_STATIC_ASSERT(offsetof(DeptRecord, Number) == 0, "DeptRecord.Number");
VANTREL_STATIC_ASSERT(offsetof(DeptRecord, Name) == 4, "DeptRecord.Name");

/* One unit of sale. */
typedef struct UnitRecord {
    int32_t Number;
    char Name[256];
    int32_t Value1;             /* 2 after KQ_InitUnit */
    double Value2;              /* 1.0 after KQ_InitUnit */
} UnitRecord;
VANTREL_STATIC_ASSERT(sizeof(UnitRecord) == 272, "UnitRecord size");
VANTREL_STATIC_ASSERT(offsetof(UnitRecord, Number) == 0, "UnitRecord.Number");
VANTREL_STATIC_ASSERT(offsetof(UnitRecord, Name) == 4, "UnitRecord.Name");
VANTREL_STATIC_ASSERT(offsetof(UnitRecord, Value1) == 260, "UnitRecord.Value1");
VANTREL_STATIC_ASSERT(offsetof(UnitRecord, Value2) == 264, "UnitRecord.Value2");

/* One entry of the SCP table: three plain integers. */
typedef struct ScpRecord {
    int32_t Value1;
    int32_t Value2;
    int32_t Value3;
} ScpRecord;
VANTREL_STATIC_ASSERT(sizeof(ScpRecord) == 12, "ScpRecord size");
VANTREL_STATIC_ASSERT(offsetof(ScpRecord, Value1) == 0, "ScpRecord.Value1");
VANTREL_STATIC_ASSERT(offsetof(ScpRecord, Value2) == 4, "ScpRecord.Value2");
VANTREL_STATIC_ASSERT(offsetof(ScpRecord, Value3) == 8, "ScpRecord.Value3");

/* One entry of the TR1 table; laid out like DeptRecord. */
typedef struct Tr1Record {
    int32_t Number;
    char Name[256];
} Tr1Record;
VANTREL_STATIC_ASSERT(sizeof(Tr1Record) == 260, "Tr1Record size");
VANTREL_STATIC_ASSERT(offsetof(Tr1Record, Number) == 0, "Tr1Record.Number");
VANTREL_STATIC_ASSERT(offsetof(Tr1Record, Name) == 4, "Tr1Record.Name");

/* One entry of the TC1 table: five texts, a time stamp and four values. */
typedef struct Tc1Record {
    int32_t Number;
    char Text1[256];
    char Text2[256];
    char Text3[256];
    char Text4[256];
    char Text5[256];
    double Value1;
    int32_t Value2;
    int32_t Year;               /* full year; travels as year - 2000 */
    int32_t Month;
    int32_t Day;
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
    int32_t Value3;
    double Value4;
} Tc1Record;
VANTREL_STATIC_ASSERT(sizeof(Tc1Record) == 1332, "Tc1Record size");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Number) == 0, "Tc1Record.Number");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Text1) == 4, "Tc1Record.Text1");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Text2) == 260, "Tc1Record.Text2");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Text3) == 516, "Tc1Record.Text3");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Text4) == 772, "Tc1Record.Text4");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Text5) == 1028, "Tc1Record.Text5");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Value1) == 1284, "Tc1Record.Value1");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Value2) == 1292, "Tc1Record.Value2");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Year) == 1296, "Tc1Record.Year");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Month) == 1300, "Tc1Record.Month");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Day) == 1304, "Tc1Record.Day");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Hour) == 1308, "Tc1Record.Hour");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Minute) == 1312, "Tc1Record.Minute");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Second) == 1316, "Tc1Record.Second");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Value3) == 1320, "Tc1Record.Value3");
VANTREL_STATIC_ASSERT(offsetof(Tc1Record, Value4) == 1324, "Tc1Record.Value4");

/* One entry of the TS1 table: a time stamp, nine texts and six values. */
typedef struct Ts1Record {
    int32_t Year;               /* full year; travels as year - 2000 */
    int32_t Month;
    int32_t Day;
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
    int32_t Value1;
    char Text1[256];
    double Value2;
    double Value3;
    double Value4;
    int32_t Value5;
    int32_t Value6;
    char Text2[256];
    char Text3[256];
    char Text4[256];
    char Text5[256];
    char Text6[256];
    char Text7[256];
    char Text8[256];
    char Text9[256];
    int32_t RecordNumber;       /* the greatest one read is what KQ_GetTS1 returns */
} Ts1Record;
VANTREL_STATIC_ASSERT(sizeof(Ts1Record) == 2368, "Ts1Record size");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Year) == 0, "Ts1Record.Year");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Month) == 4, "Ts1Record.Month");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Day) == 8, "Ts1Record.Day");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Hour) == 12, "Ts1Record.Hour");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Minute) == 16, "Ts1Record.Minute");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Second) == 20, "Ts1Record.Second");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Value1) == 24, "Ts1Record.Value1");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Text1) == 28, "Ts1Record.Text1");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Value2) == 284, "Ts1Record.Value2");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Value3) == 292, "Ts1Record.Value3");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Value4) == 300, "Ts1Record.Value4");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Value5) == 308, "Ts1Record.Value5");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Value6) == 312, "Ts1Record.Value6");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Text2) == 316, "Ts1Record.Text2");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Text3) == 572, "Ts1Record.Text3");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Text4) == 828, "Ts1Record.Text4");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Text5) == 1084, "Ts1Record.Text5");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Text6) == 1340, "Ts1Record.Text6");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Text7) == 1596, "Ts1Record.Text7");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Text8) == 1852, "Ts1Record.Text8");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, Text9) == 2108, "Ts1Record.Text9");
VANTREL_STATIC_ASSERT(offsetof(Ts1Record, RecordNumber) == 2364, "Ts1Record.RecordNumber");

/* One sales-report detail line together with a copy of its report header. */
typedef struct ReportRecord {
    int32_t Year;               /* header part; full year, travels as year - 2000 */
    int32_t Month;
    int32_t Day;
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
    int32_t ReportNumber;
    int32_t Header8;
    int32_t Header9;
    int32_t Detail1;            /* detail part */
    double Detail2;
    int32_t Detail3;
    int32_t Detail4;
    int32_t Detail5;
    double Detail6;
    double Detail7;
    int32_t Detail8;
    int32_t Detail9;
    double Detail10;
    char Detail11[256];
    char Detail12[256];
    char Detail13[256];
    char Detail14[256];
    double Detail15;
    char Detail16[16];
} ReportRecord;
VANTREL_STATIC_ASSERT(sizeof(ReportRecord) == 1140, "ReportRecord size");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Year) == 0, "ReportRecord.Year");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Month) == 4, "ReportRecord.Month");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Day) == 8, "ReportRecord.Day");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Hour) == 12, "ReportRecord.Hour");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Minute) == 16, "ReportRecord.Minute");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Second) == 20, "ReportRecord.Second");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, ReportNumber) == 24, "ReportRecord.ReportNumber");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Header8) == 28, "ReportRecord.Header8");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Header9) == 32, "ReportRecord.Header9");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail1) == 36, "ReportRecord.Detail1");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail2) == 40, "ReportRecord.Detail2");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail3) == 48, "ReportRecord.Detail3");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail4) == 52, "ReportRecord.Detail4");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail5) == 56, "ReportRecord.Detail5");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail6) == 60, "ReportRecord.Detail6");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail7) == 68, "ReportRecord.Detail7");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail8) == 76, "ReportRecord.Detail8");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail9) == 80, "ReportRecord.Detail9");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail10) == 84, "ReportRecord.Detail10");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail11) == 92, "ReportRecord.Detail11");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail12) == 348, "ReportRecord.Detail12");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail13) == 604, "ReportRecord.Detail13");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail14) == 860, "ReportRecord.Detail14");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail15) == 1116, "ReportRecord.Detail15");
VANTREL_STATIC_ASSERT(offsetof(ReportRecord, Detail16) == 1124, "ReportRecord.Detail16");

/* One label format. Param4 sits last in memory but travels between TextA
 * and TextB on the wire; hosts depend on this memory order. */
typedef struct PrintFormatRecord {
    int32_t Number;
    char Name[256];
    int32_t Param1;
    int32_t Param2;
    int32_t Param3;
    char TextA[16][256];
    char TextB[16][256];
    int32_t Param4;
} PrintFormatRecord;
VANTREL_STATIC_ASSERT(sizeof(PrintFormatRecord) == 8468, "PrintFormatRecord size");
VANTREL_STATIC_ASSERT(offsetof(PrintFormatRecord, Number) == 0, "PrintFormatRecord.Number");
VANTREL_STATIC_ASSERT(offsetof(PrintFormatRecord, Name) == 4, "PrintFormatRecord.Name");
VANTREL_STATIC_ASSERT(offsetof(PrintFormatRecord, Param1) == 260, "PrintFormatRecord.Param1");
VANTREL_STATIC_ASSERT(offsetof(PrintFormatRecord, Param2) == 264, "PrintFormatRecord.Param2");
VANTREL_STATIC_ASSERT(offsetof(PrintFormatRecord, Param3) == 268, "PrintFormatRecord.Param3");
VANTREL_STATIC_ASSERT(offsetof(PrintFormatRecord, TextA) == 272, "PrintFormatRecord.TextA");
VANTREL_STATIC_ASSERT(offsetof(PrintFormatRecord, TextB) == 4368, "PrintFormatRecord.TextB");
VANTREL_STATIC_ASSERT(offsetof(PrintFormatRecord, Param4) == 8464, "PrintFormatRecord.Param4");

/* One element placed on a label format, as twelve opaque integers. */
typedef struct PrintFormatItemRecord {
    int32_t Value1;
    int32_t Value2;
    int32_t Value3;
    int32_t Value4;
    int32_t Value5;
    int32_t Value6;
    int32_t Value7;
    int32_t Value8;
    int32_t Value9;
    int32_t Value10;
    int32_t Value11;
    int32_t Value12;
} PrintFormatItemRecord;
VANTREL_STATIC_ASSERT(sizeof(PrintFormatItemRecord) == 48, "PrintFormatItemRecord size");
VANTREL_STATIC_ASSERT(offsetof(PrintFormatItemRecord, Value1) == 0, "PrintFormatItemRecord.Value1");
VANTREL_STATIC_ASSERT(offsetof(PrintFormatItemRecord, Value12) == 44, "PrintFormatItemRecord.Value12");

/* One record of the host-defined custom table; the loaded definition picks
 * which slots travel and in which order. */
typedef struct CustomRecord {
    int32_t Id;
    char Text[40][256];
    int32_t Int[40];
    double Dec[40];
} CustomRecord;
VANTREL_STATIC_ASSERT(sizeof(CustomRecord) == 10724, "CustomRecord size");
VANTREL_STATIC_ASSERT(offsetof(CustomRecord, Id) == 0, "CustomRecord.Id");
VANTREL_STATIC_ASSERT(offsetof(CustomRecord, Text) == 4, "CustomRecord.Text");
VANTREL_STATIC_ASSERT(offsetof(CustomRecord, Int) == 10244, "CustomRecord.Int");
VANTREL_STATIC_ASSERT(offsetof(CustomRecord, Dec) == 10404, "CustomRecord.Dec");

/* The scale's clock, in local time. */
typedef struct TimeRecord {
    int32_t Year;               /* full year; travels as year - 2000 */
    int32_t Month;              /* 1..12 */
    int32_t Day;
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
} TimeRecord;
VANTREL_STATIC_ASSERT(sizeof(TimeRecord) == 24, "TimeRecord size");
VANTREL_STATIC_ASSERT(offsetof(TimeRecord, Year) == 0, "TimeRecord.Year");
VANTREL_STATIC_ASSERT(offsetof(TimeRecord, Second) == 20, "TimeRecord.Second");

/* ---- records: end ------------------------------------------------------ */

#pragma pack(pop)

/* ---- version ------------------------------------------------------------ */

/* "major.minor.patch" of the loaded library, for a host's log; compare it
 * with VANTREL_VERSION_STRING of the header the host was built with. A
 * static text: never NULL, never to be freed. Any thread. */
VANTREL_API const char *VANTREL_CALL Vantrel_Version(void);

/* ---- field descriptions ------------------------------------------------- */

/* What a field of a table's record holds and how it travels. */
#define VANTREL_FIELD_INTEGER 1  /* int32_t, signed decimal on the wire */
#define VANTREL_FIELD_REAL 2     /* double, "M,D" (M / 10^D) on the wire */
#define VANTREL_FIELD_TEXT 3     /* char[width]; CR LF travels as VT */
#define VANTREL_FIELD_RAW_TEXT 4 /* char[width], written as it is */
#define VANTREL_FIELD_YEAR 5     /* int32_t full year; travels as year - 2000 */

/* Flags of a field. */
#define VANTREL_FIELD_KEY 1      /* the field a scale identifies a record by */
#define VANTREL_FIELD_DETAIL 2   /* sales reports: on the detail (RES) line,
                                    not the report's header (REP) line */

/* One field of a table's record, for hosts that move records by name
 * (files, forms, other languages) without a table of their own. */
typedef struct VantrelField {
    const char *name;   /* as the record structure names it: "Price" */
    int type;           /* VANTREL_FIELD_INTEGER ... VANTREL_FIELD_YEAR */
    int width;          /* bytes in the record: 4, 8, or the text field's
                           width with its terminating zero */
    int offset;         /* bytes from the start of the record */
    int position;       /* place on the record line: 1 is the field after
                           the table code */
    int flags;          /* VANTREL_FIELD_KEY, VANTREL_FIELD_DETAIL */
} VantrelField;

/* The fields of a table in the order they travel. table is one of
 * "barcode", "plu", "class", "dept", "unit", "scp", "tr1", "tc1", "ts1",
 * "custom", "report", "printformat" and "printformatitem", in any case,
 * "_" and "-" ignored. Sets *fields to an array of the returned count that
 * the library keeps: for every table but the custom one for the life of the
 * process; for the custom table, the fields of the loaded definition, valid
 * until the next KQ_LoadCustom or Vantrel_GetFields("custom") after one.
 * Returns the count (0 for the custom table before a definition is loaded),
 * or -1 for an unknown table or a NULL argument, *fields then NULL. Any
 * thread, but not while KQ_LoadCustom runs. */
VANTREL_API int VANTREL_CALL Vantrel_GetFields(const char *table, const VantrelField **fields);

/* ---- code-page converters ----------------------------------------------- */

/* Converts a zero-terminated code page 936 (GBK, which contains GB2312) text
 * into UTF-8. dst must hold 256 bytes. Returns the bytes written including the
 * terminating zero (1 for an empty text), or 0 for a null source or
 * destination, a text that does not convert, or one that needs more than 256
 * UTF-16 code units or 256 output bytes. On 0 the destination is left untouched. */
VANTREL_API int VANTREL_CALL KQ_GB2312toUTF8(const char *src, char *dst);
/* The reverse conversion, with the same limits and results. */
VANTREL_API int VANTREL_CALL KQ_UTF8toGB2312(const char *src, char *dst);

/* ---- barcode table ------------------------------------------------------ */
/* Every flat table has this family of eight. Staging lists are process-wide;
 * upload lists belong to the link that read them. A null link, or one that is
 * not open, makes every function that takes a link return 0 without sending.
 * n of Clear and Get is passed to the scale unchanged (written unsigned, so
 * -1 travels as 4294967295). */

/* Fills the record with its defaults (Pattern "A000A000A000A000A000A000"). */
VANTREL_API int VANTREL_CALL KQ_InitBarcode(BarcodeRecord *record);
/* Asks the scale to clear the table. 1 when both clear lines were sent. */
VANTREL_API int VANTREL_CALL KQ_ClearBarcode(KQ_Link *link, int n);
/* Empties the staging list. 1. */
VANTREL_API int VANTREL_CALL KQ_SetFirstBarcode(void);
/* Appends a copy of the record to the staging list. 1. */
VANTREL_API int VANTREL_CALL KQ_SetNextBarcode(const BarcodeRecord *record);
/* Sends the staging list. 1 when every line and the end line were sent. */
VANTREL_API int VANTREL_CALL KQ_SetBarcode(KQ_Link *link);
/* Reads the table into the link's upload list. 1 when the scale's end line
 * came and was acknowledged; 0 otherwise, keeping what arrived (walkable
 * while the link stays open). "What arrived" counts only lines known to be
 * this answer's: on a link out of step (an earlier call timed out, see
 * KQ_Connect) the lines are held until an END line shows whose answer they
 * are, and held lines that no END line claimed when the call fails (a
 * time-out, the deadline) are dropped, not kept. Every Get of every table
 * keeps what arrived this way. */
VANTREL_API int VANTREL_CALL KQ_GetBarcode(KQ_Link *link, int n);
/* Rewinds the walk. Number of records in the upload list. */
VANTREL_API int VANTREL_CALL KQ_GetFirstBarcode(KQ_Link *link);
/* Copies the record under the cursor and moves on. 0 at the end. A walk
 * not restarted after a new upload begins at the first record. */
VANTREL_API int VANTREL_CALL KQ_GetNextBarcode(KQ_Link *link, BarcodeRecord *record);

/* ---- links: TCP --------------------------------------------------------- */
/* address: dotted IPv4 address, optionally ":" and a port (default 33581);
 * no host names (a text that is not an address becomes 255.255.255.255).
 * Waits at most connectTimeoutMs (not negative) for the connection, then
 * 100 ms, then reads the scale information record, for at most twice
 * ioTimeoutMs in all (5000 ms stands for an ioTimeoutMs of 0): a scale
 * whose ConnectType is 1 gets the flow-controlled send mode, any other
 * answer (or none) the plain mode; a scale still sending that answer when
 * the time is up is given up on as one that never ends it.
 * Escaped line ends (backslash CR backslash LF) are accepted in that first
 * answer too.
 * ioTimeoutMs bounds every single wait of the link, each receive and each
 * send (0: no bound; negative: no link), not a whole transfer: a scale that
 * keeps sending is bounded by the upload limits below and by the 1 MiB line
 * bound instead. bufferSize (1 to 16777216, 16 MiB) is the socket buffer
 * size and the most bytes handed to one socket call; outside that range the
 * link is not created. reserved1 and reserved2 have no effect. NULL for a
 * NULL address, when no connection could be made, or when the information
 * read closed the link again (a scale that never ended it).
 *
 * bufferSize and speed: being the kernel's socket buffer, it also caps
 * what is in flight on the link. With 1024 about 1 KB is, so a path with a
 * 20 ms round trip carries about 50 kB/s, whatever the scale could take;
 * on loopback 100,000 PLU records download at about 0.55 M lines/s with
 * 1024 and 1.45 M with 65536, and upload at about 40k lines/s with 1024
 * and 1.7 M with 65536 (into a link's list that held them once before;
 * about 0.7 M into a new link's, whose memory is fresh). 65536 is
 * recommended;
 * smaller values only for a scale that needs them. Downloads hand the
 * socket whole record lines in batches of up to 64 KiB (plain mode), and
 * small sends are not held back (TCP_NODELAY).
 *
 * Every link, of every kind:
 * - An upload (every table, the nested ones, the information, clock and RW
 *   reads, the clock read of KQ_Close) fails once it has brought 1,000,000
 *   lines or lines filling 512 MiB of records (each line counted as the
 *   larger of its own length and its table's record size; an empty line
 *   counts as any other), or once all uploads of the process together would
 *   hold more than 2 GiB (512 MiB in a 32-bit process; a link's upload list
 *   holds its share until the link is destroyed), whichever comes first;
 *   KQ_SetUploadLimits sets these. What arrived is kept as after a
 *   time-out, and the link is closed, since the scale is out of step with
 *   it (KQ_GetLastError: EMSGSIZE).
 * - A receive that times out leaves the link open but out of step: before
 *   its next command the link drops what it has already received, and until
 *   an END line arrives, an END line naming another table than the one
 *   asked for ends the late answer, which is skipped with the lines before
 *   it. An END naming the table asked for, or none, ends the upload.
 * - A download (a Set or Clear function, a window variant's send to one
 *   scale, a string-mode or command-file send) is done only once the scale
 *   has confirmed it. After its last line the link makes one confirming
 *   exchange, the clock read KQ_Close also makes ("UPL\tTIM\t" out, the
 *   scale's lines up to its END line in, "UPL\tEND\t" out, what they carry
 *   unused); a scale handles its lines in order, so its answer proves that
 *   it took every line before it. One exchange per call, on TCP (both send
 *   modes), serial and USB links; script-file links have no scale and write
 *   exactly what they did before. No answer within the link's time-out (a
 *   scale that stopped handling lines, or keeps the connection and drops
 *   them): the call fails, KQ_GetLastError gives ETIMEDOUT (on serial and
 *   USB links too) and the link is out of step as after any timed-out
 *   receive; the scale may or may not hold what it was sent. A scale that
 *   closes or resets the connection: the call fails and the link is not
 *   open. A scale that keeps sending lines holds the exchange one more
 *   ioTimeoutMs at most (then ETIMEDOUT, the link out of step), and the
 *   link's transfer deadline (KQ_SetTransferDeadline) bounds it as any
 *   other wait of the call. On a link with ioTimeoutMs 0 the exchange waits as
 *   long as the scale takes, as every receive there does. A scale found
 *   gone between pieces of a long download (checked without waiting) fails
 *   it as well. KQ_SetDownloadConfirm turns the exchange off for one link.
 * - Nothing is sent that the wire would corrupt. Before the first line of a
 *   download every record it sends is checked, and one the wire cannot
 *   carry as it is refuses the whole download: nothing is sent, the staged
 *   records stay as they are, the call fails and KQ_GetLastError gives
 *   EINVAL. Such a record holds a text (up to its zero byte) with a TAB
 *   (it would split the field) or a CR or LF that is not part of a CR LF
 *   pair (it would end the line early; a pair travels as VT, except in the
 *   two texts of KQ_SetInfo and the barcode Pattern, which travel as they
 *   are and so may hold no CR or LF at all), or a real that is NaN,
 *   infinite or larger than 9,999,999 in magnitude (the writer would send
 *   it as 0). 9999999 and -9999999 travel. The staging functions still
 *   take every record and give the results they always did; what they see
 *   of each one is kept for its downloads, which then need not read a big
 *   staging once more before they begin. This holds for every table, the print
 *   formats' items, the custom table's texts and DEC fields, KQ_SetInfo and
 *   KQ_SetRWText.
 * - On a flow-controlled link, a flow-control request that the scale left
 *   unanswered through all its attempts closes the link. */
VANTREL_API KQ_Link *VANTREL_CALL KQ_Connect(const char *address, int connectTimeoutMs, int ioTimeoutMs,
                                int reserved1, int bufferSize, int reserved2);
/* As KQ_Connect, but returns the link also when the connection failed (it is
 * then not open); NULL only for a NULL address or when no link could be
 * created. */
VANTREL_API KQ_Link *VANTREL_CALL KQ_Connect_NoCheck(const char *address, int connectTimeoutMs,
                                        int ioTimeoutMs, int reserved1, int bufferSize,
                                        int reserved2);
/* Ends a link of any kind: reads the scale's clock once (only when the link
 * is open; a scale that keeps sending lines holds that read for about one
 * ioTimeoutMs at most), then destroys the link; a TCP connection is shut
 * down gracefully, waiting at most the link's ioTimeoutMs for the scale's
 * own close. NULL does
 * nothing. The handle must not be used afterwards. */
VANTREL_API void VANTREL_CALL KQ_Close(KQ_Link *link);
/* Bounds every host call on the link (of any kind) in time: each one that
 * takes the link, from KQ_GetPLU to KQ_Close, and each row of a window run
 * on it (its information read included), ends within ms milliseconds of
 * its start, however the scale behaves; one that could not finish by then
 * fails with KQ_GetLastError ETIMEDOUT and leaves the link open but out of
 * step, as after a receive time-out (see KQ_Connect). This bounds the call
 * where ioTimeoutMs bounds only each single wait: a scale that trickles a
 * line now and then never lets a wait pass. 0, the default, sets no bound.
 * Returns 1; 0 for a NULL link or a negative ms. */
VANTREL_API int VANTREL_CALL KQ_SetTransferDeadline(KQ_Link *link, int ms);
/* Sets the limits every upload is held to (see KQ_Connect): records, the
 * lines one upload may bring (default 1,000,000); bytesPerLink, the bytes
 * of records one upload on a link may fill (default 536870912, 512 MiB);
 * bytesTotal, what all uploads of the process together may hold in their
 * links' upload lists (default 2147483648, 2 GiB, in a 64-bit process and
 * 536870912 in a 32-bit one). An upload that would pass any of them fails
 * as described there (EMSGSIZE, the link closed). 0 keeps a value as it
 * is. Returns 1; 0, changing nothing, when a value is negative. Call it
 * while no transfer runs. */
VANTREL_API int VANTREL_CALL KQ_SetUploadLimits(long long records, long long bytesPerLink,
                                                long long bytesTotal);
/* 1 when the link is not NULL and open. A TCP link stops being open when the
 * scale closes or resets the connection (seen by a receive, a failed send
 * or the check after a download), when KQ_GetPeerName fails, when a scale
 * sends more than 1 MiB without a line end, or without a flow-control reply
 * while the link waits for one (the link then gives up on it), when an
 * upload passes its limits, and when a flow-control request goes unanswered
 * through all its attempts. A send or receive time-out leaves it open. */
VANTREL_API int VANTREL_CALL KQ_IsConnected(KQ_Link *link);
/* The three name functions write "address:port" into buffer: at most
 * maxChars bytes of it (all of it when maxChars is 0xFFFFFFFF) and a zero
 * byte, so buffer must hold maxChars + 1 bytes (text length + 1 for
 * 0xFFFFFFFF). They return 1 on success and 0 for a NULL link or buffer, a
 * link that is not TCP, or when there is no name. */
/* Remote address of an open TCP link; a failed lookup closes the link. */
VANTREL_API int VANTREL_CALL KQ_GetPeerName(KQ_Link *link, char *buffer, unsigned int maxChars);
/* Local address of an open TCP link. */
VANTREL_API int VANTREL_CALL KQ_GetSockName(KQ_Link *link, char *buffer, unsigned int maxChars);
/* The address the link was connected to; also after it closed. */
VANTREL_API int VANTREL_CALL KQ_GetTargetName(KQ_Link *link, char *buffer, unsigned int maxChars);
/* Forces the send mode of a TCP link: type 1 flow-controlled, anything else
 * plain; applies from the next line. 0 for NULL; 1 otherwise (links of other
 * kinds are left unchanged). */
VANTREL_API int VANTREL_CALL KQ_SetConnectType(KQ_Link *link, int type);
/* Turns the confirming exchange after every download (see "Every link"
 * under KQ_Connect) off (on 0) or on (any other value) for this link, for a
 * host that needs the exchange of a download exactly as it went without it:
 * the END line is then the last byte, and only a scale already found gone,
 * without waiting, fails the download. It is on for every new TCP, serial
 * and USB link; a script-file link has no scale to confirm and stays off.
 * Returns the setting before the call (1 on, 0 off), or -1 for a NULL link
 * or one that is not open. */
VANTREL_API int VANTREL_CALL KQ_SetDownloadConfirm(KQ_Link *link, int on);
/* The last socket error of the calling thread, as an errno value (0 when
 * none yet). It is saved in a per-thread slot the moment a socket call of
 * the library fails, so later calls cannot overwrite it with unrelated
 * values, and each thread sees only its own failures. A receive or send
 * that ran out of time reports ETIMEDOUT (and so does a download a serial
 * or USB scale did not confirm in time), a refused connection ECONNREFUSED,
 * a peer that closed or reset the connection ECONNRESET, a peer that sent
 * more than 1 MiB without a line end (or without a flow-control reply), or
 * an upload beyond its limits, EMSGSIZE; a download refused for a record
 * the wire cannot carry, or a TCP bufferSize outside its range, EINVAL; a
 * script-file link whose script could not be written, the system's error
 * of that write (ENOSPC for a full disk; on Windows its Win32 error code,
 * such as 112, ERROR_DISK_FULL). Where it is set: only by a call that fails, and only on its own thread.
 * A call that succeeds leaves it as it was before the call, whatever its
 * own checks met on the way (the time-out that ends KQ_FindDeviceUDP's
 * collection, the scale's close at the end of KQ_Close, a flow-control
 * listening pass that heard nothing before one that did); so do KQ_Close
 * when its clock read succeeded or was not made, and KQ_FreeDevice. A
 * window run's rows keep their own errors (KQ_GetDeviceError); the calling
 * thread's stays as it was. Successful calls do not clear it either. */
VANTREL_API int VANTREL_CALL KQ_GetLastError(void);
/* The flow-controlled send mode traces each step of its exchange with the
 * scale (allowance requests and replies, chunks sent), one line per step,
 * password lines masked as "PAS\t******". By default the lines go to
 * standard output. With a handler set they go to the handler instead and
 * nothing is written to standard output: line is one trace line without
 * its line end, valid only during the call. The handler may be called from
 * any thread the library traces on (a window run has one per scale), one
 * call at a time; it must not call KQ_SetTraceHandler. NULL restores
 * standard output. Returns 1. */
typedef void (VANTREL_CALL *KQ_TraceHandler)(void *user, const char *line);
VANTREL_API int VANTREL_CALL KQ_SetTraceHandler(KQ_TraceHandler handler, void *user);

/* ---- links: serial and USB --------------------------------------------- */
/* Serial and USB links work with every table function, like TCP links, and
 * end with KQ_Close. They have no target name and no peer address
 * (KQ_GetTargetName and KQ_GetPeerName return 0 for them), and
 * KQ_SetConnectType changes nothing on them and returns 1.
 *
 * Serial link on numbered port n, counting from 1: port n is /dev/ttyS{n-1},
 * so port 1 (COM1) is /dev/ttyS0.
 *   baudRate: a rate the port driver has a name for: 50, 75, 110, 134, 150,
 *     200, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600,
 *     115200, 230400, 460800, 500000, 576000, 921600, 1000000, 1152000,
 *     1500000, 2000000, 2500000, 3000000, 3500000 or 4000000. Any other
 *     (14400, 56000, 128000 and 256000 among them) cannot be set: NULL.
 *   stopBits: 0 one, 1 one and a half (set as two, the nearest the driver
 *     offers), 2 two. parity: 0 none, 1 odd, 2 even, 3 mark, 4 space.
 *     byteSize: 5 to 8. Any other value: NULL.
 *   The port runs in raw mode with XON/XOFF flow control on in both
 *   directions (DC1 and DC3 are taken by the driver, never seen as data).
 *   readTimeoutMs bounds each byte of a receive (a line cut off by it is
 *   dropped); writeTimeoutMs bounds each send as a whole, also while the
 *   scale holds the line with XOFF. 0 or less waits not at all.
 *   inQueueSize and outQueueSize are accepted and have no effect: the
 *   driver's queues cannot be sized here.
 * The port is taken exclusively: NULL when it does not exist, cannot be
 * opened, or is in use by another program or another link. */
VANTREL_API KQ_Link *VANTREL_CALL KQ_OpenSerialPort(int port, int baudRate, int stopBits, int parity,
                                       int byteSize, int readTimeoutMs, int writeTimeoutMs,
                                       int inQueueSize, int outQueueSize);
/* As KQ_OpenSerialPort, for any serial device path: a USB serial adapter
 * (/dev/ttyUSB0), a pseudo-terminal. NULL for a NULL path. */
VANTREL_API KQ_Link *VANTREL_CALL KQ_OpenSerialDevice(const char *path, int baudRate, int stopBits,
                                         int parity, int byteSize, int readTimeoutMs,
                                         int writeTimeoutMs, int inQueueSize,
                                         int outQueueSize);
/* USB link on the bulk endpoints of the last connected device with this
 * vendor and product id (0 to 65535; other values match nothing), through
 * the USB runtime libusb-1.0 (libusb-1.0.so.0), loaded when first needed: the
 * library works without it, and USB links then fail to open. Configuration 1
 * is set and interface 0 claimed. inEndpoint and outEndpoint are endpoint
 * numbers; the direction bit is set for reads and cleared for writes
 * (endpoint 1 reads from 0x81). timeoutMs bounds every bulk transfer (0 or
 * less: 1 ms). bufferSize, the largest single transfer in bytes, must be 1
 * or more. A send goes out in transfers of at most bufferSize bytes; a
 * transfer that moves no byte fails the send. Received bytes are kept
 * between receives, so a line cut off by a time-out is completed by the next
 * receive. NULL when there is no runtime, no matching device, the device
 * refuses configuration 1 or interface 0, or bufferSize is below 1. */
VANTREL_API KQ_Link *VANTREL_CALL KQ_OpenUsb(int vendorId, int productId, int inEndpoint, int outEndpoint,
                                int timeoutMs, int bufferSize);

/* ---- links: script files ------------------------------------------------ */
/* Opens a link that stands in for a scale. Everything the table functions
 * would send is written to scriptFile (created or truncated, readable and
 * writable by its owner only, since it may hold passwords: mode 0600 on
 * POSIX systems, the folder's rights on Windows; it starts with
 * "ECS\tVER\t100\t" and ends with "END\tECS\t"), except the
 * "UPL" request lines; each upload is answered from the download block of
 * its table ("DWL", TAB, code, TAB ... up to the "END" line) in answerFile,
 * searched from the start of the file on every request, so a script written
 * earlier serves as an answer file. Either name may be NULL: without a
 * script file downloads and clears fail, without an answer file uploads
 * fail. NULL when neither file opens.
 * The answer file is read when the link opens: when both names denote the
 * same file, the uploads are answered from what it held before the script
 * replaced it. KQ_Close answers its clock reading from a "TIM" block when
 * the answer file has one. Every send writes at once, the trailer with it
 * in a regular file, so the call whose lines (or whose trailer) do not fit
 * on a full disk fails, and KQ_Close has nothing left to write; after a
 * failed write every later send fails too, and the script keeps what was
 * written whole, with its trailer where that fits. */
VANTREL_API KQ_Link *VANTREL_CALL KQ_OpenFile(const char *answerFile, const char *scriptFile);

/* ---- discovery ---------------------------------------------------------- */
/* UDP search: broadcasts the query "UDP\t\r\n" five times to
 * 255.255.255.255:queryPort from localPort (0 picks a free one) and collects
 * replies "UDP <port> [name]" that come from queryPort, each one restarting a
 * wait of timeoutMs (0 or below waits 3000 ms), for 20 times timeoutMs in
 * all, at most 60 s (never less than one wait) and at most 4,096 datagrams,
 * so that a host that keeps sending cannot hold the call. The device list
 * window's search (Vantrel_TxList) is bounded the same way. The found scales form a list
 * of "address:port" texts in byte-wise order, each listed once. Returns the
 * count (0 when nobody answered), or 0 when the socket could not be set up or
 * a query not sent; the list then keeps what the previous search left.
 * When localPort equals queryPort the search's own queries are not taken
 * for replies. */
VANTREL_API int VANTREL_CALL KQ_FindDeviceUDP(int queryPort, int localPort, int timeoutMs);
/* Rewinds the walk over the found scales. Their count. */
VANTREL_API int VANTREL_CALL KQ_FindFirstDeviceUDP(void);
/* Copies the next found scale into buffer: at most maxChars bytes
 * (0xFFFFFFFF: all of it) and a terminating zero. 0 at the end. */
VANTREL_API int VANTREL_CALL KQ_FindNextDeviceUDP(char *buffer, unsigned int maxChars);
/* TCP search, for scales that call in: listens on listenPort (1 to 65535)
 * on every local address. 1 on success; 0 for a port outside that range or
 * when the port cannot be taken (nothing is left open then). */
VANTREL_API int VANTREL_CALL KQ_FindDeviceTCP(int listenPort);
/* Waits at most timeoutMs for a scale to call in and returns a link on that
 * connection: plain send mode, no target name, buffers of bufferSize bytes
 * and I/O time-outs of timeoutMs. NULL when none called in (or nobody
 * listens). End the link with KQ_Close. reserved1 and reserved2 have no
 * effect. */
VANTREL_API KQ_Link *VANTREL_CALL KQ_FindNextDeviceTCP(int timeoutMs, int reserved1, int bufferSize,
                                          int reserved2);
/* Stops listening: 0 when a listening socket was closed, -1 otherwise. */
VANTREL_API int VANTREL_CALL KQ_EndFindDeviceTCP(void);

/* ---- device list -------------------------------------------------------- */
/* The links that the window variants below work on, one row and one worker
 * thread each, in the order they were added. A link in the list belongs to
 * it: KQ_FreeDevice destroys it, and the host does not close it itself.
 * Add each link once: a link added twice is listed twice (in a window run
 * its rows take turns on it) but destroyed once. Change the list only from the
 * thread that calls the window variants, never while one runs. */

/* Appends an open link. 0, adding nothing, for NULL or a link not open. */
VANTREL_API int VANTREL_CALL KQ_AddDevice(KQ_Link *link);
/* Appends the link unchecked, NULL included (shown as "unknown", its
 * transfer fails). 1. */
VANTREL_API int VANTREL_CALL KQ_AddDevice_NoCheck(KQ_Link *link);
/* Number of entries. */
VANTREL_API int VANTREL_CALL KQ_DeviceCount(void);
/* Empties the list without closing anything; the host owns the links
 * again. 1. */
VANTREL_API int VANTREL_CALL KQ_ResetDevice(void);
/* Reads the clock of each open link once (as KQ_Close does), then destroys
 * every link in the list, each once. The links are closed at the same time
 * (up to 64 at once), so the call takes about as long as the slowest link,
 * not the sum of them. Returns when all are destroyed; leaves the list
 * empty. */
VANTREL_API void VANTREL_CALL KQ_FreeDevice(void);

/* ---- scale information, clock, RW spec, RW text, password ---------------- */
/* A NULL link, or one that is not open, makes every function here that takes
 * a link return 0 without sending; so does a NULL record or buffer. */

/* Sets all 1288 bytes to zero. */
VANTREL_API int VANTREL_CALL KQ_InitInfo(InfoRecord *record);
/* Sends InfText1, InfText2 (as they are, line breaks included) and
 * InfNumber. 1 when all three lines were sent. */
VANTREL_API int VANTREL_CALL KQ_SetInfo(KQ_Link *link, const InfoRecord *record);
/* Reads the scale information record (zeroed first). 1 when the scale's end
 * line came and was acknowledged. */
VANTREL_API int VANTREL_CALL KQ_GetInfo(KQ_Link *link, InfoRecord *record);

/* Fills the record with the current local date and time. */
VANTREL_API int VANTREL_CALL KQ_InitTime(TimeRecord *record);
/* Sets the scale's clock. 1 when all three lines were sent. */
VANTREL_API int VANTREL_CALL KQ_SetTime(KQ_Link *link, const TimeRecord *record);
/* Reads the scale's clock into record, prefilled with the local time so that
 * fields the scale leaves out keep it. 1 when the scale's end line came and
 * was acknowledged. */
VANTREL_API int VANTREL_CALL KQ_GetTime(KQ_Link *link, TimeRecord *record);

/* Sets the scale's setting number to value. 1 when all three lines were sent. */
VANTREL_API int VANTREL_CALL KQ_SetRWSpec(KQ_Link *link, int number, int value);
/* Reads setting number into *value, which is left as it was when the scale
 * does not send that setting. 1 when the scale's end line came. */
VANTREL_API int VANTREL_CALL KQ_GetRWSpec(KQ_Link *link, int number, int *value);
/* Sets the scale's text number (line breaks travel as VT). */
VANTREL_API int VANTREL_CALL KQ_SetRWText(KQ_Link *link, int number, const char *text);
/* Reads text number into text, a buffer of 256 bytes (at most 255 bytes and
 * a zero); left as it was when the scale does not send that text. */
VANTREL_API int VANTREL_CALL KQ_GetRWText(KQ_Link *link, int number, char *text);
/* Sets password number. Passwords above 9999999 are refused: 0, nothing
 * sent. The flow-controlled mode's diagnostic output masks password lines. */
VANTREL_API int VANTREL_CALL KQ_SetPassword(KQ_Link *link, int number, int password);

/* ---- PLU, classes, departments, units, SCP, TR1, TC1, TS1 ---------------- */
/* Each table has the barcode table's family of eight with the same results:
 * Init fills the record with its defaults (1); Clear sends the clear lines
 * (1 when both went out); SetFirst empties the staging list (1); SetNext
 * stages a copy (1); Set sends the staging list (1 when the end line went
 * out); Get reads the table into the link's upload list (1 when the scale's
 * end line came and was acknowledged, else 0 keeping what arrived, as
 * KQ_GetBarcode says); GetFirst
 * rewinds the walk and returns the count; GetNext copies the record under
 * the cursor (1, or 0 at the end). A field missing at the end of a received
 * line keeps its Init default; one present but not a number reads as 0. */

/* PLU items. Init: all zero, Class 9. */
VANTREL_API int VANTREL_CALL KQ_InitPLU(PluRecord *record);
VANTREL_API int VANTREL_CALL KQ_ClearPLU(KQ_Link *link, int n);       /* 1 when sent */
VANTREL_API int VANTREL_CALL KQ_SetFirstPLU(void);                    /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetNextPLU(const PluRecord *record);  /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetPLU(KQ_Link *link);                /* 1 when all sent */
VANTREL_API int VANTREL_CALL KQ_GetPLU(KQ_Link *link, int n);         /* 1 when complete */
VANTREL_API int VANTREL_CALL KQ_GetFirstPLU(KQ_Link *link);           /* record count */
VANTREL_API int VANTREL_CALL KQ_GetNextPLU(KQ_Link *link, PluRecord *record); /* 1, 0 at end */

/* Classes. Init: Value1 10. */
VANTREL_API int VANTREL_CALL KQ_InitClass(ClassRecord *record);
VANTREL_API int VANTREL_CALL KQ_ClearClass(KQ_Link *link, int n);         /* 1 when sent */
VANTREL_API int VANTREL_CALL KQ_SetFirstClass(void);                      /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetNextClass(const ClassRecord *record);  /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetClass(KQ_Link *link);                  /* 1 when all sent */
VANTREL_API int VANTREL_CALL KQ_GetClass(KQ_Link *link, int n);           /* 1 when complete */
VANTREL_API int VANTREL_CALL KQ_GetFirstClass(KQ_Link *link);             /* record count */
VANTREL_API int VANTREL_CALL KQ_GetNextClass(KQ_Link *link, ClassRecord *record); /* 1, 0 at end */

/* Departments. Init: all zero. */
VANTREL_API int VANTREL_CALL KQ_InitDept(DeptRecord *record);
VANTREL_API int VANTREL_CALL KQ_ClearDept(KQ_Link *link, int n);        /* 1 when sent */
VANTREL_API int VANTREL_CALL KQ_SetFirstDept(void);                     /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetNextDept(const DeptRecord *record);  /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetDept(KQ_Link *link);                 /* 1 when all sent */
VANTREL_API int VANTREL_CALL KQ_GetDept(KQ_Link *link, int n);          /* 1 when complete */
VANTREL_API int VANTREL_CALL KQ_GetFirstDept(KQ_Link *link);            /* record count */
VANTREL_API int VANTREL_CALL KQ_GetNextDept(KQ_Link *link, DeptRecord *record); /* 1, 0 at end */

/* Units. Init: Value1 2, Value2 1.0; a received Value1 or Value2 that is
 * present but empty or not a number reads as 0 or 0.0. */
VANTREL_API int VANTREL_CALL KQ_InitUnit(UnitRecord *record);
VANTREL_API int VANTREL_CALL KQ_ClearUnit(KQ_Link *link, int n);        /* 1 when sent */
VANTREL_API int VANTREL_CALL KQ_SetFirstUnit(void);                     /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetNextUnit(const UnitRecord *record);  /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetUnit(KQ_Link *link);                 /* 1 when all sent */
VANTREL_API int VANTREL_CALL KQ_GetUnit(KQ_Link *link, int n);          /* 1 when complete */
VANTREL_API int VANTREL_CALL KQ_GetFirstUnit(KQ_Link *link);            /* record count */
VANTREL_API int VANTREL_CALL KQ_GetNextUnit(KQ_Link *link, UnitRecord *record); /* 1, 0 at end */

/* SCP table. Init: all zero. */
VANTREL_API int VANTREL_CALL KQ_InitSCP(ScpRecord *record);
VANTREL_API int VANTREL_CALL KQ_ClearSCP(KQ_Link *link, int n);       /* 1 when sent */
VANTREL_API int VANTREL_CALL KQ_SetFirstSCP(void);                    /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetNextSCP(const ScpRecord *record);  /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetSCP(KQ_Link *link);                /* 1 when all sent */
VANTREL_API int VANTREL_CALL KQ_GetSCP(KQ_Link *link, int n);         /* 1 when complete */
VANTREL_API int VANTREL_CALL KQ_GetFirstSCP(KQ_Link *link);           /* record count */
VANTREL_API int VANTREL_CALL KQ_GetNextSCP(KQ_Link *link, ScpRecord *record); /* 1, 0 at end */

/* TR1 table. Init: all zero. */
VANTREL_API int VANTREL_CALL KQ_InitTR1(Tr1Record *record);
VANTREL_API int VANTREL_CALL KQ_ClearTR1(KQ_Link *link, int n);       /* 1 when sent */
VANTREL_API int VANTREL_CALL KQ_SetFirstTR1(void);                    /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetNextTR1(const Tr1Record *record);  /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetTR1(KQ_Link *link);                /* 1 when all sent */
VANTREL_API int VANTREL_CALL KQ_GetTR1(KQ_Link *link, int n);         /* 1 when complete */
VANTREL_API int VANTREL_CALL KQ_GetFirstTR1(KQ_Link *link);           /* record count */
VANTREL_API int VANTREL_CALL KQ_GetNextTR1(KQ_Link *link, Tr1Record *record); /* 1, 0 at end */

/* TC1 table. Init: Year 2000, Month 1, Day 1; the year travels minus 2000. */
VANTREL_API int VANTREL_CALL KQ_InitTC1(Tc1Record *record);
VANTREL_API int VANTREL_CALL KQ_ClearTC1(KQ_Link *link, int n);       /* 1 when sent */
VANTREL_API int VANTREL_CALL KQ_SetFirstTC1(void);                    /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetNextTC1(const Tc1Record *record);  /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetTC1(KQ_Link *link);                /* 1 when all sent */
VANTREL_API int VANTREL_CALL KQ_GetTC1(KQ_Link *link, int n);         /* 1 when complete */
VANTREL_API int VANTREL_CALL KQ_GetFirstTC1(KQ_Link *link);           /* record count */
VANTREL_API int VANTREL_CALL KQ_GetNextTC1(KQ_Link *link, Tc1Record *record); /* 1, 0 at end */

/* TS1 table. Init: Year 2000, Month 1, Day 1; the year travels minus 2000.
 * Its upload differs: the result is a record number, and a failed upload
 * leaves the upload list empty. */
VANTREL_API int VANTREL_CALL KQ_InitTS1(Ts1Record *record);
VANTREL_API int VANTREL_CALL KQ_ClearTS1(KQ_Link *link, int n);       /* 1 when sent */
VANTREL_API int VANTREL_CALL KQ_SetFirstTS1(void);                    /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetNextTS1(const Ts1Record *record);  /* 1 */
VANTREL_API int VANTREL_CALL KQ_SetTS1(KQ_Link *link);                /* 1 when all sent */
/* The greatest non-zero RecordNumber read, -1 when none carried one, 0 on
 * failure (list emptied). */
VANTREL_API int VANTREL_CALL KQ_GetTS1(KQ_Link *link, int n);
/* KQ_GetTS1 with n 0, then clears: n = the result when above 0, n = 0 when
 * it is -1, no clear on failure. The result of the upload. */
VANTREL_API int VANTREL_CALL KQ_GetTS1_Clear(KQ_Link *link);
VANTREL_API int VANTREL_CALL KQ_GetFirstTS1(KQ_Link *link);           /* record count */
VANTREL_API int VANTREL_CALL KQ_GetNextTS1(KQ_Link *link, Ts1Record *record); /* 1, 0 at end */

/* Many records of one flat table staged in one call, as count calls of its
 * SetNext would stage them: records points to count records of the table's
 * record type, one after the other, each copied whole (what its downloads
 * will check of it noted, as SetNext does).
 * table is one of "plu", "barcode", "class", "dept", "unit", "scp", "tr1",
 * "tc1", "ts1" and "custom", named as for Vantrel_GetFields (any case, "_"
 * and "-" ignored). Returns count (0 stages nothing), or -1 for a NULL or
 * unknown table, a negative count, or NULL records with count above 0:
 * nothing is staged then. Should memory run out part way, -1 with the records before
 * that staged. Call SetFirst first to replace the list rather than add to
 * it. The staging lists' thread rule applies. */
VANTREL_API int VANTREL_CALL Vantrel_SetNextRecords(const char *table, const void *records,
                                                    int count);

/* ---- sales reports, print formats, custom table, fonts and bitmaps ------- */
/* Sales reports are upload only. Each detail line the scale sends becomes
 * one record carrying a copy of its report's header. */

/* Fills the record with its defaults (Year 2000, Month 1, Day 1). 1. */
VANTREL_API int VANTREL_CALL KQ_InitReport(ReportRecord *record);
/* Asks the scale to clear reports. 1 when both clear lines were sent. */
VANTREL_API int VANTREL_CALL KQ_ClearReport(KQ_Link *link, int n);
/* Reads the reports into the link's report list. The greatest report number
 * received, -1 when no report came; 0 on failure, leaving the list empty.
 * (A success whose greatest report number is 0 also gives 0.) */
VANTREL_API int VANTREL_CALL KQ_GetReport(KQ_Link *link, int n);
/* KQ_GetReport with n = 1, then, when its result is above 0, the clear of
 * that many. The result of the upload. */
VANTREL_API int VANTREL_CALL KQ_GetReport_Clear(KQ_Link *link);
/* Rewinds the walk. Number of records in the report list. */
VANTREL_API int VANTREL_CALL KQ_GetFirstReport(KQ_Link *link);
/* Copies the record under the cursor and moves on. 0 at the end. */
VANTREL_API int VANTREL_CALL KQ_GetNextReport(KQ_Link *link, ReportRecord *record);

/* Print formats: each format travels with the items staged under its
 * Number. Staging is process-wide; what was read belongs to the link. */

/* Fills the record with its defaults (Param1 1, Param2 40, Param3 30,
 * Param4 1). 1. */
VANTREL_API int VANTREL_CALL KQ_InitPrintFormat(PrintFormatRecord *record);
/* Fills the item with its defaults (Value5 1, Value9 20, Value10 20,
 * Value11 200, Value12 50). 1. */
VANTREL_API int VANTREL_CALL KQ_InitPrintFormatItem(PrintFormatItemRecord *record);
/* Asks the scale to clear print formats. 1 when both clear lines were sent. */
VANTREL_API int VANTREL_CALL KQ_ClearPrintFormat(KQ_Link *link, int n);
/* Empties the format staging and every staged item list. 1. */
VANTREL_API int VANTREL_CALL KQ_SetFirstPrintFormat(void);
/* Appends a copy of the format to the staging. 1. */
VANTREL_API int VANTREL_CALL KQ_SetNextPrintFormat(const PrintFormatRecord *record);
/* Empties the items staged under number. 1. */
VANTREL_API int VANTREL_CALL KQ_SetFirstPrintFormatItem(int number);
/* Appends a copy of the item under number. 1. Items under a number that no
 * staged format carries are not sent. */
VANTREL_API int VANTREL_CALL KQ_SetNextPrintFormatItem(int number, const PrintFormatItemRecord *record);
/* Sends every staged format, each followed by its items. 1 when all was sent. */
VANTREL_API int VANTREL_CALL KQ_SetPrintFormat(KQ_Link *link);
/* Reads formats and their items into the link. 1 when the scale's end line
 * came and was acknowledged; 0 otherwise, keeping what arrived. */
VANTREL_API int VANTREL_CALL KQ_GetPrintFormat(KQ_Link *link, int n);
/* Rewinds the format walk. Number of formats read. */
VANTREL_API int VANTREL_CALL KQ_GetFirstPrintFormat(KQ_Link *link);
/* Copies the format under the cursor and moves on. 0 at the end. */
VANTREL_API int VANTREL_CALL KQ_GetNextPrintFormat(KQ_Link *link, PrintFormatRecord *record);
/* Rewinds the item walk of number. Number of items read under it. */
VANTREL_API int VANTREL_CALL KQ_GetFirstPrintFormatItem(KQ_Link *link, int number);
/* Copies the item under number's cursor and moves on. 0 at the end, and for
 * a number whose walk was not started since the last KQ_GetPrintFormat. */
VANTREL_API int VANTREL_CALL KQ_GetNextPrintFormatItem(KQ_Link *link, int number,
                                          PrintFormatItemRecord *record);

/* Custom table: a definition file names the table code (line 1) and, one
 * per line, the slots that travel in order: ID, TEXT slot, INT slot or DEC
 * slot, TAB-separated, slots clamped into 0..39. */

/* Loads the definition. 1 when read; 0 when the file cannot be opened or
 * holds no first line, keeping the previous definition whole. */
VANTREL_API int VANTREL_CALL KQ_LoadCustom(const char *path);
/* Zero-fills the record. 1. */
VANTREL_API int VANTREL_CALL KQ_InitCustom(CustomRecord *record);
/* Asks the scale to clear the table. 1 when both clear lines were sent. */
VANTREL_API int VANTREL_CALL KQ_ClearCustom(KQ_Link *link, int count);
/* Empties the staging list. 1. */
VANTREL_API int VANTREL_CALL KQ_SetFirstCustom(void);
/* Appends a copy of the record to the staging list. 1. */
VANTREL_API int VANTREL_CALL KQ_SetNextCustom(const CustomRecord *record);
/* Sends the staging list. 1 when every line and the end line were sent. */
VANTREL_API int VANTREL_CALL KQ_SetCustom(KQ_Link *link);
/* Reads the table into the link's upload list. 1 when the scale's end line
 * came and was acknowledged; 0 otherwise, keeping what arrived. */
VANTREL_API int VANTREL_CALL KQ_GetCustom(KQ_Link *link, int count);
/* Rewinds the walk. Number of records in the upload list. */
VANTREL_API int VANTREL_CALL KQ_GetFirstCustom(KQ_Link *link);
/* Copies the record under the cursor and moves on. 0 at the end. */
VANTREL_API int VANTREL_CALL KQ_GetNextCustom(KQ_Link *link, CustomRecord *record);

/* Fonts and bitmaps: files kept in process-wide stores (one font, bitmap
 * slots 1 to 15) and sent as they are; nothing is read back. A file with
 * no bytes leaves its store as it was. */

/* Loads the font file. 1 when read; 0 when it cannot be opened or read. */
VANTREL_API int VANTREL_CALL KQ_LoadFont(const char *path);
/* Asks the scale to clear its font (no count). 1 when both lines were sent. */
VANTREL_API int VANTREL_CALL KQ_ClearFont(KQ_Link *link);
/* Sends the loaded font. 1 when all was sent. */
VANTREL_API int VANTREL_CALL KQ_SetFont(KQ_Link *link);
/* Loads a bitmap file into slot 1..15. 1 when read; 0 for another slot
 * (the file is not opened) or a file that cannot be opened or read. */
VANTREL_API int VANTREL_CALL KQ_LoadBitmap(int slot, const char *path);
/* Asks the scale to clear bitmaps. 1 when both clear lines were sent. */
VANTREL_API int VANTREL_CALL KQ_ClearBitmap(KQ_Link *link, int n);
/* Sends every non-empty bitmap slot in slot order. 1 when all was sent. */
VANTREL_API int VANTREL_CALL KQ_SetBitmap(KQ_Link *link);


/* ---- window variants and progress handler -------------------------------- */
/* A window variant runs one table transfer on every link of the device list
 * at once, one worker thread per link, and returns when all are over: 0 at
 * once when the device list is empty, else 1, however each scale fared (its
 * row shows "Done" or "Netowrk error"; KQ_GetDeviceResult tells a host
 * program). Records read back
 * stay in each link's upload list. Do not stage records or load files while
 * a window variant runs.
 *
 * How the run is shown, chosen per call:
 * - with a progress handler set (KQ_SetProgressHandler): no window; the
 *   handler receives the events below on the calling thread;
 * - with a display (DISPLAY or WAYLAND_DISPLAY set) and the GTK plugin
 *   libvantrel-gtk.so in the folder vantrel-1 beside libvantrel.so (where
 *   it is installed) or beside it (a build tree), built for this library's
 *   plugin interface: a modal GTK 3 dialog, run on the calling thread.
 *   parentWindow, when not NULL, is the X11 window id of the host's window
 *   (cast to a pointer), and the dialog is kept above it. Close stays
 *   disabled while workers run; Escape then warns "Operation still in
 *   progress". autoClose non-zero closes the dialog when all have finished,
 *   0 leaves it open until the user closes it. Use one thread for all
 *   window runs, as GTK belongs to the thread that first used it;
 * - otherwise headless: nothing is shown.
 * With a handler and headless, the call returns as soon as every worker has
 * finished, whatever autoClose says, so an unattended program never waits
 * for a user.
 *
 * Many scales: a run takes one thread per link at a time (at its opening
 * one reads the row's information, then one runs the transfer), and each
 * TCP link holds one file descriptor for its life. A thousand scales thus
 * need room for 1,000 threads and a descriptor limit well above 1,000 (the
 * usual soft limit is 1,024, counting every file of the process; raise it
 * with setrlimit or ulimit -n up to the hard limit). A link that
 * could not be made because descriptors ran out is not open (KQ_Connect
 * returns NULL, KQ_Connect_NoCheck a link that is not open); added with
 * KQ_AddDevice_NoCheck, its row ends as "Netowrk error", like any scale
 * that cannot be reached, and the other rows run normally. Progress rows
 * are updated at most every few milliseconds once a transfer is past its
 * first steps; the last count reached is always shown. */

/* Sends the staged records of the table to every scale. */
VANTREL_API int VANTREL_CALL KQ_SetPLU_Window(void *parentWindow, int autoClose);
VANTREL_API int VANTREL_CALL KQ_SetTC1_Window(void *parentWindow, int autoClose);
VANTREL_API int VANTREL_CALL KQ_SetTS1_Window(void *parentWindow, int autoClose);
VANTREL_API int VANTREL_CALL KQ_SetPrintFormat_Window(void *parentWindow, int autoClose);
VANTREL_API int VANTREL_CALL KQ_SetFont_Window(void *parentWindow, int autoClose);
VANTREL_API int VANTREL_CALL KQ_SetBitmap_Window(void *parentWindow, int autoClose);
/* Reads the table from every scale into each link's upload list. tableArg
 * is the n of the table's Get function, written signed here (-1 travels as
 * -1). */
VANTREL_API int VANTREL_CALL KQ_GetPLU_Window(int tableArg, void *parentWindow, int autoClose);
VANTREL_API int VANTREL_CALL KQ_GetTC1_Window(int tableArg, void *parentWindow, int autoClose);
VANTREL_API int VANTREL_CALL KQ_GetTS1_Window(int tableArg, void *parentWindow, int autoClose);
VANTREL_API int VANTREL_CALL KQ_GetReport_Window(int tableArg, void *parentWindow, int autoClose);
VANTREL_API int VANTREL_CALL KQ_GetPrintFormat_Window(int tableArg, void *parentWindow, int autoClose);
/* Read, then clear on each scale what was read, as KQ_GetTS1_Clear and
 * KQ_GetReport_Clear do. */
VANTREL_API int VANTREL_CALL KQ_GetTS1_Clear_Window(void *parentWindow, int autoClose);
VANTREL_API int VANTREL_CALL KQ_GetReport_Clear_Window(void *parentWindow, int autoClose);

/* The outcome of the last window run (any variant above, KQ_SetSF_Window
 * and Vantrel_TxList included) for the device-list entry at index, as the
 * list was during that run: 1 done, 0 failed, -1 not run (no run yet, the
 * last run had an empty list, or index out of range). Kept until the next
 * window run, so it can be read after KQ_FreeDevice. */
VANTREL_API int VANTREL_CALL KQ_GetDeviceResult(int index);
/* The last socket error code (an errno value) the entry's link saw in the
 * last window run, for an entry that failed: ETIMEDOUT when the scale did
 * not answer in time (the confirmation of a download included), EINVAL for
 * a download refused for a record the wire cannot carry; 0 for an entry
 * that succeeded, for one that failed without a socket error (an unexpected
 * answer, a link closed before the run) and for an index out of range. A
 * row whose confirmation failed is a failed row ("Netowrk error",
 * KQ_GetDeviceResult 0). */
VANTREL_API int VANTREL_CALL KQ_GetDeviceError(int index);

/* Stops the window runs going on in the process; meant to be called from a
 * thread other than the one a run holds. Every row still running ends as
 * failed (KQ_GetDeviceResult 0, KQ_GetDeviceError ETIMEDOUT, the link open
 * but out of step) within a few tens of milliseconds on TCP links and
 * within one wait of the link on serial and USB ones; rows already done
 * keep their result, and the run returns 1 as after the user's Escape and
 * Close, whatever autoClose says. A run that starts later is not affected.
 * Does nothing when no run is going on. */
VANTREL_API void VANTREL_CALL KQ_CancelWindowRun(void);

/* Progress handler events. Rows count from 0 in device-list order; columns
 * are 0 "Address", 1 "Name", 2 "Progress". */
#define KQ_PROGRESS_CAPTION 1  /* the caption is text; row and column -1 */
#define KQ_PROGRESS_CELL 2     /* a cell's text changed; a row appears with
                                  its first cell event, in row order */
#define KQ_PROGRESS_FINISHED 3 /* every worker has finished; row and column
                                  -1, text NULL */
/* text is UTF-8 and valid only during the call. */
typedef void (VANTREL_CALL *KQ_ProgressHandler)(void *user, int event, int row, int column,
                                                const char *text);
/* Makes window runs report to handler instead of showing a window; NULL
 * removes it. Returns 1. Set it only while no window run is in progress. */
VANTREL_API int VANTREL_CALL KQ_SetProgressHandler(KQ_ProgressHandler handler, void *user);

/* ---- string mode -------------------------------------------------------- */
/* Text files of items become PLU records by a template, and a scale's PLU
 * table becomes a text file by the same template run backwards. The
 * template is the first interface string (".lang" file beside the library)
 * that begins with "FILE_PLU": the text after it, "#step#step...". Input
 * lines that are empty or begin with "#" are skipped; CR LF and LF both end
 * a line. Addresses are "a.b.c.d" or "a.b.c.d:port" (33581 by default);
 * each export that reaches a scale tries five times to connect and closes
 * its link before it returns.
 * Results: 1 success; -1 no template; -2 the template does not begin with
 * "#" or has no step; -3 the input file cannot be read; -4 a scale to send
 * to cannot be reached, or did not take or confirm the text; -5 a line
 * converts into a record the wire cannot carry (a text with a TAB or a lone
 * CR or LF, a real beyond 9,999,999 in magnitude, NaN or infinite; see
 * KQ_Connect): the file is refused whole and nothing of it is sent or
 * collected (KQ_GetLastError: EINVAL); -6 the scale to read from cannot be
 * reached; -7 the output file cannot be created; -8 the list file cannot be
 * read; 0 only for an internal failure such as lack of memory. The exports
 * must not run on two threads at once. */

/* Empties the collected text. 1. */
VANTREL_API int VANTREL_CALL KQs_String_Init(void);
/* Converts the file and appends "DWL\tPLU\t", its record lines and
 * "END\tPLU\t" to the collected text. Nothing is sent. 1, -1, -2, -3, -5. */
VANTREL_API int VANTREL_CALL KQs_String_Add_PLU(const char *path);
/* Connects, converts the file into a fresh collected text and sends it
 * whole, then waits for the scale to confirm it (see KQ_Connect). 1, -4,
 * -1, -2, -3, -5. */
VANTREL_API int VANTREL_CALL KQs_ToScale_Device_PLU(const char *path, const char *address);
/* Converts the file once, then sends it to every address of listPath (one
 * a line; empty lines and lines beginning with "#" skipped), each scale
 * confirming it. At the first scale that cannot be reached or does not
 * confirm, it returns -4 without trying the rest. 1, -1, -2, -3, -5, -8,
 * -4. reserved is not used. */
VANTREL_API int VANTREL_CALL KQs_ToScale_Device_List_PLU(const char *path, const char *listPath,
                                            const char *reserved);
/* Reads the scale's PLU table (n = 1) and writes one line per record, each
 * ended by CR LF, to outputPath (created or truncated). 1, -6, -1, -2, -7;
 * -7 also when a write or the close of the file fails (a full disk), the
 * file then being incomplete. */
VANTREL_API int VANTREL_CALL KQs_FromScale_Device_PLU(const char *address, const char *outputPath);
/* Returns 1 and does nothing else: no connection is made and no file is
 * written. Kept for hosts that call it. */
VANTREL_API int VANTREL_CALL KQs_FromScale_Device_Report(const char *address, const char *outputPath);

/* ---- command-file interface --------------------------------------------- */
/* Driven by the batch settings file beside the library (libvantrel.ini):
 * lines "Key=value", keys with case, later lines winning: TxFile= (default
 * VantrelT.txt, relative to the current folder), TxFormat= (the format:
 * "FILE" then "#"-separated items; each "_PLU" item opens a block of steps),
 * TCPDevice= (default 192.168.1.101:33581), TCPList= (default
 * @192.168.1.101), UDPSearch= (ms, default 5000; 0 no search, below 3000
 * counts as 3000, above 600000 (10 minutes) as 600000) and AutoClose= (default 0). The settings are read afresh
 * by each call below. Not for two threads at once. */

/* Converts the text file (NULL: TxFile=) and sends the result in one piece
 * to the scale at address (NULL: TCPDevice=), which confirms it. 0 sent; 1
 * no connection, the send failed or was not confirmed, or a line converts
 * into a record the wire cannot carry (nothing is sent then, and
 * KQ_GetLastError gives EINVAL); 2 the file cannot be read (nothing is
 * connected then). */
VANTREL_API int VANTREL_CALL Vantrel_TxDevice(const char *address, const char *file);
/* Shows the device list window ("Device searching..."): connects every scale
 * of list (NULL or empty: TCPList=; "@address@address..."), then, unless
 * UDPSearch= is 0, searches the network for more (query port 33583, local
 * port 33584) and connects each that answers, adding every link to the
 * device list, one row each. It closes by AutoClose=: 1 or more always, -1
 * never (the user closes it), otherwise when the device list holds a link;
 * Escape cancels at any time. The search has ended before the window's call
 * returns. Then, if the device list holds links, converts the text file
 * (NULL or empty: TxFile=), sends it to all of them as KQ_SetSF_Window does
 * and ends them with KQ_FreeDevice. 0 after the run, whatever each scale
 * did; 1 when a line converts into a record the wire cannot carry (nothing
 * is sent, the links are ended, no row runs, KQ_GetLastError gives EINVAL);
 * 2 the file cannot be read. Shown as the window variants are: with a
 * progress handler or without a display it never waits for a user. On
 * Windows the device list window is owned by the calling thread's active
 * window (none when it has none); the progress window has no owner. */
VANTREL_API int VANTREL_CALL Vantrel_TxList(const char *list, const char *file);
/* Sends the converted text to every link of the device list under the
 * progress window ("Download file"), in pieces of 1024 bytes, each scale
 * then confirming it. 0 for an empty device list, else 1. An empty text
 * counts as sent, with nothing to confirm. A conversion refused for a
 * record the wire cannot carry leaves the text empty. */
VANTREL_API int VANTREL_CALL KQ_SetSF_Window(void *parentWindow, int autoClose);
/* Converts "RW.txt" of the current folder into "RW.RWS" there (CR LF line
 * ends), sending nothing. The arguments are not used. 1 when the output was
 * written; 0 also when a line converts into a record the wire cannot
 * carry, "RW.RWS" then being empty. */
VANTREL_API int VANTREL_CALL StringFormat_Test(const char *reserved1, const char *reserved2);
/* Empties the converted text that KQ_SetSF_Window sends. */
VANTREL_API void VANTREL_CALL StringFormat_Clear(void);

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_VANTREL_H */
