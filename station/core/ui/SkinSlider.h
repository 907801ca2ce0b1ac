#pragma once
// A slider of a skinned dialog. Every move while dragging and the release
// are reported to the dialog by the slider's list position with the scroll
// code 5 (a drag step away from the press point) or 4.
#include <QPointer>
#include <string>

#include "station/core/ui/BitmapSlider.h"
#include "station/core/ui/SkinItem.h"

class CSkinDialog;

class CSkinSlider : public CBitmapSlider, public CSkinItem {
    Q_OBJECT

public:
    // The scroll codes the dialog receives.
    static constexpr int kThumbTrack = 5;
    static constexpr int kThumbPosition = 4;

    explicit CSkinSlider(CSkinDialog* dialog);

    // Channel pictures cut from the dialog's Main (normal), Down (passed) and
    // Disabled images at `rect`; thumbs from three image files, which must
    // all load as pictures. False when a thumb does not.
    bool SetSkin(const QImage& main, const QImage& down, const QImage& disabled, const std::string& thumbPath,
                 const std::string& thumbDraggingPath, const std::string& thumbDisabledPath, const QRect& rect);


protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<CSkinDialog> m_dialog;
    QPoint m_pressPoint;
};
