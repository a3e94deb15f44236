/*
 * Builds a control tree from an XML layout, read from a file or from text. Create resolves the
 * path and passes the UTF-8 text to CreateFromText, which clears m_sLastError and runs a
 * LayoutReader over a QXmlStreamReader. The reader applies Window and Font elements to the paint
 * manager and skips Default and Image. The first other element becomes the root control, and its
 * children are read recursively. Elements after that root are never read. Built-in tag names are
 * matched by CreateKnownControl, and the callback is asked only for tags it does not match.
 */
#include "ui/kit/CDialogBuilder.h"

#include "ui/kit/AttributeParsing.h"
#include "ui/kit/CButtonUI.h"
#include "ui/kit/CContainerUI.h"
#include "ui/kit/CDateTimeUI.h"
#include "ui/kit/CComboUI.h"
#include "ui/kit/CEditUI.h"
#include "ui/kit/CHorizontalLayoutUI.h"
#include "ui/kit/CLabelUI.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/CPictureUI.h"
#include "ui/kit/COptionUI.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/CProgressUI.h"
#include "ui/kit/CTabLayoutUI.h"
#include "ui/kit/CVerticalLayoutUI.h"
#include "ui/kit/CWebBrowserUI.h"
#include "ui/kit/IDialogBuilderCallback.h"

#include <QFile>
#include <QXmlStreamReader>

#include <memory>

namespace {

// Matching ignores case because the tag is lowered first. Both "label" and "text" give a CLabelUI.
// Any other tag gives nullptr, so ReadControl can then ask the callback. The caller owns the
// returned control.
CControlUI* CreateKnownControl(const QString& tag)
{
    const QString t = tag.toLower();
    if (t == QLatin1String("control"))
        return new CControlUI;
    if (t == QLatin1String("container"))
        return new CContainerUI;
    if (t == QLatin1String("verticallayout"))
        return new CVerticalLayoutUI;
    if (t == QLatin1String("horizontallayout"))
        return new CHorizontalLayoutUI;
    if (t == QLatin1String("tablayout"))
        return new CTabLayoutUI;
    if (t == QLatin1String("label") || t == QLatin1String("text"))
        return new CLabelUI;
    if (t == QLatin1String("button"))
        return new CButtonUI;
    if (t == QLatin1String("option"))
        return new COptionUI;
    if (t == QLatin1String("edit"))
        return new CEditUI;
    if (t == QLatin1String("datetime"))
        return new CDateTimeUI;
    if (t == QLatin1String("list"))
        return new CListUI;
    if (t == QLatin1String("combo"))
        return new CComboUI;
    if (t == QLatin1String("picture"))
        return new CPictureUI;
    if (t == QLatin1String("progress"))
        return new CProgressUI;
    if (t == QLatin1String("webbrowser"))
        return new CWebBrowserUI;
    return nullptr;
}

// Holds the stream by reference, so it must not outlive the QXmlStreamReader it reads. m_nNextFont
// numbers the Font elements that carry no id.
class LayoutReader {
public:
    LayoutReader(QXmlStreamReader& xml, IDialogBuilderCallback* callback, CPaintManagerUI* manager)
        : m_xml(xml), m_pCallback(callback), m_pManager(manager)
    {
    }

    CControlUI* Read(CControlUI* parent, QString& error)
    {
        CControlUI* root = nullptr;
        while (!m_xml.atEnd()) {
            if (m_xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QString tag = m_xml.name().toString();
            // Window is not skipped. After its attributes are read, readNext goes on into its
            // children, which is how Font elements and a root control nested inside Window are
            // reached.
            if (tag.compare(QLatin1String("Window"), Qt::CaseInsensitive) == 0) {
                ReadWindowAttributes();
                continue;
            }
            if (tag.compare(QLatin1String("Font"), Qt::CaseInsensitive) == 0) {
                ReadFont();
                continue;
            }
            if (tag.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0
                || tag.compare(QLatin1String("Image"), Qt::CaseInsensitive) == 0) {
                m_xml.skipCurrentElement();
                continue;
            }
            // The first element not handled above becomes the root, and the loop stops, so
            // anything after it is ignored. ReadControl returns nullptr for an unknown tag, and
            // then root stays null and the message below is set.
            root = ReadControl(tag, parent);
            break;
        }
        if (m_xml.hasError()) {
            error = m_xml.errorString() + QStringLiteral(" (line %1)").arg(m_xml.lineNumber());
            if (root && !parent)
                delete root;
            return nullptr;
        }
        // When there is no parse error but no control either, as with an empty document or one
        // holding only Window and Font, nullptr is still returned, now with this message.
        if (!root)
            error = QStringLiteral("the layout holds no control");
        return root;
    }

private:
    // Does nothing without a manager. Attribute names are matched case-sensitively, unlike element
    // names, and unknown names are ignored.
    void ReadWindowAttributes()
    {
        if (!m_pManager)
            return;
        for (const QXmlStreamAttribute& attr : m_xml.attributes()) {
            const QString name = attr.name().toString();
            const QString value = attr.value().toString();
            if (name == QLatin1String("size")) {
                const QSize size = kit::ParseSize(value);
                m_pManager->SetInitSize(size.width(), size.height());
            } else if (name == QLatin1String("mininfo")) {
                const QSize size = kit::ParseSize(value);
                m_pManager->SetMinInfo(size.width(), size.height());
            } else if (name == QLatin1String("caption")) {
                const QMargins m = kit::ParseMargins(value);
                // The four margin values are used as two corners: (left, top) becomes the
                // rectangle's top-left point and (right, bottom) its bottom-right point.
                m_pManager->SetCaptionRect(QRect(QPoint(m.left(), m.top()), QPoint(m.right(), m.bottom())));
            } else if (name == QLatin1String("sizebox")) {
                m_pManager->SetSizeBox(kit::ParseMargins(value));
            } else if (name == QLatin1String("roundcorner")) {
                const QSize size = kit::ParseSize(value);
                m_pManager->SetRoundCorner(size.width(), size.height());
            } else if (name == QLatin1String("bkcolor")) {
                m_pManager->SetWindowBkColor(kit::ParseColor(value));
            } else if (name == QLatin1String("defaultfontcolor")) {
                m_pManager->SetDefaultFontColor(kit::ParseColor(value));
            } else if (name == QLatin1String("disabledfontcolor")) {
                m_pManager->SetDefaultDisabledColor(kit::ParseColor(value));
            }
        }
    }

    // The attributes are copied before skipCurrentElement moves the reader past the element. The
    // element is skipped even without a manager, so the reader stays in step with the document.
    void ReadFont()
    {
        const QXmlStreamAttributes attrs = m_xml.attributes();
        m_xml.skipCurrentElement();
        if (!m_pManager)
            return;
        // A font's index is its id when one is given (or when the id fails to parse, the running
        // number), and otherwise one more than the previous font's index. For example, a font
        // without an id, then id=5, then another without an id get indexes 0, 5 and 6.
        const int index = attrs.hasAttribute(QLatin1String("id"))
                              ? kit::ParseInt(attrs.value(QLatin1String("id")).toString(), m_nNextFont)
                              : m_nNextFont;
        m_nNextFont = index + 1;
        QString family = attrs.value(QLatin1String("name")).toString();
        // An absent or empty name falls back to a fixed family, and a missing size gives 13
        // pixels.
        if (family.isEmpty())
            family = QStringLiteral("WenQuanYi Micro Hei");
        QFont font(family);
        font.setPixelSize(kit::ParseInt(attrs.value(QLatin1String("size")).toString(), 13));
        font.setBold(kit::ParseBool(attrs.value(QLatin1String("bold")).toString()));
        font.setItalic(kit::ParseBool(attrs.value(QLatin1String("italic")).toString()));
        font.setUnderline(kit::ParseBool(attrs.value(QLatin1String("underline")).toString()));
        font.setStyleStrategy(QFont::PreferAntialias);
        m_pManager->AddFont(index, font, kit::ParseBool(attrs.value(QLatin1String("default")).toString()));
    }

    // Reads the children of ListHeader, turning each ListHeaderItem into a column in document
    // order and ignoring other children. The loop ends when readNextStartElement reaches the
    // ListHeader end tag.
    void ReadListHeader(CListUI* list)
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name().toString().compare(QLatin1String("ListHeaderItem"), Qt::CaseInsensitive) == 0) {
                const QXmlStreamAttributes attrs = m_xml.attributes();
                list->AddColumn(attrs.value(QLatin1String("text")).toString(),
                                kit::ParseInt(attrs.value(QLatin1String("width")).toString()),
                                attrs.value(QLatin1String("align")).toString(),
                                kit::ParseBool(attrs.value(QLatin1String("stretch")).toString()));
            }
            // Every child is skipped, whether it is an item or not, so the reader moves past its
            // end tag and the next readNextStartElement sees the next sibling.
            m_xml.skipCurrentElement();
        }
    }

    // Reads the element just started (tag), its attributes and children.
    CControlUI* ReadControl(const QString& tag, CControlUI* parent)
    {
        // Built-in tags are tried first, so a callback cannot replace them.
        CControlUI* control = CreateKnownControl(tag);
        if (!control && m_pCallback)
            control = m_pCallback->CreateControl(tag);
        // An unknown tag is skipped together with its whole subtree and yields nullptr. The
        // parent's other children still load.
        if (!control) {
            qWarning("Kestrin layout: no control for <%s>; element skipped", qUtf8Printable(tag));
            m_xml.skipCurrentElement();
            return nullptr;
        }
        // The control is attached before its attributes are applied, so a top-level control
        // already has the manager when its setters run.
        auto* parentContainer = parent ? dynamic_cast<CContainerUI*>(parent) : nullptr;
        if (parentContainer)
            parentContainer->Add(control);
        else if (m_pManager)
            control->SetManager(m_pManager, nullptr);

        // Attributes are applied in document order, so a later attribute overrides an earlier one
        // that touches the same state.
        for (const QXmlStreamAttribute& attr : m_xml.attributes())
            control->SetAttribute(attr.name().toString(), attr.value().toString());

        auto* list = dynamic_cast<CListUI*>(control);
        while (m_xml.readNextStartElement()) {
            const QString childTag = m_xml.name().toString();
            // A ListHeader inside a list adds columns instead of controls. This test comes before
            // the container test because it lets a list take a header even when it is not a
            // container.
            if (list && childTag.compare(QLatin1String("ListHeader"), Qt::CaseInsensitive) == 0) {
                ReadListHeader(list);
                continue;
            }
            if (!dynamic_cast<CContainerUI*>(control)) {
                qWarning("Kestrin layout: <%s> cannot hold <%s>; element skipped", qUtf8Printable(tag),
                         qUtf8Printable(childTag));
                m_xml.skipCurrentElement();
                continue;
            }
            // Each child attaches itself to control inside the recursive call, so the return value
            // is not needed here.
            ReadControl(childTag, control);
        }
        return control;
    }

    QXmlStreamReader& m_xml;
    IDialogBuilderCallback* m_pCallback;
    CPaintManagerUI* m_pManager;
    int m_nNextFont = 0;
};

} // namespace

// Backslashes become slashes before the manager resolves the path. If the file cannot be opened,
// m_sLastError names the resolved path and nullptr is returned. The file is decoded as UTF-8.
CControlUI* CDialogBuilder::Create(const QString& file, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent)
{
    QString path = file;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (manager)
        path = manager->ResolvePath(path);
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        m_sLastError = QStringLiteral("cannot read the layout %1").arg(path);
        return nullptr;
    }
    return CreateFromText(QString::fromUtf8(input.readAll()), callback, manager, parent);
}

CControlUI* CDialogBuilder::CreateFromText(const QString& xml, IDialogBuilderCallback* callback,
                                           CPaintManagerUI* manager, CControlUI* parent)
{
    // Clearing first leaves m_sLastError empty after a successful build, because Read writes into
    // it only on failure.
    m_sLastError.clear();
    QXmlStreamReader reader(xml);
    LayoutReader layout(reader, callback, manager);
    return layout.Read(parent, m_sLastError);
}
