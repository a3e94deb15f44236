/*
 * Drives the registration form: it reads and checks typed fields, parses scans, stores the current
 * invoice and shows the state line. m_invoice holds the invoice in hand; ReadForm and ParseScan
 * fill it, and Register or InsertInvoice store it through InvoiceRegistrar. m_bRemarkTyped records
 * whether the remark field holds the clerk's typing rather than a scan's keys, so TypedRemark can
 * carry that remark onto the next scanned invoice. m_strState mirrors the state label so that an
 * edit can clear a message.
 */
#include "app/CKestrinWnd.h"

#include "registration/InvoiceFormCheck.h"
#include "registration/InvoiceRegistrar.h"
#include "registration/RegistrationMessage.h"
#include "registration/ScanPayload.h"
#include "ui/kit/CDateTimeUI.h"
#include "ui/kit/CLabelUI.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/WindowApi.h"

namespace {

constexpr DWORD kStateRed = 0xFFFF0000;
constexpr DWORD kStateGreen = 0xFF008000;

// Built once, when this file's statics are initialised.
const QString kScanRejected = RegistrationMessage::ScanRejected();

} // namespace

// Clears the record and the remembered state text, but not the controls.
void CKestrinWnd::ClearInvoiceFields()
{
    m_invoice.Clear();
    m_strState.clear();
}

// Also forgets a typed remark and empties every form control, the state label and date included.
void CKestrinWnd::ClearForm()
{
    ClearInvoiceFields();
    m_bRemarkTyped = false;
    for (const char* name :
         {"editCode", "editNumber", "editValue", "editCheck", "editBackup", "textState", "controlDate"}) {
        if (CControlUI* control = FindControl(QLatin1String(name)))
            control->SetText(QString());
    }
}

bool CKestrinWnd::ReadForm()
{
    // The old record goes first, so a failed check leaves m_invoice empty.
    ClearInvoiceFields();
    auto text = [this](const char* name) {
        const CControlUI* control = FindControl(QLatin1String(name));
        return control != nullptr ? control->GetText() : QString();
    };
    const auto* dateField = dynamic_cast<const CDateTimeUI*>(FindControl(QStringLiteral("controlDate")));
    // The date control is read twice: its text, and its typed text when it is a CDateTimeUI.
    const InvoiceFormTexts form{text("editCode"), text("editNumber"), text("editValue"), text("controlDate"),
                                dateField != nullptr ? dateField->GetTypedText() : QString()};

    const InvoiceFormCheck::Problem problem = InvoiceFormCheck::Check(form);
    if (!problem.IsNone()) {
        using Field = InvoiceFormCheck::Field;
        // Any problem field other than the three named falls to the date control, which then takes
        // the focus.
        const char* field = problem.field == Field::Code     ? "editCode"
                            : problem.field == Field::Number ? "editNumber"
                            : problem.field == Field::Value  ? "editValue"
                                                             : "controlDate";
        ShowState(problem.message, kStateError);
        if (CControlUI* control = FindControl(QLatin1String(field)))
            control->SetFocus();
        return false;
    }
    // The check code and remark are copied without a check.
    m_invoice.Code = form.Code;
    m_invoice.Number = form.Number;
    m_invoice.Value = form.Value;
    m_invoice.Date = form.Date;
    m_invoice.CheckCode = text("editCheck");
    m_invoice.Backup = text("editBackup");
    return true;
}

void CKestrinWnd::OnFormEdited(const QString& name)
{
    static const QStringList formFields{QStringLiteral("editCode"),  QStringLiteral("editNumber"),
                                        QStringLiteral("editValue"), QStringLiteral("editCheck"),
                                        QStringLiteral("editBackup"), QStringLiteral("controlDate")};
    // Other controls change neither the remark flag nor the state.
    if (!formFields.contains(name))
        return;
    if (name == QLatin1String("editBackup")) {
        // The clerk's own remark, not a scan that landed in the field: the
        // first keys of a burst look like typing until the burst shows it
        // is a scanner's, and then count as they did before it.
        const kit::FieldKeyOrigin key = kit::CurrentFieldKeyOrigin();
        // At a burst's start the flag is saved. Scanner keys restore it, while a key typed by hand
        // sets it. Example: flag false and a scan lands in the field; false is saved, and every
        // scanner key keeps it false.
        if (key.startsRun)
            m_bRemarkTypedBeforeRun = m_bRemarkTyped;
        m_bRemarkTyped = key.scanners ? m_bRemarkTypedBeforeRun : true;
    }
    // The message was about what the clerk is changing now.
    if (!m_strState.isEmpty())
        ShowState(QString(), kStateSuccess);
}

QString CKestrinWnd::TypedRemark() const
{
    const CControlUI* remark = FindControl(QStringLiteral("editBackup"));
    // Empty unless the flag says the clerk typed it.
    return m_bRemarkTyped && remark != nullptr ? remark->GetText() : QString();
}

void CKestrinWnd::FillForm()
{
    // The same controls that ClearForm empties, except the state label.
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

// On a rejected scan the form stays empty except for the typed remark. The remark is put back and
// still counts as typed.
bool CKestrinWnd::ParseScan(const QString& payload)
{
    // A remark the clerk typed for this invoice goes with it.
    const QString remark = TypedRemark();
    // The remark is read before ClearForm, which empties the field and resets the flag.
    ClearForm();
    InvoiceRecord scanned;
    if (!ParseScanPayload(payload, scanned)) {
        ShowState(kScanRejected, kStateError);
        ShowScanFeedback(ScanFeedback::ForRejectedScan());
        if (!remark.isEmpty()) {
            if (CControlUI* field = FindControl(QStringLiteral("editBackup")))
                field->SetText(remark);
            m_bRemarkTyped = true;
        }
        return false;
    }
    ClearInvoiceFields();
    m_invoice = scanned;
    // The typed remark replaces any backup text from the scan, and an untyped one leaves it empty.
    m_invoice.Backup = remark;
    return true;
}

void CKestrinWnd::Register(int autoScan)
{
    // The remark in the form belongs to this invoice, not to the next scan.
    m_bRemarkTyped = false;
    // An engine failure has been shown in its message box before the state.
    CAdoConnection& connection = m_connection;
    // The step gets its own copy of the record.
    const InvoiceRecord invoice = m_invoice;
    const RegistrationResult result = RunDatabaseStep<RegistrationResult>(
        [&connection, invoice, autoScan] { return InvoiceRegistrar(connection).Register(invoice, autoScan); },
        [this] { ShowState(QStringLiteral("正在登记，请稍候…"), kStateSuccess); });
    // An invoice already stored takes the stored operation date, which the feedback below is built
    // from.
    if (result.outcome == RegistrationResult::Outcome::AlreadyStored)
        m_invoice.OpDate = result.opDate;
    // A refusal shows only in the state. Any other failure first shows its error in a box.
    if (result.outcome == RegistrationResult::Outcome::Failed && result.refusal.isEmpty())
        kit::ShowMessageBox(result.error);
    ShowState(RegistrationMessage::For(result),
              RegistrationMessage::IsError(result) ? kStateError : kStateSuccess);
    ShowScanFeedback(ScanFeedback::ForRegistration(result, m_invoice));
}

// Stores m_invoice without the progress step. It sets *alreadyStored when a pointer is given, and
// returns true only for a new record.
bool CKestrinWnd::InsertInvoice(int autoScan, bool* alreadyStored)
{
    const RegistrationResult result = InvoiceRegistrar(m_connection).Insert(m_invoice, autoScan);
    if (alreadyStored != nullptr)
        *alreadyStored = result.outcome == RegistrationResult::Outcome::AlreadyStored;
    if (result.outcome == RegistrationResult::Outcome::Failed)
        kit::ShowMessageBox(result.error);
    return result.outcome == RegistrationResult::Outcome::Stored;
}
