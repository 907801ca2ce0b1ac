/*
 * Cuts a progress bar's background and fill from the dialog's skin images and reports releases and
 * moves to the dialog.
 */
#include "station/core/ui/SkinProgress.h"

#include <QMouseEvent>

#include "station/core/ui/SkinDialog.h"
#include "station/core/ui/SkinImage.h"

CSkinProgress::CSkinProgress(CSkinDialog* dialog) : CBitmapProgress(dialog), m_dialog(dialog) {}

bool CSkinProgress::SetSkin(const QImage& main, const QImage& down, const QRect& rect)
{
    QImage background;
    QImage fill;
    CropBitmap(background, main, rect);
    CropBitmap(fill, down, rect);
    SetPictures(background, fill);
    // Always succeeds; an empty source image only leaves that picture empty.
    return true;
}

void CSkinProgress::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Dragging stops and the bar repaints on any left release. Only a release inside the bar
    // reports a click, under the name the dialog gives for this position.
    StopDragging();
    update();
    if (rect().contains(event->position().toPoint()) && m_dialog)
        m_dialog->OnSkinProgressClicked(m_dialog->ProgressName(Position()));
}

void CSkinProgress::mouseMoveEvent(QMouseEvent* event)
{
    CBitmapProgress::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    if (m_dialog)
        m_dialog->OnSkinMouseMove(Name(), point.x(), point.y());
}
