#!/usr/bin/env python3
"""Writes the libFuzzer dictionaries fuzz/dict/<target>.dict: the tokens each reader looks
for, so that the fuzzer finds them without guessing byte by byte. Non-ASCII tokens are
written as \\xNN escapes of their UTF-8 (or, where the reader sees GBK, GBK) bytes."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def escape(data):
    out = []
    for b in data:
        if 0x20 <= b < 0x7F and b not in (0x22, 0x5C):
            out.append(chr(b))
        else:
            out.append("\\x%02X" % b)
    return "".join(out)


def encodings(token):
    if not isinstance(token, str):
        return [token]
    out = [token.encode("utf-8")]
    try:
        if any(ord(c) > 127 for c in token):
            out.append(token.encode("gbk"))
    except UnicodeEncodeError:
        pass
    return out


def write(target, tokens):
    seen = []
    for t in tokens:
        for data in encodings(t):
            if data not in seen:
                seen.append(data)
    with open(os.path.join(HERE, target + ".dict"), "w") as f:
        f.write("# Tokens of the %s fuzz target (written by make_dicts.py).\n" % target)
        for i, data in enumerate(seen):
            f.write('t%d="%s"\n' % (i, escape(data)))


write("formula", ["+", "-", "*", "/", "^", "g", "(", ")", " ", ".", "e", "E", "E-", "\u220F", "10g", "0.", "1e308",
                  "1e-320", "^0.5", "^-1", "0g", "1g1", "(((", ")))", "9999999999999999999", "\u3000", "\uFF11", "P", "t"])
write("userformulas", ["|", "//", "0|", "\r\n", "\n", "\r", " ", "50001", "50000", "2147483647", "-2147483648",
                       "4369", "0x10", "\xEF\xBB\xBF".encode("latin-1"), b"\xFF\xFE", b"\xFE\xFF", "江苏省", "南京市",
                       "自定义", "||||||||", "0123"])
write("inifile", ["[", "]", "=", ";", "\r\n", "\n", "\"", "'", "0x", "$", "-", "LASTDATA", "OPTIONS", "Diamter",
                  "InnerDiamter", "Prefix", "CrudeRadio", "PipeType", "计算类型序号", "重现期", "管材序号",
                  b"\xEF\xBB\xBF", b"\xFF\xFE", b"\xFE\xFF", "|", "4294967295", "2147483648", "1e400"])
write("detaildata", ["室外详细计算文件", "版本号1.00", "版本号1.10", "版本号1.20", "版本号1.30", "，", "=", "|", "\r\n",
                     "省=", "市=", "重现期=", "地面集水时间t1=", "默认管道材质=", "按内径计算=", "默认坡度=", "管段数=",
                     "True", "False", "-1", "\"", "\"\"", "1E-6", "nan", "inf", "1e999", "9999999999", "矩形明沟",
                     b"\xEF\xBB\xBF", b"\xFF\xFE", b"\xFE\xFF", "1=", "2=", "3="])
write("update_answer", ["@@@@", "\r\n", "|", "\"", "\"\"", "https://", "http://", "updates.example.com", ":443", ":80",
                        "@", "/download/", ".zip", ".sig", "2.32", "2.4", "-", "+", ".", "0000", "%2e", "%40",
                        "127.0.0.1", "[::1]", "localhost", "\\", b"\xEF\xBB\xBF", "#", "?"])
write("update_path", ["/", "\\", "..", ".", " ", ":", "C:", "\\\\", "\r\n", "res\\", ".exe", ".EXE", "update.ini",
                      b"\xEF\xBB\xBF", b"\xFF\xFE", "\x7F", "\x00", "%2e%2e", "\u2215", "\uFF0E", "CON", "a:b"])
write("update_unpack", [b"PK\x03\x04", b"PK\x01\x02", b"PK\x05\x06", b"PK\x06\x06", b"PK\x06\x07", b"\x75\x70",
                        b"\x08\x00", b"\x00\x08", b"\xA4\x81", b"\xFF\xA1", b"\xED\x41", b"\x14\x03", "../", "..\\",
                        "/", b"\xFF\xFF\xFF\xFF", b"\x63\x00", b"\x01\x00"])
write("excelbook", ["\t", "\n", "<", ">", "&", "\"", "'", "<!--", "-->", "<!--1-->", "<!--13-->", "]]>", "<![CDATA[",
                    "1e308", "1E-7", "-0", ".5", "nan", "inf", "\uFFFE", "\x01", "\u00D7", "矩形明沟", "$A$1:$T$13",
                    "<!--Row_sheet1-->", "<!--地区-->", "&amp;"])
