/*
 * A toggle button that can also act as one of a radio group: it keeps a selected flag, and
 * selecting an option with a group name clears every other option of that group found by walking
 * the window's control tree from its root. A click reaches Activate, which runs the button's own
 * activation first and then either flips the flag (no group) or selects (grouped). Painting swaps
 * in the selected background colour, image and text colour while selected and falls back to the
 * button's painting otherwise.
 */
#include "ui/kit/COptionUI.h"

#include "ui/kit/AttributeParsing.h"
#include "ui/kit/CContainerUI.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/CRenderEngine.h"

#include <QPainter>
#include <QPainterPath>

COptionUI::~COptionUI() = default;

QString COptionUI::GetClass() const
{
    return QStringLiteral("OptionUI");
}

CControlUI* COptionUI::GetInterface(const QString& name)
{
    return name == QLatin1String("Option") ? this : CButtonUI::GetInterface(name);
}

void COptionUI::SetGroup(const QString& group)
{
    m_sGroupName = group;
}

namespace {

// Every option of `group` in the window's control tree below `root`.
void CollectGroup(CControlUI* root, const QString& group, std::vector<COptionUI*>& out)
{
    // Walks the whole tree depth-first, checking each control for the "Option" interface and
    // descending through anything exposing "Container".
    if (!root)
        return;
    if (auto* option = dynamic_cast<COptionUI*>(root->GetInterface(QStringLiteral("Option"))))
        if (option->GetGroup() == group)
            out.push_back(option);
    if (auto* container = dynamic_cast<CContainerUI*>(root->GetInterface(QStringLiteral("Container"))))
        for (int i = 0; i < container->GetCount(); ++i)
            CollectGroup(container->GetItemAt(i), group, out);
}

} // namespace

void COptionUI::Selected(bool selected, bool triggerEvent)
{
    // The early return on no change also ends the group walk: other options already clear return
    // here without repainting or recursing.
    if (m_bSelected == selected)
        return;
    m_bSelected = selected;
    // Only selecting touches the group, so deselecting a grouped option leaves the group with none
    // selected; without a manager no other option is cleared.
    if (selected && !m_sGroupName.isEmpty() && m_pManager) {
        std::vector<COptionUI*> group;
        CollectGroup(m_pManager->GetRoot(), m_sGroupName, group);
        for (COptionUI* other : group)
            if (other != this)
                other->Selected(false, false);
    }
    // Example: grouped A is selected while B was selected; B is cleared with no event, and A alone
    // sends one "selectchanged". An ungrouped option reports both turning on and turning off.
    Invalidate();
    // In a group only the newly selected option reports.
    if (triggerEvent && m_pManager && (selected || m_sGroupName.isEmpty()))
        m_pManager->SendNotify(this, QStringLiteral("selectchanged"));
}

bool COptionUI::Activate()
{
    // When the button's activation fails, the selection stays as it was and false is returned.
    if (!CButtonUI::Activate())
        return false;
    // Clicking an already selected grouped option calls Selected(true), which returns at once, so
    // nothing is sent.
    if (m_sGroupName.isEmpty())
        Selected(!m_bSelected);
    else
        Selected(true);
    return true;
}

void COptionUI::SetAttribute(const QString& name, const QString& value)
{
    // The "selected" attribute changes the state without sending "selectchanged".
    if (name == QLatin1String("group"))
        SetGroup(value);
    else if (name == QLatin1String("selected"))
        Selected(kit::ParseBool(value), false);
    else if (name == QLatin1String("selectedbkcolor"))
        SetSelectedBkColor(kit::ParseColor(value));
    else if (name == QLatin1String("selectedtextcolor"))
        SetSelectedTextColor(kit::ParseColor(value));
    else if (name == QLatin1String("selectedimage"))
        SetSelectedImage(value);
    else
        CButtonUI::SetAttribute(name, value);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent)
{
    CButtonUI::SetManager(manager, parent);
}

void COptionUI::PaintBkColor(QPainter& painter)
{
    // A selected colour of 0 means none was set, so the button's background is used.
    if (m_bSelected && m_dwSelectedBkColor) {
        QPainterPath path;
        // The border round is halved into corner radii; for example borderround 8,8 gives radii of
        // 4.
        if (m_szBorderRound.width() > 0 && m_szBorderRound.height() > 0)
            path.addRoundedRect(QRectF(m_rcItem), m_szBorderRound.width() / 2.0,
                                m_szBorderRound.height() / 2.0);
        else
            path.addRect(QRectF(m_rcItem));
        painter.fillPath(path, QColor::fromRgba(m_dwSelectedBkColor));
        return;
    }
    CButtonUI::PaintBkColor(painter);
}

void COptionUI::PaintStatusImage(QPainter& painter)
{
    if (m_bSelected && !m_sSelectedImage.isEmpty() && m_pManager) {
        CRenderEngine::DrawImage(painter, m_pManager, m_rcItem, m_sSelectedImage);
        return;
    }
    CButtonUI::PaintStatusImage(painter);
}

void COptionUI::PaintText(QPainter& painter)
{
    // A disabled option draws its text as a button does; the text rectangle is the item less its
    // text padding.
    if (m_bSelected && m_dwSelectedTextColor && m_bEnabled) {
        DrawTextIn(painter, m_rcItem.marginsRemoved(m_rcTextPadding), m_dwSelectedTextColor, PaintedText(), Qt::TextShowMnemonic);
        return;
    }
    CButtonUI::PaintText(painter);
}
