#pragma once
// A static picture of a skinned dialog, known by its skin name.
#include <string>

#include "station/core/ui/BitmapStatic.h"

class CSkinStatic : public CBitmapStatic {
    Q_OBJECT

public:
    explicit CSkinStatic(QWidget* parent = nullptr);

    // Normal picture from the dialog's Main image, disabled from its
    // Disabled image, both cut at `rect`.
    bool SetSkin(const QImage& main, const QImage& disabled, const QRect& rect);

    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int Position() const { return m_position; }
    void SetPosition(int position) { m_position = position; }

private:
    std::string m_name;
    int m_position = 0;
};
