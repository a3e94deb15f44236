#pragma once

#include "registration/InvoiceFormCheck.h"
#include "registration/InvoiceRecord.h"
#include "registration/ScanFeedback.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class CAdoConnection;
class DeskScreen;
class DeskWorker;

// What the scan page does with a scanner's payload or a typed invoice:
// the payload in the text of a scan, the remark the clerk typed for the
// next scan, the form record, registration on the worker, and the outcome
// to show. The window reads its controls and its scanner input (which
// tells scans from typing) into values, calls one method, and shows the
// outcome.
class ScanDesk {
public:
    // What the scan page shows after an action.
    struct Outcome {
        // The state line, and whether it tells of a failure.
        QString state;
        bool error = false;
        // Stored, with something the clerk should read (a voided invoice
        // registered anew).
        bool notice = false;
        // The panel's second line, light and sound after a scan or a
        // registration; none for a message about the form.
        std::optional<ScanFeedback> feedback;
        // The form afterwards: as it was, emptied, or filled with `form`.
        // Emptied keeps `form.Backup` in the remark field (a rejected scan
        // leaves the clerk's remark for the next one).
        enum class Form { Keep, Clear, Fill };
        Form formChange = Form::Keep;
        InvoiceRecord form;
        // The field the clerk is sent to, for a typed invoice with a problem.
        InvoiceFormCheck::Field focus = InvoiceFormCheck::Field::None;
        // An invoice was stored: today's count changed.
        bool stored = false;
    };

    // How a burst of keys typed into a text field is taken.
    struct FieldBurst {
        bool scan = false;
        // Where the scanner's part starts: keys before it were typed by hand.
        qsizetype payloadStart = 0;
        QString payload;
    };

    ScanDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen);

    // A scan typed at the window (what was typed there since the last
    // Enter): the payload at its end; keys pressed by hand just before it
    // are not part of it.
    static QString PayloadOf(const QString& scan);

    // A burst typed into a field and ended by Enter: a scan when it ends in
    // a whole payload, or when it is longer than any field's own text (a
    // code that is no invoice's is refused rather than its Enter storing
    // the form).
    FieldBurst ReadFieldBurst(const QString& typed) const;

    // A payload scanned on the scan page: registered with the remark the
    // clerk typed for it, if any.
    Outcome Scan(const QString& payload, const QString& remarkField);
    // The typed invoice, stored by the button or Enter in the form.
    Outcome Submit(const InvoiceFormTexts& form, const QString& checkCode, const QString& remark);
    // A payload scanned while a prompt was open: refused, never answered.
    Outcome RefuseScanWhilePrompt();

    // The clerk edited the remark field: `startsRun` when the key began a
    // run of keys, `scanners` when the run turned out to be a scanner's.
    void RemarkEdited(bool startsRun, bool scanners);
    // Keys typed by hand that ran into a scan were put back into the remark.
    void RemarkTypedBeforeScan() { m_remarkTyped = true; }
    // A form field changed: true when the message about the form should go.
    bool FormEdited() const { return !m_state.isEmpty(); }
    // The form was emptied (the 清空 button, a change of page).
    void ClearForm();
    // The message went (the clerk edits the form).
    void ClearState() { m_state.clear(); }
    // The remark the clerk typed for the next scan, given the field's text.
    QString TypedRemark(const QString& remarkField) const { return m_remarkTyped ? remarkField : QString(); }

    // Invoices registered today, counted in the register (other desks
    // included); empty when it cannot be read.
    std::optional<int> TodayCount();

    // The last state text and the invoice it was about.
    const QString& State() const { return m_state; }
    const InvoiceRecord& Invoice() const { return m_invoice; }

    // Longer than any text a clerk types into one field of the form or the
    // search: a burst this long is a scan even when it is no invoice.
    static constexpr int kUnreadableScanLength = 33;

private:
    Outcome Register(const InvoiceRecord& invoice, int autoScan);
    Outcome Shown(Outcome outcome);

    CAdoConnection& m_connection;
    DeskWorker& m_worker;
    DeskScreen& m_screen;
    InvoiceRecord m_invoice;
    QString m_state;
    // The remark field holds what the clerk typed for the next scan.
    bool m_remarkTyped = false;
    bool m_remarkTypedBeforeRun = false;
};
