#pragma once
// TAllData: the inputs and results of the latest calculation. Fields keep their unit in
// the name: _LSha L/(s·ha), _MmMin mm/min, _MmH mm/h, _ls L/s, _m3s m³/s, _m3h m³/h,
// _m metres, _ms m/s; slopes in ‰, diameters in mm, F in m².
#include <QString>

struct TAllData {
    QString Province;
    QString City;
    double A_重现期 = 0;          // P, years (after the 海口 correction)
    double A_降雨历时 = 0;        // t, minutes
    double A_地面集水时间t1 = 0;  // t1, minutes
    double A_流量校正系数 = 0;    // k
    double A_汇水面积 = 0;        // F, m²
    double A_综合径流系数 = 0;    // ψ
    double A_管道数量 = 0;        // n
    QString A_管道材质;
    bool A_按内径计算 = false;
    double A_暴雨强度_LSha = 0;
    double A_暴雨强度_MmMin = 0;
    double A_暴雨强度_MmH = 0;
    double A_单位雨水流量_ls = 0;
    double A_单位雨水流量_m3s = 0;
    double A_单位雨水流量_m3h = 0;
    double A_总雨水流量_ls = 0;
    double A_总雨水流量_m3s = 0;
    double A_总雨水流量_m3h = 0;
    double A_雨水流量_ls = 0;
    double A_雨水流量_m3s = 0;
    double A_雨水流量_m3h = 0;
    double A_明沟宽_m = 0;
    double A_明沟水深_m = 0;
    double A_明沟流速_ms = 0;
    double A_明沟粗糙系数 = 0;
    double A_明沟边坡系数 = 0;
    double A_明沟最大流量_ls = 0;
    double A_明沟最大流量_m3s = 0;
    double A_明沟最大流量_m3h = 0;
    bool A_横管状态 = false;
    double A_横管坡度 = 0;
    double A_横管流速_ms = 0;
    double A_横管排水能力_ls = 0;
    double A_横管排水能力_m3s = 0;
    double A_横管排水能力_m3h = 0;
    double A_横管管径 = 0;
    double A_横管计算管径 = 0;
    QString A_横管管径前缀;
    bool A_悬吊管状态 = false;
    double A_悬吊管坡度 = 0;
    double A_悬吊管流速_ms = 0;
    double A_悬吊管排水能力_ls = 0;
    double A_悬吊管排水能力_m3s = 0;
    double A_悬吊管排水能力_m3h = 0;
    double A_悬吊管管径 = 0;
    double A_悬吊管计算管径 = 0;
    QString A_悬吊管管径前缀;
    QString A_立管管径;
    double A_立管排水能力_ls = 0;
    bool A_是复算 = false;
};
