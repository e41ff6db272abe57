#!/usr/bin/env python3
"""Writes the detailed-calculation data files used by the detail tests.

The files are written the way the program's users have them: GBK without a byte-order
mark and CR LF line ends (plus copies with a UTF-8 or UTF-16 byte-order mark, and one
UTF-8 file without a mark). Run it from any folder; it writes next to itself.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = "室外详细计算文件，版本号{}，www.nimbrel.example"

# Three segments in the 28-field order of the 1.30 segment text.
SEGMENTS_130 = [
    ["120", "0.5", "0", "2", "10", "1.66666666666667", "245.123", "0.65", "0.65", "159.33",
     "0", "79.665", "钢筋混凝土管", "0", "0", "0", "0", "DN", "300", "300",
     "3", "1.2", "95.4", "0.36", "0", "0", "0", "0"],
    ["80", "0.3", "0.5", "2", "11.67", "0.83", "240.5", "0.6", "0.63125", "151.7",
     "5", "126.36", "矩形明沟", "0.013", "0.4", "0.25", "0", "", "0", "0",
     "2", "1.1", "110", "0.16", "0.2", "0.6", "15", "0"],
    ["60", "0.2", "1", "2", "12.5", "0", "238", "0.55", "0.612", "145.6",
     "1E-6", "150.2", "梯形暗沟", "0.015", "0.6", "0.3", "2", "", "0", "0",
     "1.5", "0.95", "160", "0.09", "0", "0", "0", "0"],
]

# A chain with something for a reviewer to find in each segment (recalculated, so the
# sections stay): a d300 concrete pipe laid flatter than 3‰, a wide open ditch too slow at
# 0.3‰ (with a branch), and a d400 pipe far too small for everything drained above it (with
# an additional flow).
SEGMENTS_FINDINGS = [
    ["50", "0.1", "0", "2", "0", "0", "0", "0.6", "0", "0",
     "0", "0", "钢筋混凝土管", "0", "0", "0", "0", "d", "300", "300",
     "2.98", "0", "0", "0", "0", "0", "0", "0"],
    ["40", "0.2", "0", "2", "0", "0", "0", "0.6", "0", "0",
     "0", "0", "矩形明沟", "0.02", "1", "0.4", "0", "", "0", "0",
     "0.3", "0", "0", "0", "0.1", "0.5", "10", "0"],
    ["60", "1.5", "0", "2", "0", "0", "0", "0.9", "0", "0",
     "5", "0", "钢筋混凝土管", "0", "0", "0", "0", "d", "400", "400",
     "4", "0", "0", "0", "0", "0", "0", "0"],
]

KEYS_FINDINGS = [
    ("省", "上海"), ("市", "上海"), ("重现期", "2"), ("地面集水时间t1", "10"),
    ("默认管道材质", "钢筋混凝土管"), ("按内径计算", "0"), ("默认坡度", "3"),
]

KEYS_130 = [
    ("省", "广东"), ("市", "广州"), ("重现期", "2"), ("地面集水时间t1", "10"),
    ("默认管道材质", "钢筋混凝土管"), ("按内径计算", "-1"), ("默认坡度", "3"),
]

# The column lists of a 1.10 file (list c on line c + 3), as the grid showed them.
LISTS_110 = [
    "管段长度m,120.00,80.00,60.00",
    "汇水面积ha,0.5000,0.3000,0.2000",
    "转输面积ha,0.0000,0.5000,0.8000",
    "重现期Y,2.0,2.0,2.0",
    "降雨历时min,10.00,11.67,12.50",
    "管内时间min,1.67,0.83,",
    "暴雨强度L/s.ha,245.123,240.500,238.000",
    "径流系数,0.650,0.600,0.550",
    "平均径流系数,0.650,0.631,0.612",
    "单位流量(L/s)/ha,159.330,151.700,145.600",
    "附加流量L/s,0.00,5.00,0.00",
    "设计流量L/s,79.67,126.36,150.20",
    '管(沟)材质,钢筋混凝土管,"矩形明沟 n=0.013","梯形暗沟 n=0.015 m=2.00"',
    "管径|沟底宽(m),DN300,0.40,0.60",
    "内径mm|沟W×H(m),300,0.40×0.25,0.60×0.30",
    "坡度‰,3.00,2.00,1.50",
    "流速m/s,1.20,1.10,0.95",
    "排水能力L/s,95.40,110.00,160.00",
    "管道坡降m,0.36,0.16,0.09",
]


def write(name, lines, encoding="gbk", bom=b""):
    data = bom + "".join(line + "\r\n" for line in lines).encode(encoding)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    v130 = [HEADER.format("1.30")] + ["{}={}".format(k, v) for k, v in KEYS_130]
    v130.append("管段数={}".format(len(SEGMENTS_130)))
    v130 += ["{}={}".format(j + 1, "|".join(s)) for j, s in enumerate(SEGMENTS_130)]
    write("v130.txt", v130)
    write("v130_utf8bom.txt", v130, "utf-8", b"\xef\xbb\xbf")
    write("v130_utf16le.txt", v130, "utf-16-le", b"\xff\xfe")
    write("v130_utf8_nobom.txt", v130, "utf-8")

    keys_120 = [(k, "0" if k == "按内径计算" else v) for k, v in KEYS_130]
    v120 = [HEADER.format("1.20")] + ["{}={}".format(k, v) for k, v in keys_120]
    v120.append("管段数={}".format(len(SEGMENTS_130)))
    v120 += ["{}={}".format(j + 1, "|".join(s[:24])) for j, s in enumerate(SEGMENTS_130)]
    write("v120.txt", v120)

    write("v110.txt", [HEADER.format("1.10"), "保存时间=2008/05/01"] + LISTS_110)
    lists_100 = LISTS_110[:10] + LISTS_110[11:]
    write("v100.txt", [HEADER.format("1.00"), "保存时间=2006/03/15"] + lists_100)

    findings = [HEADER.format("1.30")] + ["{}={}".format(k, v) for k, v in KEYS_FINDINGS]
    findings.append("管段数={}".format(len(SEGMENTS_FINDINGS)))
    findings += ["{}={}".format(j + 1, "|".join(s)) for j, s in enumerate(SEGMENTS_FINDINGS)]
    write("findings.txt", findings)

    write("unknown_version.txt", [HEADER.format("2.00"), "省=广东", "管段数=0"])
    write("not_detail.txt", ["暴雨强度公式文件", "省=广东"])


if __name__ == "__main__":
    main()
