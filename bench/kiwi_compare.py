#!/usr/bin/python3
"""Runs the layout benchmark's stack workloads through kiwisolver (Debian's python3-kiwisolver)
and through layout_bench in the same run, and prints one table row per workload and size:
kiwi's time, ours at view level (public API: the change and the frame a host runs, layoutIfNeeded,
which writes the frames and lays out the views they resized), kiwi / ours, our solver alone on
the same equations and ours / solver.

    cmake --preset release && cmake --build --preset release --target layout_bench
    /usr/bin/python3 bench/kiwi_compare.py [--sizes 100,1000,10000] [--bench build/release/bench/layout_bench]

(Debian's interpreter: the module is installed for it by tools/install-deps.sh.)

The kiwi side builds the equations the engine builds (see bench/LayoutBench.cpp): a stack of n
views, top = previous bottom + 8, left and right 16 from the container's edges, heights a
required 44 (or, for the intrinsic stack, height >= 44 at 750 and <= 44 at 250, kiwi's medium
strength scaled by the priority). The container of the constrained stacks is placed by
constraints added after the stack's own. kiwi cannot change a constant: its row for a changed
height holds that height by a strong edit variable instead of a constraint (its quicker way). After each solve it reads the values the
change moved (all four per view for added stacks and width edits, the views below the changed
height otherwise), as the engine writes those frames.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

try:
    import kiwisolver as kiwi
except ImportError:
    sys.exit("kiwi_compare: no kiwisolver module; install python3-kiwisolver (tools/install-deps.sh) "
             "and run this with /usr/bin/python3")

WIDTH, HEIGHT, ROW, GAP, INSET = 375.0, 812.0, 44.0, 8.0, 16.0
COMPRESSION = kiwi.strength.create(0, 750, 0)
HUGGING = kiwi.strength.create(0, 250, 0)


class Stack:
    """The stack's equations in one kiwi solver."""

    def __init__(self, n, kind, width_edit=False):
        s = self.solver = kiwi.Solver()
        self.views = []
        self.heights = []
        req = "required"
        self.width = kiwi.Variable("width")  # the container's width
        if kind == "pinned":
            if width_edit:
                s.addEditVariable(self.width, "strong")
                s.suggestValue(self.width, WIDTH)
            else:
                s.addConstraint(self.width == WIDTH)
        previous = None
        for i in range(n):
            x, y, w, h = (kiwi.Variable() for _ in range(4))
            self.views.append((x, y, w, h))
            s.addConstraint((y == GAP) if previous is None else (y == previous[1] + previous[3] + GAP))
            s.addConstraint(x == INSET)
            s.addConstraint(x + w == self.width - INSET)
            if kind == "intrinsic":
                s.addConstraint((h >= ROW) | COMPRESSION)
                s.addConstraint((h <= ROW) | HUGGING)
            else:
                c = h == ROW
                s.addConstraint(c)
                self.heights.append(c)
            previous = (x, y, w, h)
        if kind != "pinned":
            self.root_width = kiwi.Variable("rootWidth")
            cx, cy, ch = kiwi.Variable(), kiwi.Variable(), kiwi.Variable()
            if width_edit:
                s.addEditVariable(self.root_width, "strong")
                s.suggestValue(self.root_width, WIDTH)
            else:
                s.addConstraint(self.root_width == WIDTH)
            s.addConstraint(cx == 0)
            s.addConstraint(cy == 0)
            s.addConstraint(self.width == self.root_width)
            s.addConstraint(ch == HEIGHT)
        s.updateVariables()

    def read(self, first=0):
        total = 0.0
        for x, y, w, h in self.views[first:]:
            total += x.value() + y.value() + w.value() + h.value()
        return total


def timed(fn, budget=0.5, most=200):
    """Median seconds of fn() over repetitions filling about `budget` seconds (at least one)."""
    times = []
    start = time.perf_counter()
    while len(times) < most and (not times or time.perf_counter() - start < budget):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def kiwi_add(n, kind):
    def run():
        stack = Stack(n, kind)
        stack.read()
    return timed(run)


def kiwi_height_constant(n):
    """kiwi's quicker way: the height held by a strong edit variable instead of a constraint.
    (Removing the constraint and adding it with the new constant takes 0.8 ms at 100 views,
    0.5 s at 1 000.)"""
    stack = Stack(n, "constrained")
    middle = n // 2
    state = {"tall": False}
    stack.solver.removeConstraint(stack.heights[middle])
    height = stack.views[middle][3]
    stack.solver.addEditVariable(height, "strong")

    def edit():
        state["tall"] = not state["tall"]
        stack.solver.suggestValue(height, 60.0 if state["tall"] else ROW)
        stack.solver.updateVariables()
        stack.read(middle)
    return timed(edit, budget=0.3, most=2000)


def kiwi_width_edit(n, kind):
    stack = Stack(n, kind, width_edit=True)
    edit = stack.width if kind == "pinned" else stack.root_width
    state = {"wide": False}

    def run():
        state["wide"] = not state["wide"]
        stack.solver.suggestValue(edit, 414.0 if state["wide"] else WIDTH)
        stack.solver.updateVariables()
        stack.read()
    return timed(run, budget=0.3, most=2000)


# (label, kiwi function, our view-level benchmark, our solver-level benchmark)
WORKLOADS = [
    ("pinned stack: add + first layout", lambda n: kiwi_add(n, "pinned"),
     "BM_StackAddAndLayout<Kind::pinned>", "BM_SolverStackAdd<Kind::pinned>"),
    ("constrained stack: add + first layout", lambda n: kiwi_add(n, "constrained"),
     "BM_StackAddAndLayout<Kind::constrained>", "BM_SolverStackAdd<Kind::constrained>"),
    ("intrinsic heights: add + first layout", lambda n: kiwi_add(n, "intrinsic"),
     "BM_StackAddAndLayout<Kind::intrinsic>", "BM_SolverStackAdd<Kind::intrinsic>"),
    ("one required height constant changed", kiwi_height_constant,
     "BM_StackHeightConstant<1000>", "BM_SolverStackRequiredConstant"),
    ("width edit, pinned stack (whole frame)", lambda n: kiwi_width_edit(n, "pinned"),
     "BM_StackWidthEdit<Kind::pinned>", "BM_SolverStackWidthEdit<Kind::pinned>"),
    ("width edit, constrained stack (whole frame)", lambda n: kiwi_width_edit(n, "constrained"),
     "BM_StackWidthEdit<Kind::constrained>", "BM_SolverStackWidthEdit<Kind::constrained>"),
]
# Our own: a required constant against the same change through a strong edit.
EDIT_PAIRS = [
    ("solver: required constant / strong edit", "BM_SolverStackRequiredConstant", "BM_SolverStackStrongEdit"),
    ("view level: required constant / priority 999", "BM_StackHeightConstant<1000>", "BM_StackHeightConstant<999>"),
]


def run_ours(bench, sizes):
    names = sorted({w[2] for w in WORKLOADS} | {w[3] for w in WORKLOADS} | {p[1] for p in EDIT_PAIRS}
                   | {p[2] for p in EDIT_PAIRS})
    pattern = "^(" + "|".join(names) + ")/(" + \
        "|".join(str(n) for n in sizes) + ")$"
    out = subprocess.run([bench, "--benchmark_filter=" + pattern, "--benchmark_format=json",
                          "--benchmark_min_time=0.2"], check=True, capture_output=True, text=True).stdout
    seconds = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    result = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("error_occurred"):
            result[b["name"]] = None
            continue
        result[b["name"]] = b["real_time"] * seconds[b["time_unit"]]
    return result


def number(v):
    return f"{v:.0f}" if v >= 100 else f"{v:.1f}" if v >= 10 else f"{v:.2f}"


def show(t):
    if t is None:
        return "—"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if t >= scale:
            return f"{number(t / scale)} {unit}"
    return f"{number(t / 1e-9)} ns"


def ratio(a, b):
    if not a or not b:
        return "—"
    r = a / b
    return f"{r:,.0f}x" if r >= 100 else f"{number(r)}x"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sizes", default="100,1000,10000")
    parser.add_argument("--bench", default=os.path.join(here, "..", "build", "release", "bench", "layout_bench"))
    parser.add_argument("--skip-kiwi-over", type=int, default=0,
                        help="leave kiwi out of the add rows above this size (they grow quadratically)")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    ours = run_ours(args.bench, sizes)
    print(f"kiwisolver {kiwi.__version__}; times per operation (medians)\n")
    print("| workload | n | kiwi | ours | kiwi / ours | our solver alone | ours / solver |")
    print("|---|---|---|---|---|---|---|")
    for label, kiwi_fn, view, solver in WORKLOADS:
        for n in sizes:
            skip = args.skip_kiwi_over and n > args.skip_kiwi_over and "add" in label
            k = None if skip else kiwi_fn(n)
            o = ours.get(f"{view}/{n}")
            r = ours.get(f"{solver}/{n}")
            print(f"| {label} | {n} | {show(k)} | {show(o)} | {ratio(k, o)} | {show(r)} | {ratio(o, r)} |", flush=True)
    print("\n| ours | n | required | edit | required / edit |")
    print("|---|---|---|---|---|")
    for label, required, edit in EDIT_PAIRS:
        for n in sizes:
            a, b = ours.get(f"{required}/{n}"), ours.get(f"{edit}/{n}")
            print(f"| {label} | {n} | {show(a)} | {show(b)} | {ratio(a, b)} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
