"""The links that are not TCP: a pair of script files and a serial line."""

import os
import select
import threading
import time

import pytest

import vantrel


def test_script_files_record_the_send_and_answer_uploads(tmp_path):
    script = tmp_path / "out.script"
    with vantrel.open_script(script=script) as scale:
        scale.put("dept", [{"Number": 3, "Name": "熟食"}])
    assert script.read_bytes() == (b"ECS\tVER\t100\t\r\nDWL\tDEP\t\r\nDEP\t3\t\xca\xec\xca\xb3\t\r\n"
                                   b"END\tDEP\t\r\nEND\tECS\t\r\n")
    with vantrel.open_script(answer=script) as scale:
        assert [(d["Number"], d["Name"]) for d in scale.get("dept")] == [(3, "熟食")]
        # A table the answer file has no block for cannot be answered.
        with pytest.raises(vantrel.Error, match="get plu script"):
            scale.get("plu")


def _read_until(fd, end, seconds=5.0):
    data = b""
    deadline = time.monotonic() + seconds
    while not data.endswith(end):
        left = deadline - time.monotonic()
        assert left > 0, data
        if select.select([fd], [], [], left)[0]:
            data += os.read(fd, 4096)
    return data


def test_serial_line_carries_the_same_lines(tmp_path):
    controller, device = os.openpty()
    try:
        path = os.ttyname(device)
        with vantrel.open_serial(path, 9600, read_timeout=0.5) as scale:
            # The scale confirms the download by answering a clock read.
            os.write(controller, b"TIM\t26\t1\t2\t3\t4\t5\t\r\nEND\tTIM\t\r\n")
            scale.put("dept", [{"Number": 4, "Name": "鲜"}])
            assert _read_until(controller, b"UPL\tEND\t\r\n") == \
                b"DWL\tDEP\t\r\nDEP\t4\t\xcf\xca\t\r\nEND\tDEP\t\r\nUPL\tTIM\t\r\nUPL\tEND\t\r\n"
            os.write(controller, b"TIM\t26\t1\t2\t3\t4\t5\t\r\nEND\tTIM\t\r\n")
            assert scale.clock.isoformat() == "2026-01-02T03:04:05"
    finally:
        os.close(controller)
        os.close(device)


def test_a_deadline_ends_a_call_that_a_trickling_scale_would_keep_going(sim):
    # A line every 20 ms and never the end: no single wait of the 2 s
    # time-out passes, only the deadline ends the read.
    s = sim(endless="PLU", delay_ms=20)
    # Should the deadline not hold, the scale goes away rather than the
    # test running on.
    guard = threading.Timer(10.0, s.stop)
    guard.start()
    try:
        with vantrel.connect(s.address, timeout=2.0, deadline=0.25) as scale:
            assert scale.deadline == 0.25
            start = time.monotonic()
            with pytest.raises(vantrel.TimeoutError) as caught:
                scale.get("plu")
            assert time.monotonic() - start < 2.0
    finally:
        guard.cancel()
    assert caught.value.operation == "get plu" and len(caught.value.records) > 3
    with pytest.raises(ValueError, match="deadline: -1 seconds is negative"):
        vantrel.connect(s.address, deadline=-1)


def test_a_deadline_can_be_changed_and_removed(tmp_path):
    with vantrel.open_script(script=tmp_path / "out.script") as scale:
        assert scale.deadline is None
        scale.deadline = 2.5
        assert scale.deadline == 2.5
        scale.deadline = None
        assert scale.deadline is None
