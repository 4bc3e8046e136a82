"""Discovery and scales that call in, inside a private network namespace
that the test creates, so that the broadcasts and the listening socket never
reach a real network."""

import os
import shutil
import subprocess
import sys
import textwrap

import pytest

import vantrel

CHILD = textwrap.dedent(r"""
    import socket, threading
    import vantrel

    with vantrel.sim.Simulator(udp=True, udp_port=0, udp_bind="0.0.0.0") as sim:
        port = int(sim.udp_address.rsplit(":", 1)[1])
        assert vantrel.discover(wait=0.3, port=port) == [sim.address], sim.address

    got = []
    put_returned = threading.Event()
    def scale_calls_in(port):
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            data = b""
            while not data.endswith(b"UPL\tTIM\t\r\n"):
                chunk = s.recv(4096)
                if not chunk:
                    break
                data += chunk
            got.append(data)
            # The clock read after the download: the scale confirms it.
            s.sendall(b"TIM\t26\t1\t2\t3\t4\t5\t\r\nEND\tTIM\t\r\n")
            put_returned.wait(10)

    with vantrel.listen(33582, wait=5.0) as calls:
        caller = threading.Thread(target=scale_calls_in, args=(33582,))
        caller.start()
        scale = next(iter(calls))
        assert scale.address.startswith("127.0.0.1:"), scale.address
        try:
            scale.put("dept", [{"Number": 1, "Name": "鲜"}])
        finally:
            put_returned.set()
        caller.join(10)
    assert got == [b"DWL\tDEP\t\r\nDEP\t1\t\xcf\xca\t\r\nEND\tDEP\t\r\nUPL\tTIM\t\r\n"], got
    scale.close()
    print("ok")
""")


def test_discover_and_listen_in_a_private_network_namespace():
    unshare, ip = shutil.which("unshare"), shutil.which("ip")
    if not unshare or not ip:
        pytest.skip("unshare and ip are needed for a private network namespace")
    if subprocess.run([unshare, "-n", "true"], capture_output=True, timeout=10).returncode:
        pytest.skip("no private network namespace can be created here")
    script = ("ip link set lo up && ip route add 255.255.255.255/32 dev lo && exec \"$0\" -c \"$1\"")
    env = dict(os.environ)
    package_parent = os.path.dirname(os.path.dirname(vantrel.__file__))
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [package_parent, env.get("PYTHONPATH")]))
    done = subprocess.run([unshare, "-n", "sh", "-c", script, sys.executable, CHILD],
                          capture_output=True, text=True, timeout=60, env=env)
    assert (done.returncode, done.stdout.strip()) == (0, "ok"), done.stderr
