#pragma once
// The window fonts: 微软雅黑 where the system has it, else the CJK sans-serif the
// application was given at start-up (Noto Sans CJK SC on most Linux systems).
#include <QFont>
#include <QStringList>

namespace UiFonts {
QStringList families();
QFont font(int pixelSize);
} // namespace UiFonts
