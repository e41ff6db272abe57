#!/usr/bin/env python3
# Writes options_sample.ini: a settings file as the program leaves it after some years of
# use (GBK, CR LF), with every key of the three parts the program keeps there, keys of an
# older version, a comment and odd spacing. tst_options_file reads it and compares with
# the values written below.
# Run it here: python3 make_sample.py
lines = [
    "; 澜禾暴雨 settings",
    "[LASTDATA]",
    "只显示总公式=1",
    "按内径计算=0",
    "省=江苏",
    "市=南京",
    "公式编号=2",
    "重现期 = 10 ",
    "降雨历时=15",
    "流量校正系数=1.5",
    "汇水面积=1200",
    "综合径流系数=0.9",
    "横管坡度=4.0",
    "悬吊管坡度=6",
    "管道数量=2",
    "管材序号=9",
    "明沟宽=0.6",
    "明沟粗糙系数=0.017",
    "计算类型序号=3",
    "旧版本的键=保留",
    "",
    "[OPTIONS]",
    "显示适用范围图示=0",
    "计算书滚动至末尾=1",
    "窗口左=-1200",
    "窗口上=35",
    "窗口宽=640",
    "窗口高=720",
    "窗口最大化=1",
    "字体=\"宋体\"",
    "",
    "[BOOK]",
    "工程名称=某小区雨水工程",
    "设计人=张工",
    "日期=2024/12/31",
    "校对=李工",
    "审核=赵总",
    "",
    "[自定义]",
    "备注=;不是注释",
]
# The last line holds bytes that are no GBK text (a damaged line): it goes back unchanged.
with open("options_sample.ini", "wb") as f:
    f.write("".join(line + "\r\n" for line in lines).encode("gbk") + b"\xa1x=\xff\x80\r\n")
