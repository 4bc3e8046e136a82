"""The flow-controlled mode's trace goes to a Python callback, passwords
masked, and standard output stays empty until the callback is removed."""

import vantrel


def test_trace_lines_reach_the_callback_and_not_standard_output(sim, capfd):
    s = sim(connect_type=1)
    lines = []
    vantrel.set_trace(lines.append)
    try:
        with vantrel.connect(s.address) as scale:
            scale.put("dept", [{"Number": 1, "Name": "熟食"}])
            scale.set_password(2, 7654321)
    finally:
        vantrel.set_trace(None)
    assert lines and all(isinstance(line, str) for line in lines)
    assert not any("7654321" in line for line in lines)
    assert capfd.readouterr().out == ""
    with vantrel.connect(s.address) as scale:
        scale.put("dept", [{"Number": 2}])
    assert capfd.readouterr().out != ""
