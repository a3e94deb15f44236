/*
 * Handles the entry window's registration steps: reading and checking the form into m_invoice,
 * taking a scanned payload, showing the outcome in the state label, and storing the invoice.
 * Register looks the invoice up by number and code before inserting it, and reads the stored date
 * again when the insert is refused as a duplicate. m_bRemarkTyped records whether the remark field
 * was edited since it was last reset, and m_strState lets OnFormEdited clear a pending message.
 */
#include "app/CKestrinWnd.h"

#include "registration/InvoiceFormCheck.h"
#include "registration/ScanPayload.h"
#include "store/CAdoConnection.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/CDateTimeUI.h"
#include "ui/kit/CLabelUI.h"

#include <QDate>

namespace {

// Text colours of the state label: ShowState picks the first for kStateError and the second for
// every other kind.
constexpr DWORD kStateRed = 0xFFFF0000;
constexpr DWORD kStateGreen = 0xFF008000;

const QString kScanRejected = QStringLiteral("二维码格式有误，解析失败！");
const QString kAlreadyStored = QStringLiteral("发票已存在,入库日期【%1】");
const QString kStored = QStringLiteral("报销入库成功！");
const QString kStoreFailed = QStringLiteral("入库失败，请重新操作！");

// A date of one blank stands for an invoice without a date.
const QString kNoInvoiceDate = QStringLiteral(" ");

// Looks the invoice up by number and code. True when it is stored; its
// registration date is then in `invoice.OpDate` (empty when the row has none).
// A failed lookup has been shown by the connection and counts as not found.
bool FindStoredInvoice(CAdoConnection& connection, InvoiceRecord& invoice)
{
    const QString lookup =
        Statements::Format(Statements::SelectInvoiceByNumberAndCode, {invoice.Number, invoice.Code});
    if (!connection.OpenRecordset(lookup))
        return false;
    // Set before the date is read, so a row whose date cannot be read still counts as stored.
    bool found = false;
    try {
        const auto recordset = connection.GetRecordset();
        if (recordset && !recordset->IsEOF()) {
            found = true;
            const engine::Variant opDate = recordset->Collect(QStringLiteral("INV_OPDATE"));
            if (!opDate.IsNull())
                invoice.OpDate = opDate.ToText();
        }
        if (recordset)
            recordset->Close();
    } catch (const engine::EngineError& error) {
        // Reading the found row failed; the insert still refuses a stored
        // invoice through the unique key.
        kit::ShowMessageBox(error.Description());
    }
    return found;
}

} // namespace

// Clears only the record and the state text; the controls keep what they show.
void CKestrinWnd::ClearInvoiceFields()
{
    m_invoice.Clear();
    m_strState.clear();
}

void CKestrinWnd::ClearForm()
{
    ClearInvoiceFields();
    // After this, TypedRemark returns nothing until OnFormEdited sees the remark field edited
    // again.
    m_bRemarkTyped = false;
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
    // The typed text is read only from a CDateTimeUI; any other or missing control gives an empty
    // typed text, and then only the field's own text can satisfy the check.
    const auto* dateField = dynamic_cast<const CDateTimeUI*>(FindControl(QStringLiteral("controlDate")));
    const InvoiceFormTexts form{text("editCode"), text("editNumber"), text("editValue"), text("controlDate"),
                                dateField != nullptr ? dateField->GetTypedText() : QString()};

    const InvoiceFormCheck::Problem problem = InvoiceFormCheck::Check(form);
    if (!problem.IsNone()) {
        using Field = InvoiceFormCheck::Field;
        // A problem in any field other than code, number and value is reported at the date
        // control.
        const char* field = problem.field == Field::Code     ? "editCode"
                            : problem.field == Field::Number ? "editNumber"
                            : problem.field == Field::Value  ? "editValue"
                                                             : "controlDate";
        ShowState(problem.message, kStateError);
        if (CControlUI* control = FindControl(QLatin1String(field)))
            control->SetFocus();
        return false;
    }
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
    if (!formFields.contains(name))
        return;
    if (name == QLatin1String("editBackup"))
        m_bRemarkTyped = true;
    // The message was about what the clerk is changing now.
    if (!m_strState.isEmpty())
        ShowState(QString(), kStateSuccess);
}

QString CKestrinWnd::TypedRemark() const
{
    const CControlUI* remark = FindControl(QStringLiteral("editBackup"));
    // Empty unless the flag was set by an edit since ClearForm or Register last reset it; only
    // then does the remark field's text count.
    return m_bRemarkTyped && remark != nullptr ? remark->GetText() : QString();
}

void CKestrinWnd::FillForm()
{
    // Pointers into m_invoice, so each control gets the record's current text; the date control
    // gets Date as text, a single blank for an invoice without one.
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
    // The text is kept even when the label is missing, so OnFormEdited still knows a message is
    // pending.
    m_strState = text;
    auto* label = dynamic_cast<CLabelUI*>(FindControl(QStringLiteral("textState")));
    if (label == nullptr)
        return;
    label->SetTextColor(kind == kStateError ? kStateRed : kStateGreen);
    label->SetText(m_strState);
}

bool CKestrinWnd::ParseScan(const QString& payload)
{
    // A remark the clerk typed for this invoice goes with it.
    const QString remark = TypedRemark();
    // ClearForm also resets m_bRemarkTyped, which is why the remark was read first.
    ClearForm();
    InvoiceRecord scanned;
    if (!ParseScanPayload(payload, scanned)) {
        ShowState(kScanRejected, kStateError);
        // On a rejected scan the clerk's remark is put back into the emptied field and marked as
        // typed, so it survives to the next scan.
        if (!remark.isEmpty()) {
            if (CControlUI* field = FindControl(QStringLiteral("editBackup")))
                field->SetText(remark);
            m_bRemarkTyped = true;
        }
        return false;
    }
    ClearInvoiceFields();
    // The whole record is replaced by the scanned one; the remark is then the typed one, or empty
    // when none was typed.
    m_invoice = scanned;
    m_invoice.Backup = remark;
    return true;
}

void CKestrinWnd::Register(int autoScan)
{
    // The remark in the form belongs to this invoice, not to the next scan.
    m_bRemarkTyped = false;
    // A found invoice is refused before any insert; a lookup that failed counts as not found and
    // lets the insert run.
    if (FindStoredInvoice(m_connection, m_invoice)) {
        ShowState(kAlreadyStored.arg(m_invoice.OpDate), kStateError);
        return;
    }

    bool alreadyStored = false;
    if (InsertInvoice(autoScan, &alreadyStored)) {
        ShowState(kStored, kStateSuccess);
    } else if (alreadyStored) {
        // Another desk stored it between the lookup and the insert: it is a
        // duplicate all the same, registered on that desk's date.
        FindStoredInvoice(m_connection, m_invoice);
        ShowState(kAlreadyStored.arg(m_invoice.OpDate), kStateError);
    } else {
        ShowState(kStoreFailed, kStateError);
    }
}

bool CKestrinWnd::InsertInvoice(int autoScan, bool* alreadyStored)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const InvoiceRecord& r = m_invoice;
    // An invoice whose date is the single blank takes the statement without a date column and one
    // value fewer.
    const QString statement =
        r.Date == kNoInvoiceDate
            ? Statements::Format(Statements::InsertInvoiceWithoutDate,
                                 {r.TopType, r.SubType, r.Code, r.Number, r.Value, r.CheckCode, r.CheckBit,
                                  today, autoScan, r.Backup})
            : Statements::Format(Statements::InsertInvoiceWithDate,
                                 {r.TopType, r.SubType, r.Code, r.Number, r.Value, r.Date, r.CheckCode,
                                  r.CheckBit, today, autoScan, r.Backup});
    // Without a place for the duplicate flag the statement runs as a plain Execute, which cannot
    // tell a duplicate from another failure.
    if (alreadyStored == nullptr)
        return m_connection.Execute(statement);
    return m_connection.ExecuteInsert(statement, *alreadyStored);
}
