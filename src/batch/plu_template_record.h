// The PLU record as the "@" step of the template engine sees it.
#pragma once

#include "batch/template_engine.h"
#include "tables/plu_fields.h"

namespace vantrel {

class PluTemplateRecord : public TemplateRecord {
 public:
  PluTemplateRecord(PluRecord &record, TaxFields tax) : record_(record), tax_(tax) {}
  void SetField(std::string_view name, const TemplateValue &value) override {
    SetPluField(record_, name, value, tax_);
  }
  TemplateValue GetField(std::string_view name) const override {
    return GetPluField(record_, name);
  }

 private:
  PluRecord &record_;
  TaxFields tax_;
};

}  // namespace vantrel
