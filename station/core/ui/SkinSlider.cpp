#include "station/core/ui/SkinSlider.h"

#include <QMouseEvent>

#include "station/core/ui/SkinDialog.h"
#include "station/core/ui/SkinImage.h"

namespace {

constexpr int kMarginLeft = 2;
constexpr int kMarginTop = 0;
constexpr int kMarginRight = 2;
constexpr int kMarginBottom = 0;

// An empty picture would give the thumb no size, so it counts as not loaded.
bool LoadThumb(const std::string& path, QImage& picture)
{
    return LoadImageFile(path, picture) && !picture.isNull();
}

} // namespace

CSkinSlider::CSkinSlider(CSkinDialog* dialog) : CBitmapSlider(dialog), m_dialog(dialog) {}

bool CSkinSlider::SetSkin(const QImage& main, const QImage& down, const QImage& disabled,
                          const std::string& thumbPath, const std::string& thumbDraggingPath,
                          const std::string& thumbDisabledPath, const QRect& rect)
{
    // The slider runs from left to right (top to bottom) whatever the
    // dialog's reading direction.
    setLayoutDirection(Qt::LeftToRight);
    QImage channel;
    QImage passed;
    QImage channelDisabled;
    CropBitmap(channel, main, rect);
    CropBitmap(passed, down, rect);
    CropBitmap(channelDisabled, disabled, rect);
    SetChannelPictures(channel, passed, channelDisabled);

    QImage thumb;
    QImage thumbDragging;
    QImage thumbDisabled;
    if (!LoadThumb(thumbPath, thumb) || !LoadThumb(thumbDraggingPath, thumbDragging) ||
        !LoadThumb(thumbDisabledPath, thumbDisabled))
        return false;
    SetThumbPictures(thumb, thumbDragging, thumbDisabled);
    SetChannel();
    SetThumb();
    SetRange(0, 100);
    SetMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    return true;
}

void CSkinSlider::mousePressEvent(QMouseEvent* event)
{
    CBitmapSlider::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPoint = event->position().toPoint();
    // A press beside the thumb moves it there at once and reports it.
    mouseMoveEvent(event);
}

void CSkinSlider::mouseMoveEvent(QMouseEvent* event)
{
    CBitmapSlider::mouseMoveEvent(event);
    if (!IsDragging() || !m_dialog)
        return;
    // A drag step is a move along the slider away from the press point.
    const QPoint point = event->position().toPoint();
    const bool moved = IsVertical() ? point.y() != m_pressPoint.y() : point.x() != m_pressPoint.x();
    const int code = moved ? kThumbTrack : kThumbPosition;
    m_dialog->OnSkinSliderIndex(Position(), code, Pos());
}

void CSkinSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    StopDragging();
    if (m_dialog)
        m_dialog->OnSkinSliderIndex(Position(), kThumbPosition, Pos());
}
