/*
 * Stores the field's text in m_sText and shows it in a DateFieldWidget. SetText and SetDate
 * normalise their input to yyyy-MM-dd or empty. The widget's TakeTypedText and TakeTidiedText
 * store text as given, so m_sText may hold something that is not a date. GetText and GetDate parse
 * m_sText on each call.
 */
#include "ui/kit/CDateTimeUI.h"

#include "ui/kit/AttributeParsing.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/DateFieldWidget.h"
#include "ui/kit/EditWidget.h"

#include <QRegularExpression>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

kit::DateFieldWidget* FieldOf(CControlUI* control)
{
    return qobject_cast<kit::DateFieldWidget*>(control->PeekWidget());
}

} // namespace

QString CDateTimeUI::GetClass() const
{
    return QStringLiteral("DateTimeUI");
}

CControlUI* CDateTimeUI::GetInterface(const QString& name)
{
    return name == QLatin1String("DateTime") ? this : CLabelUI::GetInterface(name);
}

QDate CDateTimeUI::ParseDate(const QString& text)
{
    // Year has four digits and month and day one or two, and the separators may be mixed:
    // "2024/1.5" matches. The compact form needs exactly eight digits.
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})\\z"));
    const QString trimmed = text.trimmed();
    QRegularExpressionMatch match = separated.match(trimmed);
    if (!match.hasMatch())
        match = compact.match(trimmed);
    if (!match.hasMatch())
        return QDate();
    // Out-of-range parts give an invalid QDate, so "2024-02-30" counts as no date.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

QString CDateTimeUI::GetText() const
{
    const QDate date = ParseDate(m_sText);
    // For example "2024-1-5" is returned as "2024-01-05"; a non-date gives an empty string.
    return date.isValid() ? date.toString(kDateFormat) : QString();
}

void CDateTimeUI::SetText(const QString& text)
{
    if (PostToGuiThreadIfNeeded([this, text] { SetText(text); }))
        return;
    const QDate date = ParseDate(text);
    // Any text that is not a date stores an empty string.
    m_sText = date.isValid() ? date.toString(kDateFormat) : QString();
    OnTextChanged();
}

QDate CDateTimeUI::GetDate() const
{
    return ParseDate(m_sText);
}

void CDateTimeUI::SetDate(const QDate& date)
{
    SetText(date.isValid() ? date.toString(kDateFormat) : QString());
}

void CDateTimeUI::TakeTidiedText(const QString& text)
{
    // The same date, written in full: nothing the clerk changed, so no
    // notification (the window would take it for an edit and clear the
    // message that Enter in the field has just shown).
    m_sText = text;
}

void CDateTimeUI::TakeTypedText(const QString& text)
{
    // Sends "textchanged" on each report, even when the text is unchanged.
    m_sText = text;
    if (m_pManager)
        m_pManager->SendNotify(this, QStringLiteral("textchanged"));
}

void CDateTimeUI::ReportReturn()
{
    if (m_pManager)
        m_pManager->SendNotify(this, QStringLiteral("return"));
}

void CDateTimeUI::SetAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("tipvalue")) {
        // An empty tipvalue leaves an empty placeholder on an existing widget; ApplyStateToWidget
        // puts in the default only when the widget is created or restyled.
        m_sTipValue = value;
        if (auto* field = FieldOf(this))
            field->Edit()->setPlaceholderText(value);
    } else {
        CLabelUI::SetAttribute(name, value);
        if (auto* field = FieldOf(this))
            ApplyStateToWidget(field);
    }
}

void CDateTimeUI::PaintText(QPainter&)
{
    // The line edit draws the text.
}

QWidget* CDateTimeUI::CreateWidget()
{
    return new kit::DateFieldWidget(this);
}

void CDateTimeUI::ApplyStateToWidget(QWidget* widget)
{
    CLabelUI::ApplyStateToWidget(widget);
    auto* field = static_cast<kit::DateFieldWidget*>(widget);
    kit::EditWidget* edit = field->Edit();
    edit->setFont(EffectiveFont());
    QPalette pal = edit->palette();
    const QColor color = QColor::fromRgba(EffectiveTextColor());
    pal.setColor(QPalette::Text, color);
    edit->setPalette(pal);
    edit->setProperty("kitNormalTextColor", color);
    edit->setPlaceholderText(m_sTipValue.isEmpty() ? QStringLiteral("年-月-日") : m_sTipValue);
    // Margins that are all zero count as unset and give a 6-pixel left margin.
    edit->setTextMargins(m_rcTextPadding.isNull() ? QMargins(6, 0, 0, 0) : m_rcTextPadding);
    // Shows m_sText as stored, which may be typed text that is not a date.
    field->ShowText(m_sText);
}

void CDateTimeUI::OnTextChanged()
{
    if (auto* field = FieldOf(this))
        field->ShowText(m_sText);
    Invalidate();
}
