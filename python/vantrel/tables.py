"""The table kinds by the names the package uses for them."""

from . import records as r


class Table:
    def __init__(self, name, stem, record, kind="flat", window_put=False, window_get=False):
        self.name = name          # as the package's callers write it
        self.stem = stem          # as the exports spell it: KQ_Set<stem>
        self.record = record
        self.kind = kind          # flat, ts1, report, print_format, files
        self.window_put = window_put
        self.window_get = window_get

    @property
    def can_put(self):
        return self.kind != "report"

    @property
    def can_get(self):
        return self.kind not in ("files",)


TABLES = {t.name: t for t in (
    Table("barcode", "Barcode", r.BarcodeRecord),
    Table("plu", "PLU", r.PluRecord, window_put=True, window_get=True),
    Table("class", "Class", r.ClassRecord),
    Table("dept", "Dept", r.DeptRecord),
    Table("unit", "Unit", r.UnitRecord),
    Table("scp", "SCP", r.ScpRecord),
    Table("tr1", "TR1", r.Tr1Record),
    Table("tc1", "TC1", r.Tc1Record, window_put=True, window_get=True),
    Table("ts1", "TS1", r.Ts1Record, kind="ts1", window_put=True, window_get=True),
    Table("custom", "Custom", r.CustomRecord),
    Table("report", "Report", r.ReportRecord, kind="report", window_get=True),
    Table("print_format", "PrintFormat", r.PrintFormatRecord, kind="print_format",
          window_put=True, window_get=True),
    Table("font", "Font", None, kind="files", window_put=True),
    Table("bitmap", "Bitmap", None, kind="files", window_put=True),
)}

_ALIASES = {name.replace("_", ""): name for name in TABLES}
_ALIASES.update({"department": "dept", "reports": "report", "format": "print_format"})


def table(name):
    """The table for a name such as "plu", "PLU" or "print_format"."""
    if not isinstance(name, str):
        raise ValueError("a table name is a text, not %s" % type(name).__name__)
    key = name.strip().lower().replace("-", "").replace("_", "")
    found = _ALIASES.get(key)
    if found is None:
        raise ValueError("unknown table %r; the tables are %s" % (name, ", ".join(TABLES)))
    return TABLES[found]
