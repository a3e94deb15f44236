/*
 * Puts an EditWidget line edit on top of a label control and keeps the control's fields and the
 * widget in step. Each setter stores its value and, once the widget exists, pushes it to the
 * widget at once. ApplyStateToWidget pushes all the stored values together. Typing flows back
 * through textEdited into m_sText and a "textchanged" notify, and Enter sends "return".
 */
#include "ui/kit/CEditUI.h"

#include "ui/kit/DeskLog.h"

#include "ui/kit/AttributeParsing.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/EditWidget.h"

QString CEditUI::GetClass() const
{
    return QStringLiteral("EditUI");
}

CControlUI* CEditUI::GetInterface(const QString& name)
{
    return name == QLatin1String("Edit") ? this : CLabelUI::GetInterface(name);
}

QString CEditUI::GetText() const
{
    return m_sText;
}

namespace {

// Returns nullptr until the widget exists, or when the widget is not an EditWidget. The setters
// then keep only the stored value.
kit::EditWidget* EditOf(CControlUI* control)
{
    return qobject_cast<kit::EditWidget*>(control->PeekWidget());
}

} // namespace

void CEditUI::SetMaxChar(int maxChar)
{
    m_nMaxChar = maxChar;
    // A limit of zero or less means no limit from the layout, and 32767 is QLineEdit's own default
    // maximum length.
    if (auto* edit = EditOf(this))
        edit->setMaxLength(maxChar > 0 ? maxChar : 32767);
}

void CEditUI::SetReadOnly(bool readOnly)
{
    m_bReadOnly = readOnly;
    if (auto* edit = EditOf(this))
        edit->setReadOnly(readOnly);
}

void CEditUI::SetPasswordMode(bool password)
{
    m_bPassword = password;
    if (auto* edit = EditOf(this))
        edit->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}

void CEditUI::SetTipValue(const QString& tip)
{
    m_sTipValue = tip;
    if (auto* edit = EditOf(this))
        edit->setPlaceholderText(tip);
}

void CEditUI::SetFocus()
{
    if (auto* edit = EditOf(this))
        edit->setFocus(Qt::OtherFocusReason);
}

void CEditUI::SetAttribute(const QString& name, const QString& value)
{
    // If the maxchar value does not parse, the limit falls back to 255.
    if (name == QLatin1String("maxchar"))
        SetMaxChar(kit::ParseInt(value, 255));
    else if (name == QLatin1String("readonly"))
        SetReadOnly(kit::ParseBool(value));
    else if (name == QLatin1String("password"))
        SetPasswordMode(kit::ParseBool(value));
    else if (name == QLatin1String("tipvalue"))
        SetTipValue(value);
    else
        CLabelUI::SetAttribute(name, value);
    // CLabelUI only stores these four attributes and repaints. The line edit draws its own text,
    // so an existing widget is resynced to take the new colour, font, margins or alignment.
    if (name == QLatin1String("textcolor") || name == QLatin1String("font")
        || name == QLatin1String("textpadding") || name == QLatin1String("align"))
        if (QWidget* widget = PeekWidget())
            ApplyStateToWidget(widget);
}

void CEditUI::PaintText(QPainter&)
{
    // The line edit draws its own text.
}

QWidget* CEditUI::CreateWidget()
{
    auto* edit = new kit::EditWidget(this);
    // textEdited fires only for user edits, not for setText, so the setText in ApplyStateToWidget
    // sends no notify back here.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString& text) {
        m_sText = text;
        kit::LogShown("edited", GetName() + u'\t' + text);
        if (m_pManager)
            m_pManager->SendNotify(this, QStringLiteral("textchanged"));
    });
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [this] {
        if (m_pManager)
            m_pManager->SendNotify(this, QStringLiteral("return"));
    });
    return edit;
}

void CEditUI::ApplyStateToWidget(QWidget* widget)
{
    CLabelUI::ApplyStateToWidget(widget);
    auto* edit = static_cast<kit::EditWidget*>(widget);
    edit->setMaxLength(m_nMaxChar > 0 ? m_nMaxChar : 32767);
    edit->setReadOnly(m_bReadOnly);
    edit->setEchoMode(m_bPassword ? QLineEdit::Password : QLineEdit::Normal);
    edit->setPlaceholderText(m_sTipValue);
    edit->setFont(EffectiveFont());
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, QColor::fromRgba(EffectiveTextColor()));
    edit->setPalette(pal);
    // Null padding gives 6 pixels on the left and right.
    edit->setTextMargins(m_rcTextPadding.isNull() ? QMargins(6, 0, 6, 0) : m_rcTextPadding);
    Qt::Alignment align = Qt::AlignVCenter;
    // Only the horizontal flags are used, and the text is always centred vertically. HCenter wins
    // over Right when both are set.
    align |= (m_uTextStyle & AlignHCenter) ? Qt::AlignHCenter
             : (m_uTextStyle & AlignRight) ? Qt::AlignRight
                                            : Qt::AlignLeft;
    edit->setAlignment(align);
    // Calling setText only when the text differs keeps the cursor and undo history when nothing
    // changed.
    if (edit->text() != m_sText)
        edit->setText(m_sText);
}

void CEditUI::OnTextChanged()
{
    // Without a widget only Invalidate runs, and m_sText stays as it was set.
    if (auto* edit = EditOf(this)) {
        ApplyStateToWidget(edit);
        // The box may have cut the text to its maximum length.
        m_sText = edit->text();
    }
    Invalidate();
}
