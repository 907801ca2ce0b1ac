/*
 * Cuts a static picture's normal and disabled looks from the dialog's skin images; an empty source
 * leaves that look empty, and SetSkin always reports success.
 */
#include "station/core/ui/SkinStatic.h"

#include "station/core/ui/SkinImage.h"

CSkinStatic::CSkinStatic(QWidget* parent) : CBitmapStatic(parent) {}

bool CSkinStatic::SetSkin(const QImage& main, const QImage& disabled, const QRect& rect)
{
    QImage normalPicture;
    QImage disabledPicture;
    CropBitmap(normalPicture, main, rect);
    CropBitmap(disabledPicture, disabled, rect);
    SetPictures(normalPicture, disabledPicture);
    return true;
}
