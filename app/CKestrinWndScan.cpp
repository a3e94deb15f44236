#include "app/CKestrinWnd.h"

#include "app/ScanSoundPlayer.h"
#include "app/SkinControls.h"
#include "desk/DeskSettings.h"
#include "einvoice/InvoiceFileReport.h"
#include "store/CAdoConnection.h"
#include "ui/CProgressDlg.h"
#include "ui/CFileResultDlg.h"
#include "ui/kit/CDateTimeUI.h"
#include "ui/kit/CLabelUI.h"
#include "ui/kit/DeskLog.h"
#include "ui/kit/KeyBurstMessage.h"
#include "ui/kit/WindowApi.h"
#include "text/Clock.h"

#include <QDateTime>
#include <QDir>

namespace {

constexpr DWORD kStateRed = 0xFFFF0000;
constexpr DWORD kStateGreen = 0xFF008000;
// The panel's own colour and the colours it lights up in for a moment.
constexpr DWORD kPanelRest = 0xFFF3F6FA;
constexpr DWORD kPanelStored = 0xFFCDEFD6;
constexpr DWORD kPanelError = 0xFFFAD4D4;
// A voided invoice registered anew: stored, but to be read.
constexpr DWORD kStateAmber = 0xFFB45309;
constexpr DWORD kPanelNotice = 0xFFFDEBC8;
constexpr int kFlashMilliseconds = 1200;

const QString* FormFieldNamed(InvoiceFormCheck::Field field)
{
    using Field = InvoiceFormCheck::Field;
    switch (field) {
    case Field::Code:
        return &skin::kCode;
    case Field::Number:
        return &skin::kNumber;
    case Field::Value:
        return &skin::kValue;
    case Field::Date:
        return &skin::kInvoiceDate;
    case Field::None:
        break;
    }
    return nullptr;
}

} // namespace

void CKestrinWnd::OnScan(const QString& payload)
{
    if (payload.isEmpty())
        return;
    kit::LogShown("scan", payload);
    if (m_nCurTab == 1)
        LookUpScannedInvoice(payload);
    else
        ShowScanOutcome(m_scanDesk.Scan(payload, RemarkField()));
}

bool CKestrinWnd::TakeFieldScan(const kit::KeyBurstMessage& burst)
{
    // A short burst that is no payload stays in the field, and its Enter
    // goes on to it. Keys typed by hand that ran into the payload go back
    // into the field first, so that a remark typed just before goes with
    // the scan.
    const ScanDesk::FieldBurst read = m_scanDesk.ReadFieldBurst(burst.text);
    if (!read.scan)
        return false;
    // A scan under way at the window is over: this one took its place.
    m_scanner->DropWindowScan();
    if (read.payloadStart > 0 && burst.keepTyped) {
        // Typed by hand, though the X server handed it over with the scan.
        burst.keepTyped(read.payloadStart);
        if (const CControlUI* remark = FindControl(skin::kRemark);
            remark != nullptr && burst.field == remark->PeekWidget())
            m_scanDesk.RemarkTypedBeforeScan();
    }
    OnScan(read.payload);
    return true;
}

bool CKestrinWnd::RefuseScanWhilePrompt()
{
    m_scanner->DropWindowScan();
    const ScanDesk::Outcome outcome = m_scanDesk.RefuseScanWhilePrompt();
    if (m_nCurTab == 1) {
        ShowQueryState(outcome.state, kStateError);
        ShowScanFeedback(*outcome.feedback);
    } else {
        ShowScanOutcome(outcome);
    }
    return true;
}

void CKestrinWnd::SubmitForm()
{
    const auto text = [this](const QString& name) {
        const CControlUI* control = FindControl(name);
        return control != nullptr ? control->GetText() : QString();
    };
    const auto* dateField = dynamic_cast<const CDateTimeUI*>(FindControl(skin::kInvoiceDate));
    const InvoiceFormTexts form{text(skin::kCode), text(skin::kNumber), text(skin::kValue), text(skin::kInvoiceDate),
                                dateField != nullptr ? dateField->GetTypedText() : QString()};
    ShowScanOutcome(m_scanDesk.Submit(form, text(skin::kCheckCode), text(skin::kRemark)));
}

void CKestrinWnd::ClearForm()
{
    m_scanDesk.ClearForm();
    for (const QString* name : {&skin::kCode, &skin::kNumber, &skin::kValue, &skin::kCheckCode, &skin::kRemark,
                                &skin::kState, &skin::kInvoiceDate}) {
        if (CControlUI* control = FindControl(*name))
            control->SetText(QString());
    }
}

void CKestrinWnd::OnFormEdited(const QString& name)
{
    static const QStringList formFields{skin::kCode,      skin::kNumber, skin::kValue,
                                        skin::kCheckCode, skin::kRemark, skin::kInvoiceDate};
    if (!formFields.contains(name))
        return;
    if (name == skin::kRemark) {
        const kit::FieldKeyOrigin key = kit::CurrentFieldKeyOrigin();
        m_scanDesk.RemarkEdited(key.startsRun, key.scanners);
    }
    // The message was about what the clerk is changing now.
    if (m_scanDesk.FormEdited()) {
        m_scanDesk.ClearState();
        ShowState(QString(), kStateSuccess);
    }
}

QString CKestrinWnd::RemarkField() const
{
    const CControlUI* remark = FindControl(skin::kRemark);
    return remark != nullptr ? remark->GetText() : QString();
}

void CKestrinWnd::ShowScanOutcome(const ScanDesk::Outcome& outcome)
{
    using Form = ScanDesk::Outcome::Form;
    if (outcome.formChange != Form::Keep) {
        const InvoiceRecord& form = outcome.form;
        const std::pair<const QString*, const QString*> fields[] = {
            {&skin::kCode, &form.Code},       {&skin::kNumber, &form.Number}, {&skin::kValue, &form.Value},
            {&skin::kCheckCode, &form.CheckCode}, {&skin::kRemark, &form.Backup}, {&skin::kInvoiceDate, &form.Date},
        };
        for (const auto& [name, value] : fields) {
            if (CControlUI* control = FindControl(*name))
                control->SetText(*value);
        }
    }
    ShowState(outcome.state, outcome.error ? kStateError : outcome.notice ? kStateNotice : kStateSuccess);
    if (const QString* field = FormFieldNamed(outcome.focus)) {
        if (CControlUI* control = FindControl(*field))
            control->SetFocus();
    }
    if (outcome.feedback)
        ShowScanFeedback(*outcome.feedback);
}

void CKestrinWnd::ShowState(const QString& text, int kind)
{
    auto* label = dynamic_cast<CLabelUI*>(FindControl(skin::kState));
    if (label == nullptr)
        return;
    label->SetTextColor(kind == kStateError ? kStateRed : kind == kStateNotice ? kStateAmber : kStateGreen);
    label->SetText(text);
}

void CKestrinWnd::ShowWaiting(const QString& text)
{
    if (m_nCurTab == 1)
        ShowQueryState(text, kStateSuccess);
    else
        ShowState(text, kStateSuccess);
}

void CKestrinWnd::ShowScanFeedback(const ScanFeedback& feedback)
{
    // The state keeps the registration's own text; the panel adds the line
    // that says which invoice it was.
    if (CControlUI* panel = FindControl(skin::kState)) {
        // A notice is long enough on its own; the form shows which invoice.
        const bool oneLine = feedback.second.isEmpty() || feedback.notice;
        panel->SetText(oneLine ? feedback.first : feedback.first + u'\n' + feedback.second);
        panel->SetBkColor(feedback.error ? kPanelError : feedback.notice ? kPanelNotice : kPanelStored);
        // Restarted by every scan: a quick second scan keeps its colour for
        // its whole moment.
        if (!m_feedbackTimer.isSingleShot()) {
            m_feedbackTimer.setSingleShot(true);
            QObject::connect(&m_feedbackTimer, &QTimer::timeout, [this] {
                if (CControlUI* lit = FindControl(skin::kState))
                    lit->SetBkColor(kPanelRest);
            });
        }
        m_feedbackTimer.start(kFlashMilliseconds);
    }
    if (feedback.tone == ScanFeedback::Tone::Stored)
        UpdateTodayCount();
    ScanSoundPlayer::PlayIfEnabled(feedback.tone);
}

void CKestrinWnd::UpdateTodayCount()
{
    // Counted in the register: right after a restart and with other desks.
    // Without a connection (its failure was shown) there is nothing to count.
    if (!m_connection.IsOpen())
        return;
    const std::optional<int> count = m_scanDesk.TodayCount();
    if (CControlUI* label = FindControl(skin::kToday))
        label->SetText(count ? ScanFeedback::TodayCountText(*count) : QString());
}

void CKestrinWnd::ToggleSounds()
{
    ScanSoundPlayer::SetEnabled(!ScanSoundPlayer::IsEnabled());
}

QString CKestrinWnd::SoundSwitchText()
{
    return ScanSoundPlayer::IsEnabled() ? QStringLiteral("提示音：开") : QStringLiteral("提示音：关");
}

void CKestrinWnd::RegisterFiles(const QStringList& paths)
{
    ShowFileResult(m_fileDesk.Register(paths, m_scanDesk.TypedRemark(RemarkField())));
}

void CKestrinWnd::ShowFileResult(const std::optional<InvoiceFileBatch::Result>& result)
{
    if (!result)
        return;
    UpdateTodayCount();
    CFileResultDlg::Content content;
    for (const InvoiceFileBatch::FileResult& file : result->files)
        content.rows << QStringList{InvoiceFileReport::FileName(file), InvoiceFileReport::Numbers(file),
                                    InvoiceFileReport::Status(file)};
    for (const QString& folder : result->unreadableFolders)
        content.rows << QStringList{folder, QString(), InvoiceFileReport::UnreadableFolderStatus()};
    content.summary = InvoiceFileReport::Summary(*result);
    content.plainText = InvoiceFileReport::PlainText(*result);
    content.csv = InvoiceFileReport::Csv(*result);
    content.suggestedCsvPath =
        QDir(DeskSettings::LastFolder(DeskSettings::Folder::Lists))
            .filePath(QStringLiteral("发票登记结果%1.csv")
                          .arg(Clock::Now().toString(QStringLiteral("yyyyMMddHHmmss"))));
    content.csvSaved = [](const QString& path) { DeskSettings::RememberFolderOf(DeskSettings::Folder::Lists, path); };
    CFileResultDlg::Show(GetHWND(), content);
}

CProgressDlg* CKestrinWnd::NewProgressDialog()
{
    return new CProgressDlg;
}
