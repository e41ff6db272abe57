#pragma once
// A combo box of names that may be longer than the box (cities such as
// "黔东南苗族侗族自治州…"): its edit part shows the beginning of the chosen name, not its
// end, and its drop-down list is as wide as the longest name (kept on the screen).
class QComboBox;

void KeepLongNamesReadable(QComboBox *box);
