#pragma once
// A static picture of a skinned dialog, known by its skin name.
#include <string>

#include "station/core/ui/BitmapStatic.h"
#include "station/core/ui/SkinItem.h"

class CSkinStatic : public CBitmapStatic, public CSkinItem {
    Q_OBJECT

public:
    explicit CSkinStatic(QWidget* parent = nullptr);

    // Normal picture from the dialog's Main image, disabled from its
    // Disabled image, both cut at `rect`.
    bool SetSkin(const QImage& main, const QImage& disabled, const QRect& rect);
};
