#!/usr/bin/env python3
"""Writes the user formulas fixtures of this folder with real encoded bytes.

Run from anywhere: python3 make_fixtures.py. The files are committed; run again only
when the lines below change (the tests compare against the exact bytes).
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# A file as a Windows editor leaves it: GBK, CR LF, comments, an empty line, a hidden-formula
# line in the middle, fields with blanks around them, and a changed catalogue formula.
GBK_LINES = [
    "// 自定义暴雨强度公式",
    "// 编号|省份|城市|类型|a1|c|a1c|b|n",
    "",
    "50001|江苏省|南京市|4369|2000|0.5||10|0.7",
    "0|1203|1207",
    "50003|浙江省|宁波市|4625|1500||600|8|0.65",
    "   ",
    "// 下面一行改写了目录里的 1201 号公式",
    "1201|江苏省|南京市|4369|2100|0.6||12|0.75",
    " 50004 | 江苏省 | 苏州市 | 4386 | 12.5 | 0.8 |  | 9 | 0.72 ",
]

UTF8_LINES = [
    "// 另一个编辑器保存的文件（UTF-8 带 BOM）",
    "50002|广东省|广州市|4369|3000|0.5||12|0.7",
    "0|2101",
    "50005|广东省|深圳市|4402|20|0.6||10|0.8",
]

UTF16_LINES = [
    "// UTF-16 小端",
    "50006|四川省|成都市|4369|2500|0.55||11|0.72",
]


# User cities that differ from a catalogue city only in the width of their brackets, and one
# that is a catalogue city (the same name: it merges with it). GBK, CR LF.
WIDTH_LINES = [
    "// 全角括号的城市名与目录中半角括号的城市名不是同一个城市",
    "50001|重庆|北碚区（嘉陵江以北）|4369|2000|0.5||10|0.7",
    "50002|重庆|渝中区|4369|1800|0.6||8|0.65",
]


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


write("gbk_crlf.txt", crlf(GBK_LINES).encode("gbk"))
write("utf8_bom.txt", b"\xef\xbb\xbf" + crlf(UTF8_LINES).encode("utf-8"))
write("utf16le_bom.txt", b"\xff\xfe" + crlf(UTF16_LINES).encode("utf-16-le"))
write("width_city.txt", crlf(WIDTH_LINES).encode("gbk"))
