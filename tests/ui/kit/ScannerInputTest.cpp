#include "ui/kit/ScannerInput.h"

#include <gtest/gtest.h>

#include <QObject>

#include <optional>
#include <vector>

namespace {

using kit::ScannerInput;
using Millis = ScannerInput::Millis;

constexpr Millis kPause = 1000;

// Two text fields, known to the scanner input by identity only.
QObject g_remark;
QObject g_code;

// Keys typed one after another, `gap` ms apart from `start`, into `field`
// (null: while another window holds the keyboard, on no text field).
struct Run {
    QString keys;
    Millis start;
    Millis gap;
    QObject* field = &g_remark;
};

struct Case {
    const char* name;
    std::vector<Run> runs;
    Millis enterAt;
    // The burst the Enter ends, none when the keys were typing.
    std::optional<QString> scan;
    QObject* enterField = &g_remark;
};

const QString kPayload = QStringLiteral("01,04,044001900111,12345678,10.00,20240105,");

// The keys of each run, typed in order; then Enter: the burst it ends.
std::optional<QString> Played(const Case& c)
{
    ScannerInput scanner(kPause);
    for (const Run& run : c.runs)
        for (qsizetype i = 0; i < run.keys.size(); ++i)
            scanner.Typed({run.field, QString(), 0}, run.keys.mid(i, 1), run.start + i * run.gap);
    const std::optional<ScannerInput::Burst> burst = scanner.Enter(c.enterField, c.enterAt);
    if (!burst)
        return std::nullopt;
    return burst->text;
}

TEST(ScannerInputTest, TellsAScannersBurstFromTyping)
{
    const Millis end = 1000 + (kPayload.size() - 1) * 5;
    const Case cases[] = {
        {"AScan", {{kPayload, 1000, 5}}, end + 5, kPayload},
        {"TypingByHand", {{QStringLiteral("12345678901"), 1000, 80}}, 1000 + 10 * 80 + 80, std::nullopt},
        {"AFastRunShorterThanAScanner", {{QStringLiteral("1234567"), 1000, 5}}, 1040, std::nullopt},
        // Keys 50 ms apart are a burst's, from its first.
        {"AGapOfFiftyBeforeEightKeys",
         {{kPayload.left(4), 1000, 5}, {kPayload.mid(4), 1015 + 50, 5}},
         1065 + (kPayload.size() - 5) * 5 + 5,
         kPayload},
        // Once eight keys are in, a scanner or a busy X server may stall.
        {"AStallContinuesAnEstablishedBurst",
         {{kPayload.left(8), 1000, 5}, {kPayload.mid(8), 1035 + 400, 5}},
         1435 + (kPayload.size() - 9) * 5 + 5,
         kPayload},
        {"AnEstablishedBurstEndedAfterAStall", {{kPayload, 1000, 5}}, end + 400, kPayload},
        {"AnEnterAfterALongerStallEndsNone", {{kPayload, 1000, 5}}, end + 401, std::nullopt},
        {"AStallBeforeEightKeysStartsANewBurst",
         {{kPayload.left(4), 1000, 5}, {kPayload.mid(4), 1015 + 51, 5}},
         1066 + (kPayload.size() - 5) * 5 + 5,
         kPayload.mid(4)},
        {"AStallLongerThanAnyScannersSplits",
         {{kPayload.left(20), 1000, 5}, {kPayload.mid(20), 1095 + 401, 5}},
         1496 + (kPayload.size() - 21) * 5 + 5,
         kPayload.mid(20)},
        // Keys typed by hand just before are part of the burst: the desk
        // tells the payload in it.
        {"KeysTypedByHandRunIntoAScan",
         {{QStringLiteral("张三"), 1000, 120}, {kPayload, 1120 + 40, 5}},
         1160 + (kPayload.size() - 1) * 5 + 5,
         QStringLiteral("三") + kPayload},
        {"AnotherFieldStartsANewBurst",
         {{kPayload.left(10), 1000, 5}, {kPayload.mid(10), 1050, 5, &g_code}},
         1050 + (kPayload.size() - 11) * 5 + 5,
         kPayload.mid(10),
         &g_code},
        {"AnEnterInAnotherFieldEndsNoBurst", {{kPayload, 1000, 5}}, end + 5, std::nullopt, &g_code},
        // X times and the program's own are two clocks: no burst spans them.
        {"AClockThatWentBack",
         {{kPayload.left(10), 5000, 5}, {kPayload.mid(10), 1000, 5}},
         1000 + (kPayload.size() - 11) * 5 + 5,
         kPayload.mid(10)},
        // A scan while a prompt holds the keyboard, on none of our fields.
        {"AScanWhileAPromptHoldsTheKeyboard", {{kPayload, 1000, 5, nullptr}}, end + 5, kPayload, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Played(c), c.scan) << c.name;
}

TEST(ScannerInputTest, KeysTypedByHandThatRanIntoAScanGoBackIntoTheField)
{
    ScannerInput scanner(kPause);
    const QString hand = QStringLiteral("张三");
    const QString before = QStringLiteral("报销");
    // The clerk's cursor sat between the two characters of what was there.
    for (qsizetype i = 0; i < hand.size(); ++i)
        scanner.Typed({&g_remark, before.left(1) + hand.left(i) + before.mid(1), int(1 + i)}, hand.mid(i, 1), 1000 + i * 20);
    for (qsizetype i = 0; i < kPayload.size(); ++i)
        scanner.Typed({&g_remark, QString(), 0}, kPayload.mid(i, 1), 1040 + i * 5);
    const std::optional<ScannerInput::Burst> burst = scanner.Enter(&g_remark, 1040 + kPayload.size() * 5);
    ASSERT_TRUE(burst);
    EXPECT_TRUE(burst->inField);
    EXPECT_EQ(burst->before.text, before);
    EXPECT_EQ(burst->before.cursor, 1);

    const ScannerInput::Field kept = burst->Keeping(hand.size());
    EXPECT_EQ(kept.text, QStringLiteral("报张三销"));
    EXPECT_EQ(kept.cursor, 3);
    EXPECT_EQ(burst->Keeping(0).text, before);
}

TEST(ScannerInputTest, TextAnInputMethodCommitsBelongsToTheBurstOfItsField)
{
    ScannerInput scanner(kPause);
    const QString left = kPayload.left(5);
    for (qsizetype i = 0; i < left.size(); ++i)
        scanner.Typed({&g_remark, QString(), 0}, left.mid(i, 1), 1000 + i * 5);
    scanner.Committed({&g_code, QString(), 0}, QStringLiteral("x")); // another field's: not the burst's
    scanner.Committed({&g_remark, QString(), 0}, QStringLiteral("，"));
    const QString right = kPayload.mid(6);
    for (qsizetype i = 0; i < right.size(); ++i)
        scanner.Typed({&g_remark, QString(), 0}, right.mid(i, 1), 1025 + i * 5);
    const std::optional<ScannerInput::Burst> burst = scanner.Enter(&g_remark, 1025 + right.size() * 5);
    ASSERT_TRUE(burst);
    EXPECT_EQ(burst->text, left + QStringLiteral("，") + right);
}

// At the window every Enter ends the scan, whoever typed it; only a pause
// between scans splits one.
TEST(ScannerInputTest, AtTheWindowAPauseBetweenScansStartsANewOne)
{
    ScannerInput scanner(kPause);
    for (const QChar c : QStringLiteral("ab"))
        scanner.TypedAtWindow(c, 1000);
    EXPECT_TRUE(scanner.IsScanningAtWindow(1000 + kPause));
    scanner.TypedAtWindow(u'c', 1000 + kPause); // a slow hand is still this scan
    EXPECT_EQ(scanner.WindowScan(), QStringLiteral("abc"));

    EXPECT_FALSE(scanner.IsScanningAtWindow(1000 + 2 * kPause + 1));
    scanner.TypedAtWindow(u'd', 1000 + 2 * kPause + 1);
    EXPECT_EQ(scanner.TakeWindowScan(), QStringLiteral("d"));
    EXPECT_TRUE(scanner.WindowScan().isEmpty());
    EXPECT_FALSE(scanner.IsScanningAtWindow(1000 + 2 * kPause + 2));

    // A clock that went back is no scan's either.
    scanner.TypedAtWindow(u'e', 9000);
    scanner.TypedAtWindow(u'f', 8000);
    EXPECT_EQ(scanner.WindowScan(), QStringLiteral("f"));
}

} // namespace
