#pragma once
// A push, toggle or radio button of a skinned dialog: it knows its skin name
// and its place in the dialog's button list and reports presses, releases,
// clicks and pointer moves to the dialog.
#include <QPointer>
#include <string>

#include "station/core/ui/BitmapBtn.h"
#include "station/core/ui/SkinItem.h"

class CSkinDialog;

class CSkinButton : public CBitmapBtn, public CSkinItem {
    Q_OBJECT

public:
    explicit CSkinButton(CSkinDialog* dialog);

    // Cuts the four pictures from the dialog's state images at `rect` (the
    // unmirrored rectangle) and, with a shape image path, takes its outline
    // from the non-white pixels of that image, which must have the
    // rectangle's size. False when the shape image is missing, does not
    // decode or has another size.
    bool SetSkin(const QImage& main, const QImage& over, const QImage& down, const QImage& disabled,
                 const std::string& shapePath, const QRect& rect);

    bool IsPressed() const { return m_pressed; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // A click on a radio button that is off: it goes on and every other
    // button of its ring goes off.
    void SwitchRadioOn();

    QPointer<CSkinDialog> m_dialog;
    bool m_pressed = false;
};
