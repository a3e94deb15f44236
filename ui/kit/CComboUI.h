#pragma once

#include "ui/kit/CLabelUI.h"

#include <QStringList>

// A drop-down choice of texts. Items come from the layout (items="a|b|c")
// or from AddItem; the first is chosen until another is. A choice by the
// clerk sends "itemselect" (wParam: new index, lParam: old index).
class CComboUI : public CLabelUI {
public:
    QString GetClass() const override;
    CControlUI* GetInterface(const QString& name) override;

    void AddItem(const QString& text);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    QString GetItemText(int index) const { return m_items.value(index); }
    // -1 when there are no items.
    int GetCurSel() const { return m_iCurSel; }
    // False for an index out of range; sends no notification.
    bool SelectItem(int index);
    // The chosen item's text.
    QString GetText() const override;

    void SetAttribute(const QString& name, const QString& value) override;
    void PaintText(QPainter& painter) override;

protected:
    QWidget* CreateWidget() override;
    void ApplyStateToWidget(QWidget* widget) override;

private:
    QStringList m_items;
    int m_iCurSel = -1;
};
