/*
 * Four digit fields separated by dot labels, each limited to 0..255, with every edit in any field
 * reported through the changed signal.
 */
#include "station/core/ui/IPAddressEdit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

CIPAddressEdit::CIPAddressEdit(QWidget* parent) : QWidget(parent)
{
    setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        auto* field = new QLineEdit(this);
        // With this validator an empty field or one above 255 has no acceptable input, and
        // IsComplete checks exactly that.
        field->setValidator(new QIntValidator(0, 255, field));
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        // The width leaves room for four digits plus 8 pixels, although only three digits can be
        // typed.
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
        connect(field, &QLineEdit::textChanged, this, &CIPAddressEdit::changed);
        layout->addWidget(field);
        m_fields[i] = field;
    }
}

bool CIPAddressEdit::IsComplete() const
{
    for (const QLineEdit* field : m_fields)
        if (!field->hasAcceptableInput())
            return false;
    return true;
}

std::string CIPAddressEdit::Text() const
{
    std::string text;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            text += '.';
        text += std::to_string(m_fields[i]->text().toInt());
    }
    return text;
}

void CIPAddressEdit::SetField(int index, int value)
{
    m_fields[static_cast<size_t>(index)]->setText(QString::number(value));
}

void CIPAddressEdit::Clear()
{
    for (QLineEdit* field : m_fields)
        field->clear();
}
