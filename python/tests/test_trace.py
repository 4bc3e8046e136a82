"""The flow-controlled mode's trace goes to the logger "vantrel.trace" at
DEBUG (silent unless asked for) or to a callback, passwords masked, and
never to standard output."""

import logging

import vantrel


def _send(address):
    with vantrel.connect(address) as scale:
        scale.put("dept", [{"Number": 1, "Name": "熟食"}])
        scale.set_password(2, 7654321)


def test_trace_goes_to_the_logger_and_not_standard_output(sim, capfd, caplog):
    s = sim(connect_type=1)
    _send(s.address)
    assert capfd.readouterr() == ("", "")
    assert caplog.records == []
    with caplog.at_level(logging.DEBUG, logger="vantrel.trace"):
        _send(s.address)
    lines = [r.getMessage() for r in caplog.records]
    assert lines and {r.name for r in caplog.records} == {"vantrel.trace"}
    assert {r.levelno for r in caplog.records} == {logging.DEBUG}
    assert not any("7654321" in line for line in lines)
    assert capfd.readouterr() == ("", "")


def test_a_callback_takes_the_trace_until_it_is_removed(sim, capfd, caplog):
    s = sim(connect_type=1)
    lines = []
    vantrel.set_trace(lines.append)
    try:
        with caplog.at_level(logging.DEBUG, logger="vantrel.trace"):
            _send(s.address)
    finally:
        vantrel.set_trace(None)
    assert lines and all(isinstance(line, str) for line in lines)
    assert not any("7654321" in line for line in lines)
    assert caplog.records == []
    with caplog.at_level(logging.DEBUG, logger="vantrel.trace"):
        _send(s.address)
    assert caplog.records and lines[0] in [r.getMessage() for r in caplog.records]
    assert capfd.readouterr() == ("", "")
