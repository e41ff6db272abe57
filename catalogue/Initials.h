#pragma once
// First-letter keys of province and city names, and the Chinese numerals that
// number the formulas of a city.
#include <QString>

// GetInitials: the key that typed first letters are matched against. Each Chinese
// character of the name gives the capital first letter of its pinyin, ASCII is kept
// as it is, and "[" / "]" are dropped: "南京" -> "NJ", "重庆" -> "CQ" (the only
// whole-name special case; "重庆市" is "ZQS").
// The name is read in GBK. Characters of GB2312 level one and two give a letter
// (a level-two character without a reading gives a blank); symbols, GBK-only
// characters and characters that GBK cannot encode give nothing.
QString GetInitials(const QString &name);

// ChineseNumeral: the numeral of a 1-based position, 1 to 99: "一" ... "十",
// "十一" ... "十九", "二十", "二十一" ... "九十九". Any other number gives its
// decimal text ("0", "100", "-3"), so a caller never gets an empty caption.
QString ChineseNumeral(int k);
