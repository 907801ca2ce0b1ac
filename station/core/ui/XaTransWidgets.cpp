#include "station/core/ui/XaTransWidgets.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToStdString(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The dictionary lookup of a control text: mnemonic marks removed first and
// not put back, so a translation carries one only when it writes it.
QString TranslateControlText(const CXaTrans& translator, const QString& text)
{
    std::string wording = ToStdString(text);
    StripAccelerators(wording);
    translator.TranslateText(wording);
    return ToQString(wording);
}

void SetTransFont(QWidget* widget, const TransFont& font)
{
    if (font.created)
        widget->setFont(MakeTransQFont(font));
}

// Windows dialogs hold all their controls as direct children; Qt dialogs
// nest them in layout containers (group boxes, frames, plain widgets, button
// boxes), which are walked as part of the dialog. Other composite widgets
// (combo boxes, spin boxes, views) keep their inner widgets to themselves.
bool IsContainer(const QWidget* widget)
{
    const QMetaObject* type = widget->metaObject();
    return qobject_cast<const QGroupBox*>(widget) != nullptr ||
           qobject_cast<const QDialogButtonBox*>(widget) != nullptr || type == &QWidget::staticMetaObject ||
           type == &QFrame::staticMetaObject;
}

bool IsEditField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

void TranslateChildren(const CXaTrans& translator, QWidget* parent)
{
    const TransFont& textFont = translator.UseTahoma() ? translator.TahomaFont() : translator.DialogFont();
    const TransFont& editFont = translator.UseTahoma() ? translator.TahomaFont() : translator.EditFont();
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            SetTransFont(button, textFont);
            button->setText(TranslateControlText(translator, button->text()));
        } else if (auto* group = qobject_cast<QGroupBox*>(child)) {
            SetTransFont(group, textFont);
            group->setTitle(TranslateControlText(translator, group->title()));
        } else if (auto* label = qobject_cast<QLabel*>(child)) {
            SetTransFont(label, textFont);
            // A label that shows a picture has no text; setting one would
            // drop the picture.
            if (!label->text().isEmpty())
                label->setText(TranslateControlText(translator, label->text()));
        } else if (qobject_cast<QComboBox*>(child) != nullptr) {
            SetTransFont(child, textFont);
        } else if (IsEditField(child)) {
            SetTransFont(child, editFont);
        }
        if (IsContainer(child))
            TranslateChildren(translator, child);
    }
}

} // namespace

QFont MakeTransQFont(const TransFont& font)
{
    QFont result(ToQString(font.face));
    if (font.pointSizeTenths > 0)
        result.setPointSizeF(font.pointSizeTenths / 10.0);
    else if (font.height != 0)
        result.setPixelSize(font.height < 0 ? -font.height : font.height);
    result.setWeight(static_cast<QFont::Weight>(font.weight));
    result.setItalic(false);
    result.setUnderline(false);
    return result;
}

void ApplyProcessDefaultLayout()
{
    if (CXaTrans::IsProcessLayoutRightToLeft() && QCoreApplication::instance() != nullptr)
        QApplication::setLayoutDirection(Qt::RightToLeft);
}

bool CXaTrans::TranslateDialog(QWidget* window)
{
    ApplyProcessDefaultLayout();
    return Application().TranslateWidgets(window);
}

bool CXaTrans::TranslateWidgets(QWidget* window) const
{
    if (window == nullptr)
        return true;
    window->setWindowTitle(TranslateControlText(*this, window->windowTitle()));
    TranslateChildren(*this, window);
    return true;
}
