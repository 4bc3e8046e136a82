// The values of a "typical" PLU record that the benchmarks share: every
// field a shop sets, with shop-like numbers. Each benchmark fills in the
// key, the item code and the texts its own way.
#pragma once

#include "vantrel/vantrel.h"

inline void SetTypicalPluValues(PluRecord &r) {
  r.Unit = 3;
  r.Price = 12.99;
  r.Cost = 7.45;
  r.Tare = 0.015;
  r.B1_Print = 1;
  r.B1_Bar = 13;
  r.B1_BarFlag = 2;
  r.B2_Print = 1;
  r.B2_Bar = 8;
  r.B2_BarFlag = 21;
  r.Class = 9;
  r.PS_SaleDate = 3;
  r.PS_SaleTime = 1200;
  r.PS_PackDate = 1;
  r.PS_PackTime = 800;
  r.PS_ShelfDate = 7;
  r.PC_SaleDate = 2;
  r.PC_SaleTime = 30;
  r.PC_PackDate = 1;
  r.PC_PackTime = 15;
  r.PC_ShelfDate = 5;
  r.DF_LowerSort = 1;
  r.DF_UpperSort = 2;
  r.DF_LowerNumber = 1.5;
  r.DF_UpperNumber = 250.75;
  double v = 0.25;
  for (double *d : {&r.DA1_LowerLimit, &r.DA1_UpperLimit, &r.DA1_Number, &r.DA2_LowerLimit,
                    &r.DA2_UpperLimit, &r.DA2_Number, &r.DA3_LowerLimit, &r.DA3_UpperLimit,
                    &r.DA3_Number, &r.DA4_LowerLimit, &r.DA4_UpperLimit, &r.DA4_Number}) {
    *d = (v += 1.125);
  }
  r.DA1_Sort = 1;
  r.DA1_Day = 3;
  r.DA2_Sort = 2;
  r.DA2_Day = 5;
  r.DA3_Sort = 3;
  r.DA3_Day = 7;
  r.DA4_Sort = 4;
  r.DA4_Day = 9;
  r.TaxType = 1;
  r.TaxRate = 16;
  r.SspValue1 = 100;
  r.SspValue2 = 200;
  r.SspValue3 = 300;
  r.SspValue4 = 400;
}
