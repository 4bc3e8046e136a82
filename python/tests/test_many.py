"""put_many and get_many over several simulated scales, one unreachable."""

import errno

import pytest

import vantrel
from conftest import closed_port

ITEMS = [{"Number": n, "Name": "商品%d" % n, "Price": 19.99} for n in (1, 2, 3)]


def test_put_many_reports_each_scale_and_the_unreachable_one(sim):
    s = sim(count=3)
    dead = "127.0.0.1:%d" % closed_port()
    addresses = [s.addresses[0], dead, s.addresses[1], s.addresses[2]]
    events = []
    results = vantrel.put_many(addresses, "plu", ITEMS, progress=events.append)
    assert [r.address for r in results] == addresses
    assert [r.ok for r in results] == [True, False, True, True]
    error = results[1].error
    assert isinstance(error, vantrel.ConnectError)
    assert (error.address, error.code) == (dead, errno.ECONNREFUSED)
    # Rows are the reachable scales, in order; the run ends with "finished".
    assert events[0].kind == "caption" and events[-1].kind == "finished"
    rows = {(e.row, e.address) for e in events if e.kind == "cell"}
    assert rows == {(0, s.addresses[0]), (1, s.addresses[1]), (2, s.addresses[2])}
    for address in s.addresses:
        with vantrel.connect(address) as scale:
            assert [(p["Number"], p["Name"]) for p in scale.get("plu")] == \
                [(1, "商品1"), (2, "商品2"), (3, "商品3")]

    back = vantrel.get_many(s.addresses + [dead], "plu")
    assert [r.ok for r in back] == [True, True, True, False]
    assert all([p["Name"] for p in r.records] == ["商品1", "商品2", "商品3"] for r in back[:3])
    assert vantrel.raw.KQ_DeviceCount() == 0


def test_a_scale_that_drops_the_items_is_not_ok(sim):
    good = sim()
    # Reads every line, handles only the first six of a connection: the
    # items go out whole, and the scale never confirms them.
    dropping = sim(stall_after=6)
    with vantrel.connect(dropping.address, timeout=0.3) as scale:
        with pytest.raises(vantrel.TimeoutError) as caught:
            scale.put("plu", ITEMS)
    assert caught.value.code == errno.ETIMEDOUT
    results = vantrel.put_many([good.address, dropping.address], "plu", ITEMS,
                               connect_options={"timeout": 0.3})
    assert [r.ok for r in results] == [True, False]
    assert isinstance(results[1].error, vantrel.TimeoutError)
    assert results[1].error.code == errno.ETIMEDOUT


def test_get_many_reports_a_scale_that_drops_the_link(sim):
    good = sim()
    # Answers the connection's information read, then hangs up.
    dropping = sim(close_after=2)
    with vantrel.connect(good.address) as scale:
        scale.put("plu", ITEMS[:1])
    results = vantrel.get_many([good.address, dropping.address], "plu")
    assert [r.ok for r in results] == [True, False]
    assert len(results[0].records) == 1
    assert isinstance(results[1].error, vantrel.Error) and results[1].records == []


def test_open_scales_are_used_and_left_open(sim):
    s = sim(count=2)
    scales = [vantrel.connect(a) for a in s.addresses]
    try:
        results = vantrel.put_many(scales, "tc1", [{"Number": 4, "Value1": 2.5}])
        assert all(results)
        assert [scale.get("tc1")[0]["Value1"] for scale in scales] == [2.5, 2.5]
    finally:
        for scale in scales:
            scale.close()


def test_many_refuses_bad_input_and_tables_without_a_window_run(sim):
    s = sim()
    with pytest.raises(ValueError, match="put_many has no dept table"):
        vantrel.put_many([s.address], "dept", [{"Number": 1}])
    with pytest.raises(ValueError, match="no field 'Prise'"):
        vantrel.put_many([s.address], "plu", [{"Prise": 1}])
    with pytest.raises(ValueError, match="clear=True"):
        vantrel.get_many([s.address], "plu", clear=True)
    assert s.received() == []


def test_a_failing_progress_callback_is_raised_after_the_run(sim):
    s = sim()

    def progress(event):
        raise RuntimeError("stop")

    with pytest.raises(RuntimeError, match="stop"):
        vantrel.put_many([s.address], "plu", ITEMS, progress=progress)
    assert vantrel.raw.KQ_DeviceCount() == 0
    with vantrel.connect(s.address) as scale:
        assert len(scale.get("plu")) == 3
