"""Links on separate threads run at the same time; one link used from two
threads at once is refused."""

import threading

import pytest

import vantrel
from conftest import ScriptedScale


def test_two_links_on_two_threads_run_in_parallel():
    # Neither PLU upload is answered until both requests have arrived: had
    # the calls been serialised (the interpreter lock held, or a global lock
    # in the package), the first would wait for the second for ever and time
    # out.
    both = threading.Barrier(2, timeout=5)
    peer = ScriptedScale(hold=lambda index: both.wait())
    results, errors = {}, []

    def read(name):
        try:
            with vantrel.connect(peer.address, timeout=8.0) as scale:
                results[name] = scale.get("plu")
        except Exception as e:  # reported below
            errors.append(e)

    threads = [threading.Thread(target=read, args=(n,)) for n in ("a", "b")]
    try:
        for t in threads:
            t.start()
        for t in threads:
            t.join(20)
    finally:
        peer.close()
    assert errors == [] and not both.broken
    assert sorted(len(r) for r in results.values()) == [1, 1]


def test_one_link_used_from_two_threads_at_once_is_refused():
    release = threading.Event()
    peer = ScriptedScale(hold=lambda index: release.wait(10))
    scale = vantrel.connect(peer.address, timeout=8.0)
    outcome = []
    first = threading.Thread(target=lambda: outcome.append(scale.get("plu")))
    try:
        first.start()
        assert peer.plu_requested.wait(5)
        with pytest.raises(vantrel.LinkBusyError) as caught:
            scale.get("plu")
        with pytest.raises(vantrel.LinkBusyError):
            scale.put("plu", [{"Number": 1}])
        with pytest.raises(vantrel.LinkBusyError):
            scale.close()
        assert caught.value.address == peer.address
    finally:
        release.set()
        first.join(10)
        scale.close()
        peer.close()
    assert len(outcome) == 1 and len(outcome[0]) == 1
    # The refused calls sent nothing between the first call's lines.
    assert peer.lines.count(b"UPL\tPLU\t4294967295\t") == 1
    assert not any(line.startswith(b"DWL") for line in peer.lines)
