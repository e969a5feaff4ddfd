"""The builds a run needs: the application (preset `app`) and the benchmark's ten years of history
(the store scripts/bench.sh keeps in build/bench, of the generator's version), generated first if
it is not there yet, with the day after its last working day, which the benchmark calls today (in
its zone, Asia/Tokyo)."""

import os
import re
import subprocess
import sys


def build(preset, target=None):
    os.environ.setdefault("CCACHE_DIR", os.path.join(os.getcwd(), "build", "ccache"))
    subprocess.run(["cmake", "--preset", preset], check=True, stdout=subprocess.DEVNULL)
    command = ["cmake", "--build", "--preset", preset, "--parallel", str(os.cpu_count())]
    subprocess.run(command + (["--target", target] if target else []), check=True, stdout=subprocess.DEVNULL)


def build_app():
    build("app")
    return os.path.join(os.getcwd(), "build", "app", "src", "lumenrake")


def generator_version(bench_main_text):
    found = re.search(r"kGeneratorVersion = ([0-9]*);", bench_main_text)
    return found.group(1) if found else ""


def bench_day(measures_text):
    """The date benchToday() returns, as YYYY-MM-DD."""
    body = re.search(r"^QDate benchToday\(\)\n(.*?)^}", measures_text, re.S | re.M)
    found = body and re.search(r"QDate\(([0-9]*), ([0-9]*), ([0-9]*)\)", body.group(1))
    if not found:
        raise ValueError("no benchToday() in bench/Measures.cpp")
    return "%04d-%02d-%02d" % tuple(int(v) for v in found.groups())


def history_store():
    with open("bench/BenchMain.cpp", encoding="utf-8") as source:
        version = generator_version(source.read())
    bench_dir = os.path.join(os.getcwd(), "build", "bench")
    store = os.path.join(bench_dir, "history-10y-v%s.sqlite" % version)
    if not (os.path.exists(store) and os.path.getsize(store) > 0):
        bench = os.path.join(bench_dir, "bench", "lumenrake_bench")
        if not os.access(bench, os.X_OK):
            build("bench", "lumenrake_bench")
        # Writing the archive generates the history first and measures nothing.
        subprocess.run([bench, "--cache-dir=" + bench_dir, "--write-archive=" + os.path.join(bench_dir, "orca-history.json")],
                       check=True, stdout=sys.stderr)
    return store


def history_day():
    with open("bench/Measures.cpp", encoding="utf-8") as source:
        return bench_day(source.read())
