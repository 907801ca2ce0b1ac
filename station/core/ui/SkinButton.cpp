#include "station/core/ui/SkinButton.h"

#include <QMouseEvent>

#include "station/core/ui/SkinDialog.h"
#include "station/core/ui/SkinImage.h"

namespace {

// A ring made by the skin never holds more buttons than this; the bound only
// keeps a damaged ring from walking for ever.
constexpr int kMaxRingWalk = 4096;

} // namespace

CSkinButton::CSkinButton(CSkinDialog* dialog) : CBitmapBtn(dialog), m_dialog(dialog) {}

bool CSkinButton::SetSkin(const QImage& main, const QImage& over, const QImage& down, const QImage& disabled,
                          const std::string& shapePath, const QRect& rect)
{
    QImage normalPicture;
    QImage hoverPicture;
    QImage downPicture;
    QImage disabledPicture;
    CropBitmap(normalPicture, main, rect);
    CropBitmap(hoverPicture, over, rect);
    CropBitmap(downPicture, down, rect);
    CropBitmap(disabledPicture, disabled, rect);
    SetPictures(std::move(normalPicture), std::move(hoverPicture), std::move(downPicture),
                std::move(disabledPicture));
    if (shapePath.empty())
        return true;

    QImage shape;
    if (!LoadImageFile(shapePath, shape) || shape.size() != rect.size())
        return false;
    QRegion outline;
    if (!BitmapToRegion(shape, outline))
        return false;
    SetShapeRegion(outline);
    return true;
}

void CSkinButton::mousePressEvent(QMouseEvent* event)
{
    CBitmapBtn::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    QPointer<CSkinButton> self(this);
    if (m_dialog)
        m_dialog->OnSkinButtonDown(Name());
    if (self)
        m_pressed = true;
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event)
{
    CBitmapBtn::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The dialog's handlers may run a modal dialog or load another skin,
    // which deletes this button once control returns to the event loop.
    QPointer<CSkinButton> self(this);
    if (m_dialog)
        m_dialog->OnSkinButtonUp(Name());
    if (!self)
        return;
    if (rect().contains(event->position().toPoint())) {
        ClearHover();
        if (m_pressed) {
            // The dialog sees the toggle and radio state from before the click.
            if (m_dialog)
                m_dialog->OnSkinButtonIndex(Position());
            if (!self)
                return;
            if (IsToggle())
                SetOn(!IsOn());
            else if (IsRadio() && !IsOn())
                SwitchRadioOn();
            update();
        }
    }
    m_pressed = false;
    event->accept();
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event)
{
    CBitmapBtn::mouseMoveEvent(event);
    if (m_dialog) {
        const QPoint point = event->position().toPoint();
        m_dialog->OnSkinMouseMove(Name(), point.x(), point.y());
    }
    event->accept();
}

void CSkinButton::SwitchRadioOn()
{
    SetOn(true);
    int steps = 0;
    for (CBitmapBtn* other = RadioLink(); other != nullptr && other != this && steps < kMaxRingWalk;
         other = other->RadioLink(), ++steps) {
        if (other->IsOn()) {
            other->SetOn(false);
            other->update();
        }
    }
}
