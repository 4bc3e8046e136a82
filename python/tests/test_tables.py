"""Every table kind through the simulator and back: prices exact, Chinese
texts through GBK, defaults filled, and the exact lines on the wire."""

import dataclasses
import datetime

import pytest

import vantrel

NAME = "红富士苹果"

ROUND_TRIPS = [
    ("barcode", [{"Number": 3, "Name": "条码一", "Param1": 2, "Param4": -1,
                  "Pattern": "A111B222C333D444E555F666"}]),
    ("plu", [{"Number": 1, "ItemCode": 100001, "Index": "A1", "Name": NAME, "Price": 19.99,
              "Cost": 12.5, "Tare": 0.005, "Text1": "产地\r\n山东", "DA4_Number": 2.25,
              "SspValue4": 7},
             {"Number": 2, "Name": "香蕉", "Price": 0.01}]),
    ("class", [{"Number": 4, "Name": "水果"}]),
    ("dept", [{"Number": 5, "Name": "生鲜部"}]),
    ("unit", [{"Number": 6, "Name": "千克", "Value1": 3, "Value2": 0.5}]),
    ("scp", [{"Value1": 1, "Value2": -2, "Value3": 2147483647}]),
    ("tr1", [{"Number": 8, "Name": "追溯"}]),
    ("tc1", [{"Number": 9, "Text1": "促销", "Text5": "五", "Value1": 19.99, "Value2": 3,
              "Year": 2026, "Month": 12, "Day": 25, "Hour": 23, "Minute": 59, "Second": 58,
              "Value3": 4, "Value4": 1234.5}]),
    ("ts1", [{"Year": 2027, "Month": 2, "Day": 3, "Text1": "称重", "Value2": 19.99,
              "Text9": "九", "RecordNumber": 12}]),
    ("print_format", [{"Number": 1, "Name": "标签", "Param3": 31,
                       "TextA": ["甲", "", "丙"], "TextB": ["乙"] * 16,
                       "items": [{"Value1": 1, "Value12": 99}, {"Value2": -5}]},
                      {"Number": 2, "Name": "空", "items": []}]),
]


def _subset(record, expected):
    return {k: (record[k][:len(v)] if isinstance(v, list) and k != "items" else record[k])
            for k, v in expected.items()}


@pytest.mark.parametrize("table,items", ROUND_TRIPS, ids=[c[0] for c in ROUND_TRIPS])
def test_round_trip(sim, table, items):
    s = sim()
    with vantrel.connect(s.address, timeout=2.0, encoding="gbk") as scale:
        scale.put(table, items)
        back = scale.get(table)
    assert len(back) == len(items)
    for got, sent in zip(back, items):
        if table == "print_format":
            sent = dict(sent, items=[_with_item_defaults(i) for i in sent["items"]])
        assert _subset(got, sent) == sent


def _with_item_defaults(values):
    defaults = {"Value%d" % i: 0 for i in range(1, 13)}
    defaults.update(Value5=1, Value9=20, Value10=20, Value11=200, Value12=50)
    return dict(defaults, **values)


def _script_of(tmp_path, name, puts):
    script = tmp_path / name
    with vantrel.open_script(script=script) as scale:
        for table, items in puts:
            scale.put(table, items)
    return script.read_bytes()


def test_bulk_conversion_writes_what_item_by_item_conversion_does(tmp_path, monkeypatch):
    # Past one batch, texts of every length up to a full field, reals at
    # offsets that are not 8-aligned, a default text overwritten by a
    # shorter one, and years that travel minus 2000.
    plu = [{"Number": n, "Name": "名" * (n % 128), "Index": "i" * (n % 24), "Price": n / 100,
            "Tare": -n / 1000, "Text7": "t%d" % n, "Class": -n} for n in range(1, 2200)]
    puts = [("plu", plu),
            ("barcode", [{"Number": 1, "Pattern": "ABCD"}, {"Number": 2, "Pattern": ""}]),
            ("tc1", [{"Number": 3, "Year": 2031, "Value4": 0.5, "Text5": "五"}])]
    bulk = _script_of(tmp_path, "bulk.script", puts)
    monkeypatch.setattr(vantrel._convert.Encoder, "_columns", lambda self, batch: None)
    assert _script_of(tmp_path, "items.script", puts) == bulk
    lines = bulk.split(b"\r\n")
    assert lines[2].startswith(b"PLU\t1\t0\ti\t0\t1,2\t0,0\t-1,3\t") and b"\t-1\t\xc3\xfb\t" in lines[2]
    assert b"BAR\t1\t\t0\t0\t0\t0\tABCD\t" in lines and b"BAR\t2\t\t0\t0\t0\t0\t\t" in lines
    assert any(line.startswith(b"TC1\t3\t\t\t\t\t\xce\xe5\t0,0\t0\t31\t") for line in lines)


def test_fields_left_out_keep_the_library_defaults(sim):
    s = sim()
    with vantrel.connect(s.address) as scale:
        scale.put("plu", [{"Number": 1}])
        scale.put("unit", [{"Number": 1}])
        scale.put("tc1", [{"Number": 1}])
        plu, unit, tc1 = scale.get("plu")[0], scale.get("unit")[0], scale.get("tc1")[0]
    assert (plu["Class"], plu["Name"], plu["Price"]) == (9, "", 0.0)
    assert (unit["Value1"], unit["Value2"]) == (2, 1.0)
    assert (tc1["Year"], tc1["Month"], tc1["Day"]) == (2000, 1, 1)


@dataclasses.dataclass
class Item:
    Number: int
    Name: str
    Price: float


def test_items_may_be_dataclasses(sim):
    s = sim()
    with vantrel.connect(s.address) as scale:
        scale.put("plu", [Item(5, NAME, 2.5), Item(6, "梨", 0.75)])
        assert [(p["Number"], p["Name"], p["Price"]) for p in scale.get("plu")] == \
            [(5, NAME, 2.5), (6, "梨", 0.75)]


def test_custom_table_follows_its_definition(sim, tmp_path):
    definition = tmp_path / "custom.def"
    definition.write_bytes(b"CUS\r\nID\r\nTEXT\t2\r\nDEC\t5\r\nINT\t39\r\n")
    vantrel.load_custom(definition)
    s = sim()
    item = {"Id": 7, "Text": ["", "", NAME], "Int": [0] * 39 + [-3], "Dec": [0, 0, 0, 0, 0, 19.99]}
    with vantrel.connect(s.address) as scale:
        scale.put("custom", [item])
        (back,) = scale.get("custom")
    assert (back["Id"], back["Text"][2], back["Int"][39], back["Dec"][5]) == (7, NAME, -3, 19.99)
    (line,) = [x for x in s.received() if x.startswith(b"CUS\t")]
    assert line.startswith(b"CUS\t7\t" + NAME.encode("gbk") + b"\t") and line.endswith(b"\t-3\t")


def test_reports_are_read_and_cleared(sim, tmp_path):
    state = tmp_path / "reports.state"
    detail11 = NAME.encode("gbk")
    state.write_bytes(b"ECS\tVER\t100\t\r\nDWL\tREP\t\r\n"
                      b"REP\t26\t12\t24\t18\t30\t5\t3\t0\t0\t\r\n"
                      b"RES\t1\t1999,2\t2\t3\t4\t5,1\t6\t7\t8\t9\t" + detail11 + b"\t\r\n"
                      b"REE\t\r\nEND\tREP\t\r\nEND\tECS\t\r\n")
    s = sim(state=state)
    with vantrel.connect(s.address) as scale:
        (report,) = scale.get("report", 1)
        assert (report["Year"], report["Month"], report["ReportNumber"]) == (2026, 12, 3)
        assert (report["Detail2"], report["Detail6"], report["Detail11"]) == (19.99, 0.5, NAME)
        assert len(scale.get("report", clear=True)) == 1
        assert scale.get("report", 1) == []


def test_lines_on_the_wire(sim, tmp_path):
    font = tmp_path / "font.bin"
    font.write_bytes(b"\x00\x1f\xa5")
    s = sim()
    with vantrel.connect(s.address) as scale:
        scale.put("dept", [{"Number": 7, "Name": "熟食"}])
        scale.put("plu", [{"Number": 1, "Price": 19.99, "Name": "a\r\nb"}])
        scale.put("font", font)
        scale.clear("dept")
    lines = s.received()
    start = lines.index(b"DWL\tDEP\t")
    assert lines[start:start + 3] == [b"DWL\tDEP\t", b"DEP\t7\t\xca\xec\xca\xb3\t", b"END\tDEP\t"]
    plu = lines[lines.index(b"DWL\tPLU\t") + 1]
    assert plu.startswith(b"PLU\t1\t0\t\t0\t") and b"\ta\x0bb\t" in plu
    assert b"FNT\t@@AOJE\t" in lines
    # Each download and clear is confirmed by a clock read; the close makes
    # one more.
    clock_read = [b"UPL\tTIM\t", b"UPL\tEND\t"]
    assert lines[start + 3:start + 5] == clock_read
    assert lines[-6:] == [b"CLR\tDEP\t4294967295\t", b"CLR\tEND\t"] + clock_read + clock_read


def test_single_values(sim):
    s = sim()
    with vantrel.connect(s.address, encoding="gbk") as scale:
        assert scale.info["InaText1"] == "VANTREL-SIM"
        scale.info = {"InfText1": "一号秤"}
        info = scale.info
        assert (info["InfText1"], info["InfText2"]) == ("一号秤", "SIM")
        scale.clock = datetime.datetime(2026, 1, 2, 3, 4, 5)
        assert abs(scale.clock - datetime.datetime(2026, 1, 2, 3, 4, 5)) < datetime.timedelta(seconds=5)
        scale.settings[5] = 42
        scale.texts[3] = "欢迎光临"
        assert (scale.settings[5], scale.texts[3]) == (42, "欢迎光临")
        with pytest.raises(KeyError):
            scale.settings[6]
        scale.set_password(1, 1234567)
    assert b"PAS\t1\t****\t" in s.received()


def test_without_an_encoding_texts_are_bytes_as_they_are(sim):
    s = sim()
    raw = b"\xff\xfe\x80"  # not GBK
    with vantrel.connect(s.address, encoding=None) as scale:
        scale.put("dept", [{"Number": 1, "Name": raw}])
        assert scale.get("dept")[0]["Name"] == raw
    assert s.received().count(b"DEP\t1\t" + raw + b"\t") == 1
    # Read as GBK, the same bytes are refused with a way out, never turned
    # into escapes that would write back as something else.
    with vantrel.connect(s.address, encoding="gbk") as scale:
        with pytest.raises(vantrel.RecordError) as caught:
            scale.get("dept")
    e = caught.value
    assert (e.index, e.field) == (0, "Name")
    assert str(e) == ("get dept %s item 0.Name: the scale's text is not GBK; pass the scale's "
                      "code page as encoding= (or encoding=None for the bytes as they are)"
                      % s.address)
