/*
 * Checks how text becomes a number: a leading number is read and whatever follows it is ignored,
 * and text that starts with none counts as zero. One table drives both the double and the int
 * conversion, so each row also pins how the fraction is dropped. Separate tests cover infinity,
 * NaN and scaling seconds before truncation.
 */
#include "TextNumber.h"

#include <QTest>

#include <limits>

class TestTextNumber : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("truncated");
        QTest::newRow("whole") << u"4"_qs << 4.0 << 4;
        QTest::newRow("fraction truncates down") << u"3.9"_qs << 3.9 << 3;
        QTest::newRow("negative truncates toward zero") << u"-2.9"_qs << -2.9 << -2;
        // Rounding down would give -1 here; truncation gives 0.
        QTest::newRow("small negative") << u"-0.5"_qs << -0.5 << 0;
        QTest::newRow("leading blanks") << u"  \t12"_qs << 12.0 << 12;
        QTest::newRow("leading zero") << u"04"_qs << 4.0 << 4;
        QTest::newRow("trailing text ignored") << u"100.9px"_qs << 100.9 << 100;
        QTest::newRow("no number") << u"abc"_qs << 0.0 << 0;
        QTest::newRow("empty") << QString() << 0.0 << 0;
        QTest::newRow("sign alone") << u"-"_qs << 0.0 << 0;
        QTest::newRow("dot alone") << u"."_qs << 0.0 << 0;
        QTest::newRow("leading dot") << u".5"_qs << 0.5 << 0;
        QTest::newRow("trailing dot") << u"2."_qs << 2.0 << 2;
        QTest::newRow("plus sign") << u"+7"_qs << 7.0 << 7;
        QTest::newRow("exponent") << u"2.5e3"_qs << 2500.0 << 2500;
        // An exponent needs digits, so reading ends after the 5.
        QTest::newRow("bare e is text") << u"5e"_qs << 5.0 << 5;
        // Reading stops at the x, leaving only the leading 0.
        QTest::newRow("hex is not a number here") << u"0x1A"_qs << 0.0 << 0;
        QTest::newRow("inf is text") << u"inf"_qs << 0.0 << 0;
        QTest::newRow("nan is text") << u"nan"_qs << 0.0 << 0;
        QTest::newRow("full-width digits are text") << u"４"_qs << 0.0 << 0;
        // Finite as a double but far outside int, where a plain cast would be undefined behaviour.
        QTest::newRow("huge holds at int max") << u"1e300"_qs << 1e300 << std::numeric_limits<int>::max();
        QTest::newRow("huge negative holds at int min")
            << u"-99999999999"_qs << -99999999999.0 << std::numeric_limits<int>::min();
        QTest::newRow("tiny") << u"1e-500"_qs << 0.0 << 0;
    }

    void conversion()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(int, truncated);
        // QCOMPARE on doubles allows a tiny relative difference, but an expected 0.0 must be met
        // exactly.
        QCOMPARE(textToNumber(text), number);
        QCOMPARE(textToInt(text), truncated);
    }

    void overflowIsInfiniteAndHeld()
    {
        // Beyond the largest double, about 1.8e308, unlike the 1e300 row.
        QVERIFY(std::isinf(textToNumber(u"1e400"_qs)));
        QCOMPARE(textToInt(u"1e400"_qs), std::numeric_limits<int>::max());
        QCOMPARE(textToInt(u"-1e400"_qs), std::numeric_limits<int>::min());
        // Passed in directly, since the text "nan" reads as 0 and would never produce a NaN.
        QCOMPARE(truncToInt(std::numeric_limits<double>::quiet_NaN()), 0);
    }

    void secondsToMilliseconds()
    {
        // The timers multiply before truncating: 2.5 s is 2500 ms, 2.3 s must not lose a millisecond.
        QCOMPARE(truncToInt(textToNumber(u"2.5"_qs) * 1000), 2500);
        // 2.3 is stored slightly below its value, but the product rounds to exactly 2300.
        QCOMPARE(truncToInt(textToNumber(u"2.3"_qs) * 1000), 2300);
        // About 1.9 ms, cut to 1 rather than rounded to 2.
        QCOMPARE(truncToInt(textToNumber(u"0.0019"_qs) * 1000), 1);
    }
};

QTEST_GUILESS_MAIN(TestTextNumber)
#include "test_text_number.moc"
