#pragma once
// What the tests of options.ini share: GBK text and the inputs part's values.
#include "book/Settings.h"

#include <QByteArray>
#include <QString>

namespace OptionsFixtures {

// The text as the file holds it (GBK).
QByteArray gbk(const QString &text);

// The inputs that the sample tests/data/options/options_sample.ini spells, key by key
// (make_sample.py): mode 3, 江苏/南京, P 10, t 15 and so on.
StoredOptions sampleInputs();
// Inputs that differ from the sample's in every key.
StoredOptions otherInputs();

// Compares every key (QCOMPARE: the calling test fails and should return on
// QTest::currentTestFailed()).
void compareInputs(const StoredOptions &actual, const StoredOptions &expected);

} // namespace OptionsFixtures
