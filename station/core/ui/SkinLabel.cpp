/*
 * Forwards a label's left-button releases, by its list position, and every pointer move, by its
 * skin name, to the owning dialog. The QPointer becomes null once the dialog is destroyed, so
 * reports then stop.
 */
#include "station/core/ui/SkinLabel.h"

#include <QMouseEvent>

#include "station/core/ui/SkinDialog.h"

CSkinLabel::CSkinLabel(CSkinDialog* dialog) : CAnimatedLabel(dialog), m_dialog(dialog) {}

void CSkinLabel::mouseReleaseEvent(QMouseEvent* event)
{
    CAnimatedLabel::mouseReleaseEvent(event);
    event->accept();
    if (event->button() == Qt::LeftButton && m_dialog)
        m_dialog->OnSkinLabelIndex(Position());
}

void CSkinLabel::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint point = event->position().toPoint();
    if (m_dialog)
        m_dialog->OnSkinMouseMove(Name(), point.x(), point.y());
}
