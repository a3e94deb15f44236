#include "app/CKestrinWnd.h"

#include "ui/kit/DropFiles.h"

#include "app/CKestrinApp.h"
#include "app/ResourceDirectory.h"
#include "app/SkinControls.h"
#include "platform/IcmpApi.h"
#include "platform/IcmpModule.h"
#include "store/CAdoConnection.h"
#include "store/StartPageAddress.h"
#include "ui/CCustomWebEventHandler.h"
#include "ui/kit/CControlUI.h"
#include "ui/kit/CWebBrowserUI.h"
#include "ui/kit/WindowApi.h"

#include <QByteArray>
#include <QIcon>

#include <arpa/inet.h>

#include <array>
#include <cstring>

namespace {

// The host whose echo answer tells that the network, and with it the remote
// start page, can be reached: a public DNS resolver that answers ICMP.
constexpr const char* kEchoTarget = "223.5.5.5";
// Replaces the fixed host, for offices whose network answers elsewhere.
constexpr const char* kEchoTargetVariable = "KESTRIN_ECHO_TARGET";

constexpr platform::WORD kEchoDataSize = 32;
constexpr unsigned char kEchoDataByte = 0x45; // 'E'
constexpr platform::UCHAR kEchoTtl = 128;
constexpr platform::DWORD kEchoTimeoutMs = 1000;

const QString kStartPageSuffix = QStringLiteral("?version=");
const QString kLocalStartPage = QStringLiteral("index.html");

// The echo target in network byte order; false for a text that is no
// dotted IPv4 address (inet_addr would turn it into the broadcast address).
bool EchoTargetAddress(platform::IPAddr& address)
{
    const QByteArray replaced = qgetenv(kEchoTargetVariable);
    const QByteArray target = replaced.trimmed().isEmpty() ? QByteArray(kEchoTarget) : replaced.trimmed();
    in_addr parsed{};
    if (inet_pton(AF_INET, target.constData(), &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}


// The ICMP functions, taken from the module at each check, so that
// functions of a module that is gone by now are never called.
struct IcmpFunctions {
    platform::IcmpCreateFileFunc createFile = nullptr;
    platform::IcmpCloseHandleFunc closeHandle = nullptr;
    platform::IcmpSendEchoFunc sendEcho = nullptr;

    bool Load()
    {
        if (!platform::IcmpModule::Load("ICMP.DLL"))
            return false;
        createFile = reinterpret_cast<platform::IcmpCreateFileFunc>(platform::IcmpModule::Resolve("IcmpCreateFile"));
        closeHandle =
            reinterpret_cast<platform::IcmpCloseHandleFunc>(platform::IcmpModule::Resolve("IcmpCloseHandle"));
        sendEcho = reinterpret_cast<platform::IcmpSendEchoFunc>(platform::IcmpModule::Resolve("IcmpSendEcho"));
        return createFile != nullptr && closeHandle != nullptr && sendEcho != nullptr;
    }
};

// True when the echo target answers: the network, and with it the remote
// start page, can be reached.
bool CheckConnectivity()
{
    IcmpFunctions icmpApi;
    if (!icmpApi.Load())
        return false;
    platform::IPAddr target = 0;
    if (!EchoTargetAddress(target))
        return false;

    const platform::HANDLE icmp = icmpApi.createFile();
    if (icmp == platform::INVALID_HANDLE_VALUE || icmp == nullptr)
        return false;

    std::array<unsigned char, kEchoDataSize> data;
    data.fill(kEchoDataByte);
    platform::IP_OPTION_INFORMATION options{};
    options.Ttl = kEchoTtl;
    // Room for one reply and the echoed bytes, in this build's own layout.
    constexpr platform::DWORD kReplySize = platform::IcmpReplyBufferSize(kEchoDataSize);
    alignas(platform::ICMP_ECHO_REPLY) std::array<unsigned char, kReplySize> reply{};

    const platform::DWORD replies = icmpApi.sendEcho(icmp, target, data.data(), kEchoDataSize, &options,
                                                      reply.data(), kReplySize, kEchoTimeoutMs);
    icmpApi.closeHandle(icmp);
    if (replies == 0)
        return false;
    platform::ICMP_ECHO_REPLY first{};
    std::memcpy(&first, reply.data(), sizeof first);
    return first.Status == platform::IP_SUCCESS;
}

} // namespace

void CKestrinWnd::OnLayoutReady()
{
    const QIcon bigIcon(QStringLiteral(":/icons/icon_big.png"));
    const QIcon smallIcon(QStringLiteral(":/icons/icon_small.png"));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(&bigIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(&smallIcon));

    if (CControlUI* title = FindControl(skin::kTitle))
        title->SetText(QStringLiteral("Kestrin"));
    for (const QString* name : {&skin::kInvoiceDate, &skin::kFrom, &skin::kTo}) {
        if (CControlUI* date = FindControl(*name))
            date->SetText(QString());
    }
    UpdateSelectionButtons();
    // E-invoice files may be dropped anywhere on the window.
    kit::DragAcceptFiles(GetHWND(), true);
    // A payload scanned while a prompt is open comes here to be refused.
    kit::SetScanWindow(GetHWND(), m_scanner);
    PrepareQueryPage();

    if (!m_bStartPageDeferred)
        LoadStartPage();

    // Keys typed into the window itself reach it as plain characters: kit
    // windows take part in no input method composition (only edit boxes and
    // the browser pane do), so there is no context to detach here.
}

void CKestrinWnd::LoadStartPage()
{
    // The database is connected by now (start-up defers this until then).
    UpdateTodayCount();

    // The stored address and the echo request (up to a second) are asked
    // off the GUI thread, the window painted meanwhile.
    struct Choice {
        StartPageAddress stored;
        bool reachable = false;
    };
    CAdoConnection& connection = m_connection;
    const Choice choice = m_worker.Run<Choice>([&connection](const DeskWorker::Task&) {
        Choice made{StartPageAddress::Read(connection)};
        // Without a stored address the suffix alone is no page: the local
        // page is shown then, and the echo request is not worth its second.
        made.reachable = !made.stored.address.trimmed().isEmpty() && CheckConnectivity();
        return made;
    });
    // The row could not be read: shown once, and the local page follows.
    if (!choice.stored.error.isEmpty())
        m_screen.ShowError(choice.stored.error);
    const bool reachable = choice.reachable;
    const QString startPage = choice.stored.address + kStartPageSuffix + g_strVersion;

    CControlUI* pane = FindControl(skin::kStartPage);
    auto* browser = pane != nullptr ? static_cast<CWebBrowserUI*>(pane->GetInterface(QStringLiteral("WebBrowser")))
                                    : nullptr;
    if (browser != nullptr) {
        m_pWebHandler = new CCustomWebEventHandler;
        browser->SetWebBrowserEventHandler(m_pWebHandler);
        browser->Navigate2(QStringLiteral("about:blank"));
        browser->Navigate2(reachable ? startPage : GetResourceDirectory() + kLocalStartPage);
    }
}
