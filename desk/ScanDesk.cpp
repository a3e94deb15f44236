#include "desk/ScanDesk.h"

#include "desk/DeskScreen.h"
#include "desk/DeskWorker.h"
#include "registration/DailyCount.h"
#include "registration/InvoiceRegistrar.h"
#include "registration/RegistrationMessage.h"
#include "registration/ScanBuffer.h"
#include "registration/ScanPayload.h"
#include "text/Clock.h"

ScanDesk::ScanDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen)
    : m_connection(connection), m_worker(worker), m_screen(screen)
{
}

QString ScanDesk::PayloadOf(const QString& scan)
{
    return scan.mid(ScanBuffer::PayloadStart(scan, Clock::Today()));
}

ScanDesk::FieldBurst ScanDesk::ReadFieldBurst(const QString& typed) const
{
    FieldBurst burst;
    burst.payloadStart = ScanBuffer::PayloadStart(typed, Clock::Today());
    burst.payload = typed.mid(burst.payloadStart);
    InvoiceRecord probe;
    burst.scan = ParseScanPayload(burst.payload, probe) || burst.payload.size() >= kUnreadableScanLength;
    return burst;
}

ScanDesk::Outcome ScanDesk::Scan(const QString& payload, const QString& remarkField)
{
    // A remark the clerk typed for this invoice goes with it.
    const QString remark = TypedRemark(remarkField);
    ClearForm();
    InvoiceRecord scanned;
    if (!ParseScanPayload(payload, scanned)) {
        Outcome outcome;
        outcome.state = RegistrationMessage::ScanRejected();
        outcome.error = true;
        outcome.feedback = ScanFeedback::ForRejectedScan();
        outcome.formChange = Outcome::Form::Clear;
        // The remark waits for the next scan.
        outcome.form.Backup = remark;
        m_remarkTyped = !remark.isEmpty();
        return Shown(outcome);
    }
    scanned.Backup = remark;
    return Register(scanned, 1);
}

ScanDesk::Outcome ScanDesk::Submit(const InvoiceFormTexts& form, const QString& checkCode, const QString& remark)
{
    m_invoice.Clear();
    const InvoiceFormCheck::Problem problem = InvoiceFormCheck::Check(form);
    if (!problem.IsNone()) {
        Outcome outcome;
        outcome.state = problem.message;
        outcome.error = true;
        outcome.focus = problem.field;
        return Shown(outcome);
    }
    InvoiceRecord typed;
    typed.Code = form.Code;
    typed.Number = form.Number;
    typed.Value = form.Value;
    typed.Date = form.Date;
    typed.CheckCode = checkCode;
    typed.Backup = remark;
    return Register(typed, 0);
}

ScanDesk::Outcome ScanDesk::Register(const InvoiceRecord& invoice, int autoScan)
{
    // The remark in the form belongs to this invoice, not to the next scan.
    m_remarkTyped = false;
    m_invoice = invoice;
    CAdoConnection& connection = m_connection;
    const RegistrationResult result = m_worker.Run<RegistrationResult>(
        [&connection, invoice, autoScan](const DeskWorker::Task&) {
            return InvoiceRegistrar(connection).Register(invoice, autoScan);
        },
        [this] { m_screen.ShowWaiting(QStringLiteral("正在登记，请稍候…")); });
    if (result.outcome == RegistrationResult::Outcome::AlreadyStored)
        m_invoice.OpDate = result.opDate;
    // The database's own words come first; a refusal of the invoice is told
    // in the state alone.
    if (result.outcome == RegistrationResult::Outcome::Failed && result.refusal.isEmpty())
        m_screen.ShowError(result.error);
    Outcome outcome;
    outcome.state = RegistrationMessage::For(result);
    outcome.error = RegistrationMessage::IsError(result);
    outcome.notice = result.outcome == RegistrationResult::Outcome::StoredAgain;
    outcome.feedback = ScanFeedback::ForRegistration(result, m_invoice);
    outcome.formChange = Outcome::Form::Fill;
    outcome.form = m_invoice;
    outcome.stored = outcome.feedback->tone == ScanFeedback::Tone::Stored;
    return Shown(outcome);
}

ScanDesk::Outcome ScanDesk::RefuseScanWhilePrompt()
{
    // The prompt neither saw nor answered the payload; the clerk scans it
    // again once the prompt is closed.
    const ScanFeedback feedback = ScanFeedback::ForScanWhilePrompt();
    Outcome outcome;
    outcome.state = feedback.first;
    outcome.error = true;
    outcome.feedback = feedback;
    return Shown(outcome);
}

void ScanDesk::RemarkEdited(bool startsRun, bool scanners)
{
    // The clerk's own remark, not a scan that landed in the field: the
    // first keys of a burst look like typing until the burst shows it is a
    // scanner's, and then count as they did before it.
    if (startsRun)
        m_remarkTypedBeforeRun = m_remarkTyped;
    m_remarkTyped = scanners ? m_remarkTypedBeforeRun : true;
}

void ScanDesk::ClearForm()
{
    m_invoice.Clear();
    m_state.clear();
    m_remarkTyped = false;
}

std::optional<int> ScanDesk::TodayCount()
{
    CAdoConnection& connection = m_connection;
    const QDate today = Clock::Today();
    const DailyCount::Result count = m_worker.Run<DailyCount::Result>(
        [&connection, today](const DeskWorker::Task&) { return DailyCount::RegisteredOn(connection, today); });
    if (!count.error.isEmpty())
        m_screen.ShowError(count.error);
    return count.count < 0 ? std::nullopt : std::optional<int>(count.count);
}

ScanDesk::Outcome ScanDesk::Shown(Outcome outcome)
{
    m_state = outcome.state;
    return outcome;
}
