/*
 * Keeps the combo's items and chosen index in the control itself and copies them into a QComboBox
 * once one exists. Changes made through the code reach the box with its signals blocked. Only a
 * choice the clerk makes (activated) updates m_iCurSel from the box and sends "itemselect". The
 * label's font and colours are turned into a style sheet for the box.
 */
#include "ui/kit/CComboUI.h"

#include "ui/kit/CPaintManagerUI.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

QComboBox* ComboOf(CControlUI* control)
{
    // Null when no widget has been created yet or the widget is not a QComboBox.
    return qobject_cast<QComboBox*>(control->PeekWidget());
}

QString Css(DWORD color)
{
    // The colour is 0xAARRGGBB, for example 0xFFD1D5DB gives "rgba(209,213,219,255)".
    const QColor c = QColor::fromRgba(color);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

QString CComboUI::GetClass() const
{
    return QStringLiteral("ComboUI");
}

CControlUI* CComboUI::GetInterface(const QString& name)
{
    return name == QLatin1String("Combo") ? this : CLabelUI::GetInterface(name);
}

void CComboUI::AddItem(const QString& text)
{
    m_items.append(text);
    if (auto* combo = ComboOf(this)) {
        // Blocks the box's signals while the code changes it.
        const QSignalBlocker quiet(combo);
        combo->addItem(text);
    }
    // Only the first item added gets selected; later additions keep the current choice.
    if (m_iCurSel < 0)
        SelectItem(0);
}

void CComboUI::RemoveAll()
{
    m_items.clear();
    // -1 means no choice, so GetText then gives an empty string.
    m_iCurSel = -1;
    if (auto* combo = ComboOf(this)) {
        const QSignalBlocker quiet(combo);
        combo->clear();
    }
}

bool CComboUI::SelectItem(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_iCurSel = index;
    if (auto* combo = ComboOf(this)) {
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(index);
    }
    return true;
}

QString CComboUI::GetText() const
{
    // QStringList::value gives an empty string for -1 or any index out of range.
    return m_items.value(m_iCurSel);
}

void CComboUI::SetAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("items")) {
        // Replaces the whole list and skips empty segments, so "a||b" gives two items with "a"
        // chosen.
        RemoveAll();
        for (const QString& item : value.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            AddItem(item);
        return;
    }
    CLabelUI::SetAttribute(name, value);
    // Pushes font and colour changes to a widget that already exists; a new widget gets them
    // through GetWidget.
    if (QWidget* widget = PeekWidget())
        ApplyStateToWidget(widget);
}

void CComboUI::PaintText(QPainter&)
{
    // The combo box draws its own text.
}

QWidget* CComboUI::CreateWidget()
{
    auto* combo = new QComboBox;
    combo->addItems(m_items);
    combo->setCurrentIndex(m_iCurSel);
    // Choosing the item that is already chosen sends nothing.
    QObject::connect(combo, &QComboBox::activated, combo, [this](int index) {
        const int old = m_iCurSel;
        m_iCurSel = index;
        if (old != index && m_pManager)
            m_pManager->SendNotify(this, QStringLiteral("itemselect"), static_cast<WPARAM>(index),
                                   static_cast<LPARAM>(old));
    });
    return combo;
}

void CComboUI::ApplyStateToWidget(QWidget* widget)
{
    CLabelUI::ApplyStateToWidget(widget);
    auto* combo = static_cast<QComboBox*>(widget);
    combo->setFont(EffectiveFont());
    // Unset colours (0) fall back to a grey border and a white background.
    const DWORD border = m_dwBorderColor ? m_dwBorderColor : 0xFFD1D5DB;
    const DWORD background = m_dwBkColor ? m_dwBkColor : 0xFFFFFFFF;
    combo->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                                        " border-radius: 6px; padding: 0 8px; }"
                                        "QComboBox::drop-down { border: none; width: 20px; }")
                             .arg(Css(background), Css(EffectiveTextColor()), Css(border)));
}
