// A desk on the office's server when the server stops answering (a hung
// machine, a lost network): the window keeps painting and running its
// timers while a scan or a query waits, the clerk gets a message within the
// timeouts, and once the server answers again the next scan stores and the
// next query lists.

#include "store/CAdoConnection.h"
#include "store/engine/PostgreSqlProvider.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/StoppedServer.h"
#include "ui/kit/CListUI.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

class StalledServerScanTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        m_provider = engine::ProviderKind::PostgreSql;
        // About the window's own threads (also under the thread sanitizer): no browser.
        m_withStartPage = false;
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Short timeouts, as an office may set them in its data link file.
        CAdoConnection& connection = Database().Connection();
        connection.Close();
        ASSERT_TRUE(connection.Open(QString(), QString(), QString(), -1,
                                    Database().ConnectionString() + ";Statement Timeout=1;Keepalive Time=1"));
    }

    // The GUI thread's own work while a step waits: a blocked thread would
    // run this timer at most once, after the step. It also notes whether a
    // label told the clerk to wait meanwhile.
    struct Watch {
        int ticks = 0;
        bool toldToWait = false;
    };
    Watch WatchWhile(const QString& label, const QString& waitText, const std::function<void()>& step)
    {
        Watch watch;
        QTimer ticker;
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++watch.ticks;
            watch.toldToWait = watch.toldToWait || Text(label) == waitText;
        });
        ticker.start();
        step();
        return watch;
    }
};

TEST_F(StalledServerScanTest, TheWindowStaysResponsiveAndTheNextScanAfterTheServerResumesStores)
{
    Scan("01,10,011001605111,80100798,64.9,20161018,85342965681116380258");
    // The panel's first line; the second names the invoice.
    ASSERT_EQ(Window().State(), QStringLiteral("报销入库成功！"));

    StoppedServer stopped;
    ASSERT_TRUE(stopped.IsStopped());
    QElapsedTimer clock;
    clock.start();
    const Watch watch = WatchWhile("textState", QStringLiteral("正在登记，请稍候…"),
                                   [this] { Scan("01,10,011001605111,80100799,64.9,20161018,85342965681116380258"); });
    const qint64 waited = clock.elapsed();
    const int ticks = watch.ticks;
    const bool toldToWait = watch.toldToWait;
    stopped.Continue();
    std::printf("scan against a stopped server in the window: message after %lld ms, %d timer ticks meanwhile\n",
                static_cast<long long>(waited), ticks);

    EXPECT_GT(ticks, 10) << "the window did not run its events while the scan waited";
    EXPECT_TRUE(toldToWait);
    EXPECT_EQ(StateColor(), 0xFFFF0000);
    ASSERT_EQ(Database().Messages().size(), 1) << Database().Messages().join('\n').toStdString();
    EXPECT_TRUE(Database().Messages().last().contains(QStringLiteral("没有应答")))
        << Database().Messages().last().toStdString();

    Scan("01,10,011001605111,80100799,64.9,20161018,85342965681116380258");
    EXPECT_EQ(Window().State(), QStringLiteral("报销入库成功！"));
    EXPECT_EQ(Database().ReadRows("select INV_NUMBER from INVOICE").size(), 2);
}

TEST_F(StalledServerScanTest, AQueryWaitsWithoutBlockingTheWindowAndListsOnceTheServerResumes)
{
    Scan("01,10,011001605111,80100798,64.9,20161018,85342965681116380258");
    ASSERT_TRUE(Click("query"));

    StoppedServer stopped;
    ASSERT_TRUE(stopped.IsStopped());
    const Watch watch = WatchWhile("queryState", QStringLiteral("正在查询，请稍候…"), [this] { Query(); });
    stopped.Continue();

    EXPECT_GT(watch.ticks, 10) << "the window did not run its events while the query waited";
    EXPECT_TRUE(watch.toldToWait);
    EXPECT_EQ(Text("queryState"), QString()) << "the waiting text outlived the query";
    EXPECT_EQ(List().GetCount(), 0);
    ASSERT_EQ(Database().Messages().size(), 1) << Database().Messages().join('\n').toStdString();

    Query();
    EXPECT_EQ(Column(2), QStringList({"80100798"}));
}

} // namespace
