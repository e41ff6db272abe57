#include "detail/DetailCalcData.h"

void TDetailCalcData::ZeroAllData()
{
    *this = TDetailCalcData{};
}

TDetailCalcData NewDetailCalcData()
{
    TDetailCalcData d;
    d.ZeroAllData();
    return d;
}
