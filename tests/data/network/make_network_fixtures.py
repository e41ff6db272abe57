#!/usr/bin/env python3
"""Writes the network tables and data files used by the network tests.

The tables are written the way designers save them from a spreadsheet: UTF-8 with a
byte-order mark and commas, or GBK with tabs. Units in the headers are converted by the
reader; the expected values (in ha and per mille) are written by hand into the tests.
The data file v150.txt is written by hand from the file layout (GBK, CR LF). Run it from
any folder; it writes next to itself.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, text, encoding, newline="\r\n"):
    data = text.replace("\n", newline).encode(encoding)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# A tree of seven segments draining to Y5:
#   Y1 - Y2 - Y3 - Y4 - Y5, with B1 joining at Y3 and the branch C1 - C2 joining at Y4.
SEGMENTS = """起点井,终点井,长度,汇水面积,径流系数,重现期,材料,坡度,附加流量
Y1,Y2,50,0.5,0.6,,,,
Y2,Y3,40,0.4,0.6,,,,
B1,Y3,30,0.3,0.65,,,4,
Y3,Y4,60,0.2,0.6,5,,,
C1,C2,25,0.2,0.7,,,,
C2,Y4,35,0.1,0.7,,,,2.5
Y4,Y5,45,0,,,,,
"""
write("segments.csv", SEGMENTS, "utf-8-sig")

# The same tree in GBK with tabs; areas in m2, slopes in %, a blank line, a quoted name.
SEGMENTS_GBK = """起点井\t终点井\t长度(m)\t汇水面积(m2)\t径流系数\t坡度(%)\t材料
Y1\tY2\t50\t5000\t0.6\t0.4\t
Y2\tY3\t40\t4000\t0.6\t\t

"B 1"\tY3\t30\t3000\t0.65\t0.25\t矩形明沟
Y3\tY4\t60\t2000\t0.6\t\t
"""
write("segments_gbk_tab.csv", SEGMENTS_GBK.replace("矩形明沟", "钢筋混凝土管"), "gbk")

MANHOLES = """井号,地面标高,X,Y
Y1,12.50,0,100
Y2,12.30,50,100
Y3,12.10,90,100
B1,12.40,90,130
Y4,11.90,150,100
C1,12.20,120,40
C2,12.00,150,60
Y5,11.70,195,100
"""
write("manholes.csv", MANHOLES, "utf-8", "\n")

HEADER = "室外详细计算文件，版本号1.50，兼容版本号1.30，www.nimbrel.example"
SEG = "{}|0.5|0|3|10|0|0|0.6|0|0|0|0|钢筋混凝土管|0|0|0|0|d|0|0|3|0|0|0|0|0|0|0"
V150 = [
    HEADER,
    "省=上海",
    "市=上海",
    "重现期=3",
    "地面集水时间t1=10",
    "默认管道材质=钢筋混凝土管",
    "按内径计算=-1",
    "默认坡度=3",
    "管段数=3",
    "1=" + SEG.format(50),
    "2=" + SEG.format(40),
    "3=" + SEG.format(30),
    "管网计算方法=面积叠加",
    "管径不小于上游=0",
    "井段1=Y1|Y2",
    "井段2=\"W|2\"|Y3",
    "井段3=Y2|Y3",
    "检查井数=3",
    "检查井1=Y1|12.5|0|100",
    "检查井2=\"W|2\"|||",
    "检查井3=Y3|11.9|90|",
]
write("v150.txt", "\n".join(V150) + "\n", "gbk")
