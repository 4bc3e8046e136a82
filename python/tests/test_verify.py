"""put(verify=True): the table read back and compared, field by field as the
wire carries it, with what was sent."""

import pytest

import vantrel

# Reals the wire carries otherwise than they were typed (1234567.5 travels
# as 1234568, 0.123456789 with seven decimals): a healthy scale holds them
# as carried, and that is no difference.
ITEMS = [{"Number": 1, "Name": "苹果", "Price": 19.99, "Text1": "产地\r\n山东"},
         {"Number": 2, "Price": 1234567.5, "Tare": 0.123456789, "Cost": -0.005},
         {"Number": 3, "Index": "A1"}]


def test_a_healthy_scale_holds_what_was_sent(sim):
    s = sim()
    with vantrel.connect(s.address) as scale:
        scale.put("plu", ITEMS, verify=True)
        scale.put("print_format", [{"Number": 4, "TextB": ["乙"], "items": [{"Value3": 7}]}],
                  verify=True)
        scale.put("ts1", [{"RecordNumber": 9, "Year": 2030, "Value3": 2.5}], verify=True)
    lines = s.received()
    after = lines[lines.index(b"END\tPLU\t"):]
    read = after.index(b"UPL\tPLU\t4294967295\t")
    assert after[read + 1] == b"UPL\tEND\t"


def _answer_with(tmp_path, lines):
    answer = tmp_path / "answer.script"
    answer.write_bytes(b"ECS\tVER\t100\t\r\n" + b"".join(line + b"\r\n" for line in lines)
                       + b"END\tECS\t\r\n")
    return answer


def test_what_a_scale_holds_otherwise_is_named_by_key_and_field(tmp_path):
    # The scale's answer: item 1 with another name and price, item 2 as
    # carried, item 3 missing.
    plu = "PLU\t%d\t0\t%s\t0\t%s\t%s\t%s\t0\t0\t0\t0\t0\t0\t9\t%s\t%s\t" + "\t" * 6 + \
          "0\t" * 10 + "0\t0\t0,0\t0,0\t" + "0\t0\t0,0\t0,0\t0,0\t" * 4 + "0\t" * 6
    answer = _answer_with(tmp_path, [
        b"DWL\tPLU\t",
        (plu % (1, "", "1,0", "0,0", "0,0", "苹", "产地\x0b山东")).encode("gbk"),
        (plu % (2, "", "1234568,0", "-5,3", "1234568,7", "", "")).encode("gbk"),
        b"END\tPLU\t"])
    with vantrel.open_script(answer=answer, script=tmp_path / "out.script") as scale:
        with pytest.raises(vantrel.VerifyError) as caught:
            scale.put("plu", ITEMS, verify=True)
    e = caught.value
    assert (e.operation, e.table, e.key) == ("verify plu", "plu", "Number")
    assert e.differences == [vantrel.Difference(1, "Price", 19.99, 1.0),
                             vantrel.Difference(1, "Name", "苹果", "苹"),
                             vantrel.Difference(3, None, None, None)]
    assert str(e) == ("verify plu %s: the scale does not hold what was sent: Number 1, Price: "
                      "sent 19.99, the scale holds 1.0 (and 2 more differences)" % scale.address)
    assert isinstance(e, vantrel.Error)


def test_print_format_items_are_compared_too(tmp_path):
    answer = _answer_with(tmp_path, [
        b"DWL\tLAB\t", b"LAB\t4\t\t1\t40\t30\t" + b"\t" * 16 + b"1\t" + b"\t" * 16,
        b"LAS\t0\t0\t8\t0\t1\t0\t0\t0\t20\t20\t200\t50\t", b"LAE\t", b"END\tLAB\t"])
    with vantrel.open_script(answer=answer, script=tmp_path / "out.script") as scale:
        with pytest.raises(vantrel.VerifyError) as caught:
            scale.put("print_format", [{"Number": 4, "items": [{"Value3": 7}]}], verify=True)
    assert caught.value.differences == [vantrel.Difference(4, "items[0].Value3", 7, 8)]


def test_only_keyed_tables_that_read_back_can_be_verified(sim):
    s = sim()
    with vantrel.connect(s.address) as scale:
        with pytest.raises(ValueError, match="the font table cannot be compared"):
            scale.put("font", "/nonexistent", verify=True)
    assert [line for line in s.received() if not line.startswith(b"UPL\t")] == []


def test_many_scales_are_verified_at_once(sim):
    s = sim(count=3)
    results = vantrel.put_many(s.addresses, "plu", ITEMS, verify=True)
    assert [(r.address, r.ok, r.error) for r in results] == [(a, True, None) for a in s.addresses]
    assert s.received().count(b"UPL\tPLU\t-1\t") == 3
    # The second of three scales alters what it stores: it alone fails.
    s = sim(count=3, corrupt_field="PLU:Tare", fault_scale=2)
    results = vantrel.put_many(s.addresses, "plu", ITEMS, verify=True)
    assert [r.ok for r in results] == [True, False, True]
    e = results[1].error
    assert isinstance(e, vantrel.VerifyError) and e.address == s.addresses[1]
    assert e.differences == [vantrel.Difference(1, "Tare", 0.0, 1.0)]


@pytest.mark.parametrize("field,sent,held", [
    ("Price", 19.99, 20.0), ("Name", "苹果", b"?\xbb\xb9\xfb"), ("ItemCode", 0, 1),
])
def test_a_scale_that_alters_a_record_fails_the_put(sim, field, sent, held):
    s = sim(corrupt_field="PLU:" + field)
    with vantrel.connect(s.address) as scale:
        with pytest.raises(vantrel.VerifyError) as caught:
            scale.put("plu", ITEMS, verify=True)
    e = caught.value
    assert (e.address, e.table, e.key) == (s.address, "plu", "Number")
    assert [(d.key, d.field) for d in e.differences] == [(1, field)]
    assert e.differences[0].sent == sent
    assert e.differences[0].held == held
