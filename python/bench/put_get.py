"""Scale.put and Scale.get of a large PLU table beside a hand-rolled
socket client that builds, sends and reads the same lines itself, in one
run against one simulator on loopback.

    python3 python/bench/put_get.py [--count 100000] [--rounds 5] [--package DIR]

The package is taken from beside this folder, from DIR (the folder that
holds a vantrel package, such as another tree's python/) with --package, or
as installed with --installed; the library and the simulator as the package
finds them (VANTREL_LIBRARY, VANTREL_SIM). Each round times, for both
clients:

- put: from a list of dicts to the moment the scale has answered a
  request sent after the download (the library's confirming exchange, or
  a clock read where the library does not confirm), so that both have
  shown the scale took every line;
- get: from the request to a list of dicts holding every field, texts
  decoded and reals read as the digits say.

The best of the rounds is reported, and both clients' records are
compared once, so that neither figure comes from doing less.
"""

import argparse
import os
import socket
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

NAMES = (["Number", "ItemCode", "Index", "Unit", "Price", "Cost", "Tare",
          "B1_Print", "B1_Bar", "B1_BarFlag", "B2_Print", "B2_Bar", "B2_BarFlag",
          "Class", "Name"] + ["Text%d" % i for i in range(1, 8)]
         + ["%s_%s" % (g, p) for g in ("PS", "PC")
            for p in ("SaleDate", "SaleTime", "PackDate", "PackTime", "ShelfDate")]
         + ["DF_LowerSort", "DF_UpperSort", "DF_LowerNumber", "DF_UpperNumber"]
         + ["%s_%s" % (g, p) for g in ("DA1", "DA2", "DA3", "DA4")
            for p in ("Sort", "Day", "LowerLimit", "UpperLimit", "Number")]
         + ["TaxType", "TaxRate"] + ["SspValue%d" % i for i in range(1, 5)])
REALS = {"Price", "Cost", "Tare", "DF_LowerNumber", "DF_UpperNumber"} | {
    "%s_%s" % (g, p) for g in ("DA1", "DA2", "DA3", "DA4")
    for p in ("LowerLimit", "UpperLimit", "Number")}
TEXTS = {"Index", "Name"} | {"Text%d" % i for i in range(1, 8)}


def make_items(count):
    """Items as a shop's export gives them: a few fields of each."""
    return [{"Number": n, "ItemCode": 200000 + n, "Name": "苹果%d号" % n,
             "Price": (n % 5000) / 100 + 0.99, "Unit": 1 + n % 3, "Class": 1 + n % 40,
             "Text1": "产地 山东"} for n in range(1, count + 1)]


# -- the hand-rolled client ----------------------------------------------

def real_text(x):
    """M,D for a price a person typed: the decimal digits of its repr."""
    if x == int(x):
        return "%d,0" % x
    text = repr(x)
    whole, _, fraction = text.partition(".")
    return "%s%s,%d" % (whole, fraction, len(fraction))


def _defaults():
    values = {}
    for name in NAMES:
        values[name] = "" if name in TEXTS else ("0,0" if name in REALS else "0")
    values["Class"] = "9"
    return values


def hand_put(sock, items):
    defaults = _defaults()
    position = {name: i for i, name in enumerate(NAMES)}
    template = [defaults[name] for name in NAMES]
    lines = [b"DWL\tPLU\t\r\n"]
    for item in items:
        fields = template[:]
        for name, value in item.items():
            if name in REALS:
                value = real_text(value)
            elif name in TEXTS:
                value = value.replace("\r\n", "\x0b")
            else:
                value = str(value)
            fields[position[name]] = value
        lines.append(("PLU\t" + "\t".join(fields) + "\t\r\n").encode("gbk"))
    lines.append(b"END\tPLU\t\r\n")
    sock.sendall(b"".join(lines))


def read_answer(sock):
    """The lines of one answer, up to and including its END line."""
    chunks = []
    tail = b""
    while True:
        data = sock.recv(1 << 20)
        if not data:
            raise ConnectionError("the scale closed the connection")
        chunks.append(data)
        tail = (tail + data)[-64:]
        end = tail.rfind(b"END\t")
        if end >= 0 and (end == 0 or tail[end - 1:end] == b"\n") and tail.endswith(b"\r\n"):
            return b"".join(chunks).split(b"\r\n")[:-1]


def hand_clock(sock):
    sock.sendall(b"UPL\tTIM\t\r\n")
    read_answer(sock)
    sock.sendall(b"UPL\tEND\t\r\n")


def hand_get(sock):
    sock.sendall(b"UPL\tPLU\t4294967295\t\r\n")
    lines = read_answer(sock)
    sock.sendall(b"UPL\tEND\t\r\n")
    ints = [i for i, n in enumerate(NAMES) if n not in REALS and n not in TEXTS]
    reals = [i for i, n in enumerate(NAMES) if n in REALS]
    texts = [i for i, n in enumerate(NAMES) if n in TEXTS]
    records = []
    for line in lines:
        fields = line.split(b"\t")
        if fields[0] != b"PLU":
            continue
        values = fields[1:len(NAMES) + 1]
        for i in ints:
            values[i] = int(values[i])
        for i in reals:
            m, _, d = values[i].partition(b",")
            values[i] = int(m) / 10.0 ** int(d) if d else float(int(m))
        for i in texts:
            values[i] = values[i].decode("gbk").replace("\x0b", "\r\n")
        records.append(dict(zip(NAMES, values)))
    return records


def hand_connect(address):
    host, port = address.rsplit(":", 1)
    sock = socket.create_connection((host, int(port)), timeout=30)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    # What the library reads on connecting, so that both start alike.
    sock.sendall(b"UPL\tINF\t\r\n")
    read_answer(sock)
    sock.sendall(b"UPL\tEND\t\r\n")
    return sock


# -- the run --------------------------------------------------------------

def best(times):
    return min(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--installed", action="store_true",
                        help="use the installed package, not the one beside this folder")
    parser.add_argument("--package", metavar="DIR",
                        help="use the vantrel package in DIR (another tree's python/)")
    args = parser.parse_args()
    if args.package:
        sys.path.insert(0, os.path.abspath(args.package))
    elif not args.installed:
        sys.path.insert(0, os.path.dirname(HERE))
    import vantrel

    confirms = hasattr(vantrel.raw.load(), "KQ_SetDownloadConfirm")
    items = make_items(args.count)
    times = {"package put": [], "hand put": [], "package get": [], "hand get": []}
    with vantrel.sim.Simulator() as sim:
        with vantrel.connect(sim.address, timeout=30) as scale:
            sock = hand_connect(sim.address)
            try:
                for _ in range(args.rounds):
                    start = time.perf_counter()
                    hand_put(sock, items)
                    hand_clock(sock)
                    times["hand put"].append(time.perf_counter() - start)

                    start = time.perf_counter()
                    scale.put("plu", items)
                    if not confirms:
                        scale.clock
                    times["package put"].append(time.perf_counter() - start)

                    start = time.perf_counter()
                    by_hand = hand_get(sock)
                    times["hand get"].append(time.perf_counter() - start)

                    start = time.perf_counter()
                    by_package = scale.get("plu")
                    times["package get"].append(time.perf_counter() - start)
            finally:
                sock.close()
    if by_hand != by_package or len(by_package) != args.count:
        sys.exit("the two clients read different records")
    print("%d PLU items, best of %d rounds (library %s, %s)"
          % (args.count, args.rounds, vantrel.version(),
             "confirmed downloads" if confirms else "download then a clock read"))
    for kind in ("put", "get"):
        package, hand = best(times["package " + kind]), best(times["hand " + kind])
        print("%s: package %.3f s (%.0fk lines/s), hand-rolled %.3f s (%.0fk lines/s), "
              "package / hand-rolled %.2fx"
              % (kind, package, args.count / package / 1000, hand, args.count / hand / 1000,
                 package / hand))


if __name__ == "__main__":
    main()
