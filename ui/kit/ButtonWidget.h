#pragma once

#include <QAbstractButton>

class CButtonUI;

namespace kit {

// The widget of a button or option: click semantics of QAbstractButton,
// drawn by the control. Tab reaches it (with a visible frame); pressing it
// with the mouse gives the focus to its window, so typed keys reach the
// window.
class ButtonWidget : public QAbstractButton {
    Q_OBJECT
public:
    explicit ButtonWidget(CButtonUI* control);

    // Alt and the access key press the button while it is shown in its
    // window (KitEventHub), wherever the focus is.
    static void SetAccessKey(QWidget* button, QChar key);
    // The shown, enabled button of `window` with that access key, or null.
    static ButtonWidget* WithAccessKey(QWidget* window, QChar key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CButtonUI* m_pControl;
};

} // namespace kit
