/*
 * The widget behind a CDateTimeUI: an EditWidget that accepts up to ten digits, dots, slashes and
 * dashes, with a calendar button at its right, both placed inside the control's border by
 * resizeEvent while the control paints the frame. Each user edit is passed to the control with
 * TakeTypedText, and the text turns red while ParseDate rejects it. When editing finishes, a
 * parseable date is rewritten as yyyy-MM-dd and handed over with TakeTidiedText. The button
 * toggles a popup QCalendarWidget, restyled by DressCalendar, whose click writes the date the same
 * way and closes it.
 */
#include "ui/kit/DateFieldWidget.h"

#include "ui/kit/CDateTimeUI.h"
#include "ui/kit/ControlWidget.h"
#include "ui/kit/EditWidget.h"
#include "ui/kit/KitEventHub.h"
#include "ui/kit/VectorIcon.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <algorithm>

namespace kit {
namespace {

// The button's fixed width; the edit box gets the rest of the inner width.
constexpr int kButtonWidth = 28;

// The navigation bar of the month calendar as a clerk reads it in Chinese:
// our own sharp arrows and one title "2026年12月" in place of the stock month
// and year buttons, whose order and words follow the English pattern.
void DressCalendar(QCalendarWidget* calendar)
{
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    // White on the navigation bar's highlight colour.
    const QColor arrowColor(Qt::white);
    // The navigation buttons are found by Qt's internal object names; any that are not found are
    // left stock.
    if (auto* prev = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        prev->setIcon(VectorIcon(VectorGlyph::ArrowLeft, arrowColor));
        prev->setToolTip(QStringLiteral("上个月"));
        prev->setAccessibleName(QStringLiteral("上个月"));
    }
    if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(VectorIcon(VectorGlyph::ArrowRight, arrowColor));
        next->setToolTip(QStringLiteral("下个月"));
        next->setAccessibleName(QStringLiteral("下个月"));
    }
    auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    auto* year = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    auto* layout = bar != nullptr ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    // If the bar, its box layout or either stock button is missing, the calendar keeps Qt's own
    // title.
    if (layout == nullptr || month == nullptr || year == nullptr)
        return;
    auto* title = new QLabel(bar);
    title->setObjectName(QStringLiteral("kitCalendarTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    // The title takes the month button's place in the layout. Both stock buttons are hidden and
    // given zero maximum width so they take no room in the bar.
    layout->insertWidget(layout->indexOf(month), title);
    month->hide();
    year->hide();
    month->setMaximumWidth(0);
    year->setMaximumWidth(0);
    auto update = [title](int yearNumber, int monthNumber) {
        // Month and year are not padded: year 2026 and month 3 give "2026年3月".
        title->setText(QStringLiteral("%1年%2月").arg(yearNumber).arg(monthNumber));
        title->setAccessibleName(title->text());
    };
    // With the title as the context object, the connection ends when the title is deleted.
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, title, update);
    update(calendar->yearShown(), calendar->monthShown());
}

} // namespace

DateFieldWidget::DateFieldWidget(CDateTimeUI* control)
    : m_pControl(control), m_pEdit(new EditWidget(nullptr, this)), m_pButton(new QToolButton(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    KitEventHub::SetOwnsKeys(this);
    // Focusing the field moves the keyboard focus straight into the edit box.
    setFocusProxy(m_pEdit);
    setFocusPolicy(Qt::StrongFocus);
    // The pattern admits partial text such as "2026/3" while the user types; whether it is a real
    // date is decided later by ParseDate.
    m_pEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9./-]{0,10}")), m_pEdit));
    m_pEdit->setMaxLength(10);
    // The button never takes focus, so clicking it leaves the keyboard in the edit box.
    m_pButton->setFocusPolicy(Qt::NoFocus);
    m_pButton->setAutoRaise(true);
    m_pButton->setCursor(Qt::PointingHandCursor);
    m_pButton->setIcon(VectorIcon(VectorGlyph::Calendar, QColor(0x5B, 0x6B, 0x7F)));
    m_pButton->setAccessibleName(QStringLiteral("选择日期"));
    m_pButton->setIconSize(QSize(18, 18));
    m_pButton->setToolTip(QStringLiteral("选择日期"));
    m_pButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));

    // textEdited fires only for user edits, not for setText, so ShowText does not echo back into
    // TakeTypedText.
    connect(m_pEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_pControl->TakeTypedText(text);
        UpdateValidityLook();
    });
    connect(m_pEdit, &QLineEdit::editingFinished, this, &DateFieldWidget::OnEditingFinished);
    connect(m_pEdit, &QLineEdit::returnPressed, this, [this] { m_pControl->ReportReturn(); });
    connect(m_pButton, &QToolButton::clicked, this, &DateFieldWidget::OpenCalendar);
}

void DateFieldWidget::ShowText(const QString& text)
{
    // setText is skipped when nothing changed, since it would move the cursor to the end of a text
    // being typed.
    if (m_pEdit->text() != text)
        m_pEdit->setText(text);
    UpdateValidityLook();
}

void DateFieldWidget::UpdateValidityLook()
{
    const QString text = m_pEdit->text().trimmed();
    // Empty text counts as valid; only non-empty text that ParseDate rejects is marked and shown
    // red.
    const bool invalid = !text.isEmpty() && !CDateTimeUI::ParseDate(text).isValid();
    m_pEdit->setProperty("kitInvalidDate", invalid);
    QPalette pal = m_pEdit->palette();
    QColor color = pal.color(QPalette::Text);
    const QColor normal = m_pEdit->property("kitNormalTextColor").value<QColor>();
    // The first call stores the edit's normal text colour and later calls restore it. On that
    // first call `normal` was read before storing, so the current colour is used instead.
    if (!m_pEdit->property("kitNormalTextColor").isValid())
        m_pEdit->setProperty("kitNormalTextColor", color);
    pal.setColor(QPalette::Text, invalid ? QColor(0xD9, 0x36, 0x36)
                                         : (normal.isValid() ? normal : color));
    m_pEdit->setPalette(pal);
}

void DateFieldWidget::OnEditingFinished()
{
    const QDate date = CDateTimeUI::ParseDate(m_pEdit->text());
    // Text that does not parse is left as typed and nothing is passed to the control.
    if (date.isValid()) {
        const QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
        ShowText(text);
        m_pControl->TakeTidiedText(text);
    }
}

void DateFieldWidget::OpenCalendar()
{
    // A click while the popup is open closes it instead of opening a second one.
    if (m_pCalendar) {
        m_pCalendar->close();
        return;
    }
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setFirstDayOfWeek(Qt::Monday);
    const QDate current = m_pControl->GetDate();
    // With no valid date in the control, the calendar opens on today.
    calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    DressCalendar(calendar);
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](const QDate& date) {
        const QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
        ShowText(text);
        m_pControl->TakeTypedText(text);
        calendar->close();
    });
    calendar->adjustSize();
    // The popup is placed in screen coordinates 2 pixels below the field's bottom-left corner.
    calendar->move(mapToGlobal(QPoint(0, height() + 2)));
    m_pCalendar = calendar;
    calendar->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

void DateFieldWidget::paintEvent(QPaintEvent*)
{
    ControlWidget::PaintControl(this, m_pControl);
}

void DateFieldWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Example: a 120x24 field with border 1 gives an inner rectangle from 1,1 to 118,22; the
    // button spans x 91 to 118 and the edit x 1 to 90, 90 pixels wide. A border of 0 still counts
    // as 1.
    const int border = std::max(1, m_pControl->GetBorderSize());
    const QRect inner = rect().adjusted(border, border, -border, -border);
    m_pButton->setGeometry(inner.right() - kButtonWidth + 1, inner.top(), kButtonWidth, inner.height());
    m_pEdit->setGeometry(inner.left(), inner.top(), inner.width() - kButtonWidth, inner.height());
}

} // namespace kit
