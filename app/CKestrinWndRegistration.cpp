#include "app/CKestrinWnd.h"

#include "registration/InvoiceRegistrar.h"
#include "registration/RegistrationMessage.h"
#include "registration/ScanPayload.h"
#include "ui/kit/CLabelUI.h"

namespace {

constexpr DWORD kStateRed = 0xFFFF0000;
constexpr DWORD kStateGreen = 0xFF008000;

const QString kScanRejected = RegistrationMessage::ScanRejected();

} // namespace

void CKestrinWnd::ClearInvoiceFields()
{
    m_invoice.Clear();
    m_strState.clear();
}

void CKestrinWnd::ClearForm()
{
    ClearInvoiceFields();
    for (const char* name :
         {"editCode", "editNumber", "editValue", "editCheck", "editBackup", "textState", "controlDate"}) {
        if (CControlUI* control = FindControl(QLatin1String(name)))
            control->SetText(QString());
    }
}

bool CKestrinWnd::ReadForm()
{
    ClearInvoiceFields();
    auto text = [this](const char* name) {
        const CControlUI* control = FindControl(QLatin1String(name));
        return control != nullptr ? control->GetText() : QString();
    };

    m_invoice.Code = text("editCode");
    if (m_invoice.Code.isEmpty() && !IsDigitalInvoiceNumber(text("editNumber"))) {
        ShowState(QStringLiteral("发票代码不能为空！"), kStateError);
        return false;
    }
    m_invoice.Number = text("editNumber");
    if (m_invoice.Number.isEmpty()) {
        ShowState(QStringLiteral("发票号码不能为空！"), kStateError);
        return false;
    }
    m_invoice.Value = text("editValue");
    if (m_invoice.Value.isEmpty()) {
        ShowState(QStringLiteral("发票金额不能为空！"), kStateError);
        return false;
    }
    m_invoice.CheckCode = text("editCheck");
    m_invoice.Backup = text("editBackup");
    m_invoice.Date = text("controlDate");
    if (m_invoice.Date.isEmpty()) {
        ShowState(QStringLiteral("开票日期不能为空！"), kStateError);
        return false;
    }
    return true;
}

void CKestrinWnd::FillForm()
{
    const std::pair<const char*, const QString*> fields[] = {
        {"editCode", &m_invoice.Code},       {"editNumber", &m_invoice.Number},
        {"editValue", &m_invoice.Value},     {"editCheck", &m_invoice.CheckCode},
        {"editBackup", &m_invoice.Backup},   {"controlDate", &m_invoice.Date},
    };
    for (const auto& [name, value] : fields) {
        if (CControlUI* control = FindControl(QLatin1String(name)))
            control->SetText(*value);
    }
}

void CKestrinWnd::ShowState(const QString& text, int kind)
{
    m_strState = text;
    auto* label = dynamic_cast<CLabelUI*>(FindControl(QStringLiteral("textState")));
    if (label == nullptr)
        return;
    label->SetTextColor(kind == kStateError ? kStateRed : kStateGreen);
    label->SetText(m_strState);
}

bool CKestrinWnd::ParseScan()
{
    ClearForm();
    InvoiceRecord scanned;
    if (!ParseScanPayload(m_strScanBuffer, scanned)) {
        // The buffer keeps its text: the next characters are appended to it.
        ShowState(kScanRejected, kStateError);
        return false;
    }
    ClearInvoiceFields();
    m_strScanBuffer.clear();
    m_invoice = scanned;
    return true;
}

void CKestrinWnd::Register(int autoScan)
{
    // An engine failure has been shown in its message box before the state.
    const RegistrationResult result = InvoiceRegistrar(m_connection).Register(m_invoice, autoScan);
    if (result.outcome == RegistrationResult::Outcome::AlreadyStored)
        m_invoice.OpDate = result.opDate;
    ShowState(RegistrationMessage::For(result),
              RegistrationMessage::IsError(result) ? kStateError : kStateSuccess);
}

bool CKestrinWnd::InsertInvoice(int autoScan, bool* alreadyStored)
{
    return InvoiceRegistrar(m_connection).Insert(m_invoice, autoScan, alreadyStored);
}
