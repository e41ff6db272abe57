#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/).

Run from anywhere: python3 fuzz/corpus/make_seeds.py. The seeds are real inputs of each
reader - texts as the program and the user's editors write them, the data files of every
version, update answers, file lists and packages - in the input layout each target reads
(see fuzz/targets/*.cpp). Re-running rewrites the seeds it makes and leaves other files.
"""
import io
import os
import shutil
import stat
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def put(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def gbk(lines):
    return "".join(line + "\r\n" for line in lines).encode("gbk")


def edit_prefix(text):
    data = text.encode("utf-8")
    assert len(data) < 256
    return bytes([len(data)]) + data


# --- the expression evaluator -------------------------------------------------------------
formulas = {
    "style1_lg": "2011*(1+0.811*(10g5))/(10+8)^(0.711)",
    "style2_ln": "(1500+1200*(\u220Fg2))/(15+12)^0.75",
    "blanks": "167 * 12 / (5 + 10) ^ 0.5",
    "mmh": "60*(9.8+8.4*(10g3))/(20+7.5)^0.65/0.006",
    "constants": "\u220F*e-2^0.5",
    "unbalanced": "(5",
    "unary": "-3+2*(-4)",
    "exponent": "1.5E3/2.5e-2",
    "powers": "2^3^2",
    "divzero": "1/0",
    "lg_of_zero": "10g0",
    "nested": "((((((1+2)*3)-4)/5)^2)g10)",
}
for name, text in formulas.items():
    put("formula", name, text)

# --- the user formulas file ---------------------------------------------------------------
user_lines = [
    "// 自定义暴雨强度公式",
    "// 编号|省份|城市|类型|a1|c|a1c|b|n",
    "",
    "50001|江苏省|南京市|4369|2000|0.5||10|0.7",
    "50002|江苏省|苏州市|4385|3306.63|0.8201||18.99|0.7735",
    "1203|北京|北京|4369|2001|0.811||8|0.711",
    "0|1203|1207",
]
edits = [
    "50001|江苏省|南京市|4369|2000|0.5||10|0.7",
    "1203|北京|北京|8481|10.5|0.6|| 8 |0.7",
    "12|浙江省|杭州市|4369|1|2|3|4|5",
    " 0 |p|c|1|a|b|c|d|e",
]
for i, edit in enumerate(edits):
    put("userformulas", f"gbk_{i}", edit_prefix(edit) + gbk(user_lines))
put("userformulas", "utf8_bom", edit_prefix(edits[0]) + b"\xEF\xBB\xBF" + "\r\n".join(user_lines).encode("utf-8"))
put("userformulas", "utf16le_bom", edit_prefix(edits[1]) + b"\xFF\xFE" + "\r\n".join(user_lines).encode("utf-16-le"))
put("userformulas", "utf16be_bom", edit_prefix(edits[2]) + b"\xFE\xFF" + "\n".join(user_lines).encode("utf-16-be"))
put("userformulas", "lf_only", edit_prefix(edits[3]) + "\n".join(user_lines).encode("gbk"))
put("userformulas", "hidden_only", edit_prefix("77|a|b|1|1|1|1|1|1") + gbk(["0|12| 13 |", "0123|9"]))
put("userformulas", "bad_fields", edit_prefix("x|a|b|q|1|1|1|1|1") + gbk(["abc|江苏省|南京市", "50003|江苏省|南京市|x|1|2|3|4|5"]))
for name in ("gbk_crlf.txt", "utf8_bom.txt", "utf16le_bom.txt"):
    with open(os.path.join(ROOT, "tests", "data", "userformulas", name), "rb") as f:
        put("userformulas", "fixture_" + name, edit_prefix(edits[0]) + f.read())

# --- the INI layer ------------------------------------------------------------------------
options = [
    "[LASTDATA]",
    "计算类型序号=3",
    "只显示总公式=0",
    "按内径计算=1",
    "重现期=5",
    "降雨历时=5",
    "流量校正系数=1",
    "汇水面积=500",
    "综合径流系数=0.65",
    "横管坡度=10",
    "明沟宽=0.40",
    "管材序号=2",
    "省=北京",
    "市=北京",
    "公式编号=0",
    "",
    "[OPTIONS]",
    "显示适用范围图示=1",
    "计算书滚动至末尾=0",
]
pipes = [
    "; 自定义管道",
    "[PVC-U排水管]",
    "Diamter=dn75|dn110|dn160|dn200",
    "InnerDiamter=71.2|104.6|152|190.2",
    "Prefix=dn",
    "CrudeRadio=0.009",
    "PipeType=塑料管",
    "",
    "[铸铁管]",
    "Diamter=DN100|DN150",
    "InnerDiamter='100'|\"150\"",
    "Prefix = DN ",
    "CrudeRadio=0x10",
    "PipeType=铸铁管",
]
put("inifile", "options_gbk", edit_prefix("LASTDATA|7") + gbk(options))
put("inifile", "pipes_gbk", edit_prefix("PVC-U排水管|dn75|dn110") + gbk(pipes))
put("inifile", "pipes_new_section", edit_prefix("钢管|0.012") + gbk(pipes))
put("inifile", "utf8_bom", edit_prefix("OPTIONS|1") + b"\xEF\xBB\xBF" + "\r\n".join(options).encode("utf-8"))
put("inifile", "utf16le_bom", edit_prefix("铸铁管|x") + b"\xFF\xFE" + "\r\n".join(pipes).encode("utf-16-le"))
put("inifile", "duplicates", edit_prefix("a|\"q\"") + gbk(["[A]", "k=1", "K=2", "[a]", "k=3", "[]", "=x", "[b", "c]=d"]))
put("inifile", "empty", edit_prefix("x|y"))

# --- the data file, every version ---------------------------------------------------------
for name in sorted(os.listdir(os.path.join(ROOT, "tests", "data", "detail"))):
    if name.endswith(".txt"):
        with open(os.path.join(ROOT, "tests", "data", "detail", name), "rb") as f:
            put("detaildata", name[:-4], f.read())

# --- the update answer --------------------------------------------------------------------
put("update_answer", "newer", "2.40\r\nhttps://updates.example.com/download/stormcalc-2.40.zip\r\n修正了若干问题\r\n@@@@")
put("update_answer", "same", "2.32\r\nhttps://updates.example.com/a.zip\r\n@@@@\r\nignored")
put("update_answer", "quoted", "\"2.5\"|\"https://updates.example.com/a|b.zip\"|\"说明 \"\"一\"\"\"@@@@")
put("update_answer", "bom", b"\xEF\xBB\xBF" + "3.0\r\nhttps://evil.example.org/x.zip\r\n@@@@".encode("utf-8"))
put("update_answer", "no_marker", "2.40\r\nhttps://updates.example.com/x.zip\r\n")
put("update_answer", "userinfo", "9.99\r\nhttps://user:pw@updates.example.com:443/x.zip\r\n@@@@")
put("update_answer", "bad_version", "-2.3.1\r\nhttp://updates.example.com/x.zip\r\n@@@@")

# --- entry names, file lists --------------------------------------------------------------
put("update_path", "list_gbk", gbk(["stormcalc.exe", "res\\北京-北京.jpg", "软件说明书.pdf", "update.ini"]))
put("update_path", "list_utf8", b"\xEF\xBB\xBF" + "\r\n".join(["a/b/c.txt", "..\\..\\evil.exe", "C:\\Windows\\x.dll", "/etc/passwd", "res/./x", "ok. ", "con"]).encode("utf-8"))
put("update_path", "name_dotdot", "res/../../x")
put("update_path", "name_unc", "\\\\server\\share\\x")
put("update_path", "name_plain", "res\\北京-北京.jpg")

# --- update packages ----------------------------------------------------------------------
def package(entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            if mode is not None:
                info.create_system = 3
                info.external_attr = mode << 16
            z.writestr(info, data)
    return buf.getvalue()


put("update_unpack", "normal", package([
    ("update.ini", gbk(["stormcalc.exe", "res\\北京-北京.jpg"]), None),
    ("stormcalc.exe", b"MZ program", 0o100755),
    ("res/", b"", 0o040755),
    ("res/北京-北京.jpg", b"\xFF\xD8\xFF\xE0 picture", 0o100644),
]))
put("update_unpack", "backslash", package([("res\\a.txt", b"x", None)]))
put("update_unpack", "dotdot", package([("../escape.txt", b"x", None)]))
put("update_unpack", "absolute", package([("/tmp/escape.txt", b"x", None)]))
put("update_unpack", "symlink", package([("link", b"/etc/passwd", 0o120777), ("link/x", b"y", None)]))
put("update_unpack", "fifo", package([("pipe", b"", 0o010644)]))
put("update_unpack", "dir_then_file", package([("a/", b"", 0o040755), ("a", b"x", None)]))
put("update_unpack", "file_then_dir", package([("a", b"x", None), ("a/b", b"y", None)]))
put("update_unpack", "duplicate", package([("a.txt", b"1", None), ("a.txt", b"2", 0o100755)]))
put("update_unpack", "empty_zip", package([]))

# --- the workbook -------------------------------------------------------------------------
header = "\t".join(["编号", "起点", "本段面积ha", "本段径流系数", "总面积", "流量", "c6", "c7", "c8", "c9",
                    "历时", "强度", "管长", "坡度", "流速", "能力", "充满度", "管材", "管径", "起点标高",
                    "终点标高", "埋深1", "埋深2", "备注"])
row1 = "\t".join(["1-2", "A", "0.5", "0.65", "0.5", "52.3", "", "", "", "", "10", "220.5", "40", "3", "0.85",
                  "60.2", "0.7", "PVC-U排水管", "dn315", "10.5", "10.38", "1.2", "1.3", ""])
row2 = "\t".join(["2-3", "B", "0.25", "0.9", "0.75", "88.1", "", "", "", "", "11.2", "210.1", "35", "2.5",
                  "0.9", "95", "0.8", "矩形明沟", "0.40×0.25", "10.38", "10.29", "1.3", "1.4", "<&\"'>"])
heading = "北京\t北京\tPVC-U排水管\t3\tq=2001(1+0.811lgP)/(t+8)^0.711"
put("excelbook", "two_rows", "\n".join([heading, header, row1, row2]))
put("excelbook", "not_calculated", "\n".join([heading, header, "1-2\tA"]))
put("excelbook", "markup", "\n".join(["<!--地区-->\t]]>\t&amp;\tnan\t<![CDATA[", header,
                                      "\t".join(["<!--1-->"] * 5 + ["1e308", "", "", "", "", "-0", "1E-7", "+5", ".5", "5.", "x<y", "\x01\x02", "\uFFFE", "\U0001F600", "1e999", "inf", "NaN", "", ""])]))
put("excelbook", "damaged_template", bytes([1, 0, 10, 0xFF, 0, 200, 0x20, 1, 0, 0x01]))
