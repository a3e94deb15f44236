/*
 * Checks how ArchiveDesk reads a date range typed by the clerk and how a whole export runs against
 * a temporary invoice database. ReadRange either returns a from/to pair or fills `problem` with
 * the reason it refused the text. Export asks for a range and a folder through ScriptedScreen. It
 * asks again while the range is wrong, then writes the month's files and reports the counts.
 * ExportTo into a folder that already holds that month refuses without overwriting.
 */
#include "desk/ArchiveDesk.h"
#include "desk/DeskWorker.h"
#include "tests/desk/ScriptedScreen.h"
#include "tests/support/TempInvoiceDatabase.h"
#include "text/Clock.h"
#include "vault/VaultRegistrar.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

TEST(ArchiveDeskTest, RangesAreReadOrRefusedWithTheReason)
{
    // Each case gives either the expected dates or a fragment of the refusal message; an empty
    // `from` marks a refusal.
    const struct {
        const char* text;
        const char* from; // empty: refused
        const char* to;
        const char* problem;
    } cases[] = {
        {"2026-11-01 至 2026-11-30", "2026-11-01", "2026-11-30", ""},
        {" 2026-11-01~2026-12-31 ", "2026-11-01", "2026-12-31", ""},
        {"2026-11-01 2026-11-01", "2026-11-01", "2026-11-01", ""},
        {"2026-02-30 至 2026-03-01", "", "", "2026-02-30 这一天不存在"},
        {"2026-12-01 至 2026-11-01", "", "", "截止日期不能早于起始日期"},
        {"2026/11/01 至 2026/11/30", "", "", "yyyy-mm-dd 至 yyyy-mm-dd"},
        // A form that is wrong is told before a day that does not exist.
        {"2026-02-30 至 2026-3-01", "", "", "yyyy-mm-dd 至 yyyy-mm-dd"},
        {"2026-11-01 至 2026-11-31", "", "", "2026-11-31 这一天不存在"},
        {"", "", "", "yyyy-mm-dd 至 yyyy-mm-dd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString problem;
        const auto range = ArchiveDesk::ReadRange(QString::fromUtf8(c.text), problem);
        // On refusal only containment of the fragment is checked, so the full message may add more
        // text around it.
        if (*c.from == '\0') {
            EXPECT_FALSE(range);
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << qPrintable(problem);
        } else {
            ASSERT_TRUE(range);
            EXPECT_EQ(range->first, QDate::fromString(QString::fromUtf8(c.from), Qt::ISODate));
            EXPECT_EQ(range->second, QDate::fromString(QString::fromUtf8(c.to), Qt::ISODate));
        }
    }
    // A day in January gives the whole of the previous December, so the range crosses the year
    // boundary.
    EXPECT_EQ(ArchiveDesk::LastMonthRange(QDate(2027, 1, 15)), QStringLiteral("2026-12-01 至 2026-12-31"));
}

// The clerk corrects a day that does not exist, picks a folder, and is told
// what was written; the bar ends full.
TEST(ArchiveDeskTest, TheClerkIsAskedAgainUntilTheRangeIsRightAndToldWhatWasWritten)
{
    TempInvoiceDatabase database;
    ASSERT_TRUE(database.IsValid()) << qPrintable(database.Error());
    {
        Clock::Fixed clock(QDateTime(QDate(2026, 11, 20), QTime(9, 0)));
        InvoiceRecord invoice;
        invoice.TopType = QStringLiteral("01");
        invoice.SubType = QStringLiteral("31");
        invoice.Number = QStringLiteral("26110000000000000001");
        invoice.Value = QStringLiteral("10.00");
        invoice.Date = QStringLiteral("2026-11-19");
        // One PDF whose content is just "%PDF" is linked to an invoice dated 2026-11-19, inside
        // the November range exported below. The fixed clock lasts only for this block.
        ASSERT_EQ(VaultRegistrar(database.Connection()).Register({QStringLiteral("a.pdf"), "%PDF"}, {}, {invoice}).kind,
                  VaultRegistrar::Result::Kind::Done);
    }
    ScriptedScreen screen;
    DeskWorker worker;
    ArchiveDesk desk(database.Connection(), worker, screen);
    // With no scripted answers the range request is cancelled, so Export returns false before any
    // message is shown.
    EXPECT_FALSE(desk.Export()) << "cancelled at the range";
    EXPECT_TRUE(screen.prompts.isEmpty());

    QTemporaryDir folder;
    screen.folder = folder.path();
    // The first answer names a day that does not exist. The second is valid, so the clerk is asked
    // twice in this Export.
    screen.textAnswers = {{-1, QStringLiteral("2026-11-31 至 2026-11-30"), QString()},
                          {-1, QStringLiteral("2026-11-01 至 2026-11-30"), QString()}};
    ASSERT_TRUE(desk.Export()) << qPrintable(screen.prompts.join(u'\n'));
    // Three requests in total: one from the cancelled Export above and two here. Index 2 is the
    // repeat that carries the problem and keeps the rejected text as its starting value.
    ASSERT_EQ(screen.textRequests.size(), 3u);
    EXPECT_TRUE(screen.textRequests[2].problem.contains(QStringLiteral("2026-11-31"))) << qPrintable(screen.textRequests[2].problem);
    EXPECT_EQ(screen.textRequests[2].initial, QStringLiteral("2026-11-31 至 2026-11-30"));
    ASSERT_EQ(screen.prompts.size(), 1);
    // The invoice has a PDF but no XML, so the summary counts one invoice and one original and
    // reports the missing XML.
    EXPECT_TRUE(screen.prompts[0].contains(QStringLiteral("1 张发票，1 个原件")) && screen.prompts[0].contains(QStringLiteral("缺少XML原件")))
        << qPrintable(screen.prompts[0]);
    // The export is written into a subfolder named after the month, together with a SHA256SUMS
    // file.
    EXPECT_TRUE(QFileInfo::exists(folder.path() + QStringLiteral("/2026-11/SHA256SUMS")));
    ASSERT_FALSE(screen.bar.empty());
    EXPECT_EQ(screen.bar.back(), 100);

    // Again into the same folder: told, nothing overwritten.
    EXPECT_FALSE(desk.ExportTo(QDate(2026, 11, 1), QDate(2026, 11, 30), folder.path()));
    ASSERT_EQ(screen.prompts.size(), 2);
    EXPECT_TRUE(screen.prompts[1].contains(QStringLiteral("已经存在"))) << qPrintable(screen.prompts[1]);
    EXPECT_TRUE(screen.errors.isEmpty()) << qPrintable(screen.errors.join(u'\n'));
}

} // namespace
