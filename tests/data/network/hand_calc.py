#!/usr/bin/env python3
"""Hand calculation of the three-branch network in network.json, written apart from the
program: storm intensity of the fixture city 手动市 (测试省), Manning's full pipe of
钢筋混凝土管 (n = 0.013, d300…d1000), times of concentration along the longest arriving
path, both flow methods and the levels with the junction drop.

    Y1 ──Y1-Y2──► Y2 ──Y2-Y3──► Y3 ──Y3-Y4──► Y4 (outfall)
    Y5 ──Y5-Y2──►┘             ▲
    Y6 ──────────Y6-Y3─────────┘

Run:  python3 hand_calc.py > expected.json
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
NET = json.load(open(os.path.join(HERE, "network.json"), encoding="utf-8"))
T1 = NET["t1"]
SERIES = [300, 400, 500, 600, 800, 1000]
N = 0.013


def q(p, t):
    """手动市: q = 2001(1 + 0.811 lg P) / (t + 8)^0.711, L/(s·ha)."""
    return 2001 * (1 + 0.811 * math.log10(p)) / (t + 8) ** 0.711


def full_pipe(d_mm, slope_permille):
    d = d_mm / 1000.0
    v = (d / 4) ** (2 / 3) * math.sqrt(slope_permille / 1000.0) / N
    return v, v * math.pi * d * d / 4 * 1000.0  # m/s, L/s


def compute(method, not_smaller):
    segs = NET["segments"]
    by_name = {s["up"] + "-" + s["down"]: s for s in segs}
    arriving = {k: [j for j, t in by_name.items() if t["down"] == s["up"]] for k, s in by_name.items()}
    done, order = set(), []
    while len(order) < len(segs):
        for s in segs:  # rows in the table's order; the first whose arriving segments are done
            k = s["up"] + "-" + s["down"]
            if k not in done and all(a in done for a in arriving[k]):
                done.add(k)
                order.append(k)
                break
    r = {}
    for k in order:
        s = by_name[k]
        own_f, own_psi = s["area"], s["psi"]
        bf = s.get("branchArea", 0.0)
        extra = s.get("extra", 0.0) + (s.get("branchFlow", 0.0) if bf > 0 else 0.0)
        ups = arriving[k]
        ft = sum(r[j]["F"] + r[j]["Ft"] + r[j]["Fs"] for j in ups)
        # times: t1 at a source, else the longest upstream time + flow time
        if ups:
            frm = max(ups, key=lambda j: r[j]["t"] + r[j]["tf"])
            t = r[frm]["t"] + r[frm]["tf"]
        else:
            frm, t = None, T1
        if ups:
            psia = (own_psi * own_f + sum(r[j]["psia"] * (r[j]["F"] + r[j]["Ft"] + r[j]["Fs"]) for j in ups)
                    + s.get("branchPsi", 0.0) * bf) / (own_f + ft + bf)
        else:
            psia = (own_psi * own_f + s.get("branchPsi", 0.0) * bf) / (own_f + bf) if bf > 0 else own_psi
        qi = q(s["P"], t)
        sum_f = own_f + sum(r[j]["sumF"] for j in ups)
        sum_psif = own_psi * own_f + sum(r[j]["sumPsiF"] for j in ups)
        sum_extra = extra + sum(r[j]["sumExtra"] for j in ups)
        if method == "流量叠加":
            Q = sum(r[j]["Q"] for j in ups) + own_psi * qi * own_f + extra
        else:
            Q = qi * sum_psif + sum_extra
        # smallest d >= 300 carrying Q
        d = next(dd for dd in SERIES if full_pipe(dd, s["slope"])[1] >= Q)
        raised = False
        if not_smaller and ups:
            biggest = max(r[j]["D"] for j in ups)
            if d < biggest:
                d, raised = biggest, True
        v, cap = full_pipe(d, s["slope"])
        r[k] = dict(F=own_f, Fs=bf, Ft=ft, t=t, tf=s["length"] / v / 60, q=qi, psia=psia, Q=Q, D=d, v=v, cap=cap,
                    unit=Q / (bf + own_f + ft), sumF=sum_f, sumPsiF=sum_psif, sumExtra=sum_extra,
                    timeFrom=frm, raised=raised, fall=s["slope"] * s["length"] / 1000)
    return order, r


def levels(r, join="管顶平接"):
    """Invert levels over the tree, crown to crown (管顶平接): a segment leaving a manhole
    starts at the crown of the LOWEST arriving pipe minus its own height; the arriving pipes
    that end higher drop (跌水) into the manhole."""
    segs = NET["segments"]
    ground = {m["name"]: m["ground"] for m in NET["manholes"]}
    start_depth, min_cover = NET["startDepth"], NET["minCover"]
    out = {}
    order, _ = compute("流量叠加", True)
    for k in order:
        s = next(x for x in segs if x["up"] + "-" + x["down"] == k)
        h = r[k]["D"] / 1000.0
        ups = [j for j in order if j.split("-")[1] == s["up"] and j in out]
        if ups:
            lowest = min(ups, key=lambda j: out[j]["invertDown"] + r[j]["D"] / 1000.0)
            inv = out[lowest]["invertDown"] + r[lowest]["D"] / 1000.0 - h
            inv = min(inv, out[lowest]["invertDown"])
        else:
            inv = ground[s["up"]] - start_depth
        inv_down = inv - r[k]["fall"]
        # the whole segment lower until both covers reach the minimum
        lower = max(0.0, min_cover - (ground[s["up"]] - inv - h), min_cover - (ground[s["down"]] - inv_down - h))
        if ups:
            inv -= lower
            inv_down -= lower
        out[k] = dict(invertUp=inv, invertDown=inv_down)
    drops = {}
    for k in order:
        up = k.split("-")[0]
        ups = [j for j in order if j.split("-")[1] == up]
        for j in ups:
            d = out[j]["invertDown"] - out[k]["invertUp"]
            drops[j] = d
    return out, drops


if __name__ == "__main__":
    result = {}
    for method in ("流量叠加", "面积叠加"):
        order, r = compute(method, True)
        result[method] = dict(order=order, segments={k: {x: v for x, v in r[k].items()
                                                          if x not in ("sumF", "sumPsiF", "sumExtra")} for k in r})
    _, r = compute("流量叠加", True)
    lv, drops = levels(r)
    result["levels"] = dict(segments=lv, drops=drops)
    print(json.dumps(result, ensure_ascii=False, indent=1, sort_keys=True))
