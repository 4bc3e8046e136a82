"""Bad input raises before anything is sent; failed calls raise vantrel.Error
with the operation, the address and the system error code."""

import builtins
import errno

import pytest

import vantrel
from conftest import closed_port

GOOD = {"Number": 1, "Name": "苹果", "Price": 19.99}

BAD_PUTS = [
    ("plu", [{"Number": 1, "Prise": 1.0}], "no field 'Prise'"),
    ("plu", [{"number": 1}], "did you mean 'Number'"),
    ("plu", [{"Number": "1"}], "expected an integer"),
    ("plu", [{"Number": 1.5}], "expected an integer"),
    ("plu", [{"Number": 1, "Price": "19.99"}], "expected a number"),
    ("plu", [{"Number": 2 ** 31}], "2147483648 is out of range"),
    ("plu", [{"Number": 1, "Name": "苹" * 128}], "256 bytes do not fit a field of 256"),
    ("plu", [{"Number": 1, "Index": "x" * 24}], "24 bytes do not fit a field of 24"),
    ("plu", [{"Number": 1, "Name": "a\tb"}], "TAB"),
    ("plu", [{"Number": 1, "Name": "a\nb"}], "lone CR or LF"),
    ("plu", [{"Number": 1, "Name": "a\0b"}], "zero byte"),
    ("plu", [{"Number": 1, "Name": "€ and ☃"}], "cannot be converted to GBK"),
    ("plu", [GOOD, {"Number": 2, "Name": 5}], "item 1.Name: expected a text"),
    ("plu", GOOD, "expected a list of items"),
    ("custom", [{"Id": 1, "Int": [0] * 41}], "at most 40 fit"),
    ("print_format", [{"Number": 1}, {"Number": 1}], "Number 1 again, as in item 0"),
    ("print_format", [{"Number": 1, "items": [{"Value13": 1}]}], "no field 'Value13'"),
    ("report", [{}], "read only"),
    ("fruit", [GOOD], "unknown table 'fruit'"),
    ("font", "/nonexistent/font.bin", "No such file"),
]


def test_bad_input_raises_before_anything_is_sent(sim):
    s = sim()
    with vantrel.connect(s.address) as scale:
        for table, items, message in BAD_PUTS:
            with pytest.raises(ValueError, match=message):
                scale.put(table, items)
        with pytest.raises(ValueError, match="set info: 'InaText1' cannot be written"):
            scale.info = {"InaText1": "x"}
        with pytest.raises(ValueError, match="0..9999999"):
            scale.set_password(1, 10000000)
        with pytest.raises(ValueError, match="year 1999"):
            import datetime
            scale.clock = datetime.datetime(1999, 1, 1)
    with vantrel.connect(s.address, encoding=None) as scale:
        with pytest.raises(ValueError, match="texts must be bytes"):
            scale.put("dept", [{"Name": "x"}])
    sent = s.received()
    assert [line for line in sent if not line.startswith(b"UPL\t")] == []


# What the wire would corrupt, or what cannot be meant: (items, the item
# and field refused, the reason).
REFUSED = [
    ([{"Number": 1, "Name": "a\tb"}], 0, "Name", "a TAB cannot travel inside a text"),
    ([{"Number": 1, "Text7": "a\rb"}], 0, "Text7", "a lone CR or LF would end the line"),
    ([{"Number": 1, "Index": "a\nb"}], 0, "Index", "a lone CR or LF would end the line"),
    ([{"Number": 1, "Name": "a\x0bb"}], 0, "Name", "a VT (vertical tab) cannot travel"),
    ([GOOD, {"Number": 2, "Price": float("nan")}], 1, "Price", "not a number (NaN) cannot travel"),
    ([{"Number": 1, "Cost": float("inf")}], 0, "Cost", "inf cannot travel"),
    ([{"Number": 1, "Tare": float("-inf")}], 0, "Tare", "-inf cannot travel"),
    ([{"Number": 1, "Price": 1e7}], 0, "Price", "10000000.0 is out of range"),
    ([{"Number": 1, "Price": -1e7}], 0, "Price", "-10000000.0 is out of range"),
    ([{"Number": 1, "Price": 12345678}], 0, "Price", "12345678 is out of range"),
    ([{"Number": 1, "DA4_Number": 1e9}], 0, "DA4_Number", "1000000000.0 is out of range"),
    ([{"Number": 3000000000}], 0, "Number", "3000000000 is out of range"),
    ([{"Number": 1, "Class": -2 ** 31 - 1}], 0, "Class", "-2147483649 is out of range"),
    ([GOOD, {"Name": "梨"}], 1, "Number", "no Number: the scale would store the item as Number 0"),
    ([{"Number": None}], 0, "Number", "the Number is empty"),
    ([{"Number": ""}], 0, "Number", "the Number is empty"),
    ([GOOD, {"Number": 2}, {"Number": 1, "Name": "梨"}], 2, "Number",
     "Number 1 again, as in item 0: the second would replace the first on the scale"),
]


def test_what_the_wire_cannot_carry_is_refused_before_anything_is_sent(sim):
    s = sim()
    with vantrel.connect(s.address) as scale:
        for items, index, field, reason in REFUSED:
            with pytest.raises(vantrel.RecordError) as caught:
                scale.put("plu", items)
            e = caught.value
            assert (e.index, e.field) == (index, field), str(e)
            assert e.reason.startswith(reason), str(e)
            assert str(e).startswith("put plu item %d.%s: " % (index, field))
        # The edges of what travels do travel.
        scale.put("plu", [{"Number": 0, "Price": 9999999}, {"Number": 1, "Price": -9999999},
                          {"Number": 2147483647, "Text1": "a\r\nb"}])
    with pytest.raises(vantrel.RecordError, match="item 0.Price: not a number"):
        vantrel.put_many([s.address], "plu", [{"Number": 1, "Price": float("nan")}])
    sent = [line for line in s.received() if not line.startswith(b"UPL\t")]
    assert sent[0] == b"DWL\tPLU\t" and len(sent) == 5
    assert sent[1].startswith(b"PLU\t0\t0\t\t0\t9999999,0\t")
    assert sent[2].startswith(b"PLU\t1\t0\t\t0\t-9999999,0\t")
    assert sent[3].startswith(b"PLU\t2147483647\t") and b"\ta\x0bb\t" in sent[3]


@pytest.mark.parametrize("table,key", [
    ("barcode", "Number"), ("class", "Number"), ("dept", "Number"), ("unit", "Number"),
    ("scp", "Value1"), ("tr1", "Number"), ("tc1", "Number"), ("ts1", "RecordNumber"),
    ("print_format", "Number"),
])
def test_every_keyed_table_needs_its_key_once(table, key):
    with pytest.raises(vantrel.RecordError, match="item 1.%s: no %s" % (key, key)):
        vantrel.scale.build_records(vantrel.tables.TABLES[table], [{key: 1}, {}], "gbk")
    with pytest.raises(vantrel.RecordError, match="item 1.%s: %s 1 again, as in item 0"
                       % (key, key)):
        vantrel.scale.build_records(vantrel.tables.TABLES[table], [{key: 1}, {key: 1}], "gbk")


def test_the_custom_table_is_keyed_by_its_definitions_first_field(tmp_path):
    definition = tmp_path / "custom.def"
    definition.write_bytes(b"CUS\r\nTEXT\t2\r\nID\r\n")
    vantrel.load_custom(definition)
    custom = vantrel.tables.TABLES["custom"]
    with pytest.raises(vantrel.RecordError, match=r"item 1.Text\[2\]: no Text\[2\]"):
        vantrel.scale.build_records(custom, [{"Text": ["", "", "a"]}, {"Id": 1}], "gbk")
    with pytest.raises(vantrel.RecordError, match=r"item 1.Text\[2\]: Text\[2\] 'a' again"):
        vantrel.scale.build_records(custom, [{"Text": ["", "", "a"]}, {"Text": ["b", "", "a"]}],
                                    "gbk")
    vantrel.scale.build_records(custom, [{"Text": ["", "", "a"]}, {"Text": ["", "", "b"]}], "gbk")


@pytest.mark.parametrize("address,message", [
    ("127.0.0.1:99999", "outside 1..65535"),
    ("127.0.0.1:x", "not a number"),
    ("", "a scale address"),
])
def test_bad_addresses(address, message):
    with pytest.raises(ValueError, match=message):
        vantrel.connect(address)


def test_refused_connection_raises_connect_error():
    port = closed_port()
    with pytest.raises(vantrel.ConnectError) as caught:
        vantrel.connect("127.0.0.1:%d" % port, timeout=1.0)
    e = caught.value
    assert isinstance(e, builtins.ConnectionError) and isinstance(e, vantrel.Error)
    assert (e.operation, e.address, e.code) == ("connect", "127.0.0.1:%d" % port, errno.ECONNREFUSED)
    assert "Connection refused" in str(e) and e.address in str(e)


def test_upload_time_out_raises_with_the_time_out_code(sim):
    # The simulator answers the information read of the connection (two
    # lines), then goes silent.
    s = sim(stall_after=2)
    scale = vantrel.connect(s.address, timeout=0.3)
    try:
        with pytest.raises(vantrel.TimeoutError) as caught:
            scale.get("plu")
    finally:
        scale.close()
    e = caught.value
    assert isinstance(e, vantrel.Error) and isinstance(e, builtins.TimeoutError)
    assert (e.operation, e.address, e.code) == ("get plu", s.address, errno.ETIMEDOUT)
    assert e.records == []


def test_a_closed_link_refuses_calls(sim):
    s = sim()
    scale = vantrel.connect(s.address)
    scale.close()
    scale.close()
    with pytest.raises(vantrel.Error, match="the link is closed"):
        scale.get("plu")
