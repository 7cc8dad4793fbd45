// The remembered-password scrambling: its rule, its fixed key and its self-inverse.
#include "ULoginCore.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Pins down ScramblePassword. Its output is a byte-wise XOR with a repeating pattern that depends
// only on the byte's position, which makes it self-inverse.
class TestScramble : public QObject {
    Q_OBJECT
private slots:
    void followsTheKeyRule();
    void knownValueStaysFixed();
    void isItsOwnInverse_data();
    void isItsOwnInverse();
};

void TestScramble::followsTheKeyRule()
{
    // Scrambling zero bytes shows the complemented key: byte i (1-based) uses key
    // character (i mod L) + 1.
    constexpr int L = 61;
    // Three periods of zeros reveal the key once and then let the repetition be checked twice.
    const QByteArray pattern = ScramblePassword(QByteArray(3 * L, '\0'));
    QCOMPARE(pattern.size(), 3 * L);
    QByteArray key(L, '\0');
    for (int i = 1; i <= pattern.size(); ++i) {
        const char keyChar = static_cast<char>(~static_cast<unsigned char>(pattern[i - 1]));
        // For example, i = 1 uses key position 2, i = 60 uses 61, and i = 61 wraps to position 1.
        // So the first L bytes fill every key position exactly once.
        const int position = (i % L) + 1;
        if (i <= L)
            key[position - 1] = keyChar;
        else
            QCOMPARE(keyChar, key[position - 1]); // the key repeats with period L
    }
    for (const char c : std::as_const(key))
        QVERIFY2(c >= 0x20 && c <= 0x7e, "the key is printable ASCII");

    // The text is 62 bytes, so its last byte wraps around to the start of the key.
    const QByteArray text = "Any password, longer than the sixty-one characters of the key!";
    const QByteArray scrambled = ScramblePassword(text);
    // Each scrambled byte equals the plain byte XOR the zero-input pattern at that position, so no
    // byte depends on its neighbours.
    for (int i = 1; i <= text.size(); ++i)
        QCOMPARE(static_cast<char>(scrambled[i - 1] ^ pattern[i - 1]), text[i - 1]);
}

void TestScramble::knownValueStaysFixed()
{
    // Passwords remembered by earlier runs must still unscramble.
    QCOMPARE(ScramblePassword("demo").toHex(), QByteArray("fee9e1f1"));
}

void TestScramble::isItsOwnInverse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ascii") << QByteArray("o'neil pass");
    QTest::newRow("utf-8") << u"گذرواژه"_s.toUtf8();
    QTest::newRow("all byte values") << [] {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += static_cast<char>(b);
        return all;
    }();
}

void TestScramble::isItsOwnInverse()
{
    QFETCH(QByteArray, bytes);
    const QByteArray scrambled = ScramblePassword(bytes);
    QCOMPARE(scrambled.size(), bytes.size());
    // Every pattern byte is the complement of a printable character and therefore never zero. Any
    // non-empty input consequently changes.
    if (!bytes.isEmpty())
        QVERIFY(scrambled != bytes);
    // XOR with the same pattern twice restores every byte, the empty input included.
    QCOMPARE(ScramblePassword(scrambled), bytes);
}

QTEST_GUILESS_MAIN(TestScramble)
#include "tst_scramble.moc"
