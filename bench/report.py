#!/usr/bin/env python3
"""Turns kavix_bench's JSON output (median aggregates) and the cold-run timings into the
table of ratios printed by scripts/bench.sh, and writes the data and gnuplot script of the
throughput chart.

    report.py BENCH_JSON COLD_TSV OUTPUT_FOLDER [REPETITIONS]

COLD_TSV holds one line per cold run: WHAT ENDPOINTS SECONDS BYTES. The table goes to
stdout and to OUTPUT_FOLDER/table.md; OUTPUT_FOLDER/throughput.dat holds the chart's data.
"""
import json
import statistics
import sys
from collections import defaultdict

SIZES = [10, 100, 1000, 10000, 100000, 400000]
STORE_SIZES = [10, 1000, 100000]
STORES = ["SaveKavixEnable", "SaveSelectedProfile", "SaveSystemID", "SaveProfileInfo",
          "SaveSelectedPeripheral"]
LOADS = ["LoadKavixEnable", "LoadSelectedProfile", "LoadProfileInfo", "LoadSelectedPeripheral"]
SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load(path):
    with open(path) as handle:
        data = json.load(handle)
    found = {}
    for entry in data["benchmarks"]:
        if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
            continue
        name = entry["run_name"] if "run_name" in entry else entry["name"]
        if entry.get("error_occurred"):
            continue
        found[name] = entry
    return data.get("context", {}), found


def seconds(entry):
    return entry["real_time"] * SCALE[entry["time_unit"]]


def mbps(entry):
    return entry.get("bytes_per_second", 0.0) / 1e6


def fmt(value, digits=1):
    return "-" if value is None else f"{value:.{digits}f}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def human_time(value):
    if value is None:
        return "-"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if value >= scale:
            return f"{value / scale:.3g} {unit}"
    return f"{value / 1e-9:.3g} ns"


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
    return "\n".join(lines)


def main():
    context, results = load(sys.argv[1])
    cold = defaultdict(list)
    try:
        with open(sys.argv[2]) as handle:
            for line in handle:
                parts = line.split()
                if len(parts) == 4:
                    cold[(parts[0], int(parts[1]))].append((float(parts[2]), int(parts[3])))
    except FileNotFoundError:
        pass
    out_folder = sys.argv[3]

    def get(name):
        return results.get(name)

    sections = []
    sections.append(f"Machine: {context.get('num_cpus', '?')} CPUs at "
                    f"{context.get('mhz_per_cpu', '?')} MHz, run {context.get('date', '?')}; "
                    f"medians of {sys.argv[4] if len(sys.argv) > 4 else '?'} repetitions "
                    "(throughput in MB/s, 10^6 bytes).")

    for kind, title in (("parse", "Parse of the document text (LF line ends), tree freed"),
                        ("parse-crlf", "Parse of the file's CR LF bytes (ours normalises first)")):
        rows = []
        for size in SIZES:
            cells = {lib: get(f"{kind}/{lib}/{size}")
                     for lib in ("ours", "old", "pugixml", "tinyxml2", "floor")}
            if cells["ours"] is None:
                continue
            speed = {lib: (mbps(e) if e else None) for lib, e in cells.items()}
            heap = {lib: (e.get("heap_per_byte") if e else None) for lib, e in cells.items()}
            rows.append([size, int(cells["ours"].get("file_bytes", 0)), fmt(speed["ours"]),
                         fmt(speed["old"]), fmt(speed["pugixml"]), fmt(speed["tinyxml2"]),
                         fmt(speed["floor"], 0), fmt(ratio(speed["ours"], speed["pugixml"]), 2),
                         fmt(ratio(speed["ours"], speed["tinyxml2"]), 2),
                         fmt(ratio(speed["ours"], speed["old"]), 2), fmt(heap["ours"], 2),
                         fmt(heap["old"], 2), fmt(heap["pugixml"], 2), fmt(heap["tinyxml2"], 2)])
        sections.append(f"### {title}\n\n" + table(
            ["endpoints", "bytes", "ours", "old", "pugixml", "tinyxml2", "copy floor",
             "ours/pugixml", "ours/tinyxml2", "ours/old", "heap/B ours", "old", "pugixml",
             "tinyxml2"], rows))

    rows = []
    for size in SIZES:
        cells = {lib: get(f"write/{lib}/{size}")
                 for lib in ("ours", "render", "pugixml", "tinyxml2", "floor")}
        if cells["ours"] is None:
            continue
        speed = {lib: (mbps(e) if e else None) for lib, e in cells.items()}
        written = {lib: (int(e.get("written_bytes", 0)) if e else None)
                   for lib, e in cells.items()}
        rows.append([size, written["ours"], written["pugixml"], written["tinyxml2"],
                     fmt(speed["ours"]), fmt(speed["render"]), fmt(speed["pugixml"]),
                     fmt(speed["tinyxml2"]), fmt(speed["floor"], 0),
                     fmt(ratio(speed["ours"], speed["pugixml"]), 2),
                     fmt(ratio(speed["ours"], speed["tinyxml2"]), 2)])
    sections.append("### Writer to memory (bytes written per second)\n\n" + table(
        ["endpoints", "bytes ours", "pugixml", "tinyxml2", "ours MB/s", "render", "pugixml",
         "tinyxml2", "copy floor", "ours/pugixml", "ours/tinyxml2"], rows))

    rows = []
    for size in SIZES:
        row = [size]
        any_found = False
        for place in ("disk", "tmpfs"):
            ours = get(f"open/ours/{place}/{size}")
            floor = get(f"open/floor/{place}/{size}")
            any_found = any_found or ours is not None
            row += [human_time(seconds(ours)) if ours else "-",
                    human_time(seconds(floor)) if floor else "-",
                    fmt(ratio(seconds(ours) if ours else None,
                              seconds(floor) if floor else None), 2)]
        ours = get(f"open/ours/disk/{size}")
        row.append(fmt(ours.get("peak_heap_per_byte") if ours else None, 2))
        if any_found:
            rows.append(row)
    sections.append("### OpenRuntimeFile end to end (floor: read the file, then our parse)\n\n"
                    + table(["endpoints", "disk", "floor", "ratio", "tmpfs", "floor", "ratio",
                             "peak heap/B"], rows))

    rows = []
    for size in STORE_SIZES:
        for place in ("disk", "tmpfs"):
            floor = get(f"store/floor/{place}/{size}")
            floor_time = seconds(floor) if floor else None
            row = [size, place, human_time(floor_time)]
            for store in STORES:
                entry = get(f"store/{store}/{place}/{size}")
                value = seconds(entry) if entry else None
                row.append(f"{human_time(value)} ({fmt(ratio(value, floor_time), 2)})")
            rows.append(row)
    sections.append("### Stores, durable save included (in brackets: ratio to the floor, the "
                    "plain POSIX durable replace of the same bytes in the same folder)\n\n" +
                    table(["endpoints", "place", "floor"] + STORES, rows))

    rows = []
    for size in STORE_SIZES:
        row = [size]
        for name in LOADS:
            entry = get(f"load/{name}/disk/{size}")
            row.append(human_time(seconds(entry)) if entry else "-")
        rows.append(row)
    sections.append("### Loads (time per call)\n\n" + table(["endpoints"] + LOADS, rows))

    rows = []
    for size in sorted({size for (_, size) in cold}):
        medians = {}
        for what in ("ours", "old", "pugixml", "tinyxml2", "pugixml-file", "open"):
            runs = cold.get((what, size))
            if runs:
                medians[what] = (statistics.median(r[0] for r in runs), runs[0][1])
        if "ours" not in medians:
            continue
        speed = {w: m[1] / m[0] / 1e6 for w, m in medians.items()}
        rows.append([size, len(cold[("ours", size)]), fmt(speed.get("ours")),
                     fmt(speed.get("old")), fmt(speed.get("pugixml")),
                     fmt(speed.get("tinyxml2")),
                     fmt(ratio(speed.get("ours"), speed.get("pugixml")), 2),
                     fmt(ratio(speed.get("ours"), speed.get("tinyxml2")), 2),
                     human_time(medians["open"][0]) if "open" in medians else "-",
                     human_time(medians["pugixml-file"][0]) if "pugixml-file" in medians
                     else "-",
                     fmt(ratio(medians["pugixml-file"][0], medians["open"][0]), 2)
                     if "open" in medians and "pugixml-file" in medians else "-"])
    if rows:
        sections.append("### Cold heap: the first parse (of the CR LF bytes) or open in a new "
                        "process (MB/s)\n\n" + table(
                            ["endpoints", "runs", "ours", "old", "pugixml", "tinyxml2",
                             "ours/pugixml", "ours/tinyxml2", "first open",
                             "pugixml read and parse", "pugixml's/open"], rows))

    text = "\n\n".join(sections) + "\n"
    print(text)
    with open(f"{out_folder}/table.md", "w") as handle:
        handle.write(text)
    with open(f"{out_folder}/throughput.dat", "w") as handle:
        handle.write("# bytes ours pugixml tinyxml2 old (MB/s, parse of the document text)\n")
        for size in SIZES:
            cells = [get(f"parse/{lib}/{size}") for lib in ("ours", "pugixml", "tinyxml2", "old")]
            if None in cells:
                continue
            handle.write(f"{int(cells[0].get('file_bytes', 0))} " +
                         " ".join(f"{mbps(e):.1f}" for e in cells) + "\n")


if __name__ == "__main__":
    main()
