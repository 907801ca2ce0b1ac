#pragma once
// A button that paints itself from four pictures (normal, hover, down,
// disabled) as a push, toggle or radio button, tracks whether the pointer is
// over it, and may take the outline of a shape picture. The skinned dialog
// hands it pictures cut from its own state images, so the button looks like
// the part of the dialog it covers.
#include <QAbstractButton>
#include <QImage>
#include <string>

class CBitmapBtn : public QAbstractButton {
    Q_OBJECT

public:
    explicit CBitmapBtn(QWidget* parent = nullptr);

    // Sets and activates the button's tooltip.
    void SetToolTipText(const std::string& text);

    bool IsHovered() const { return m_hovered; }
    bool IsOn() const { return m_on; }
    void SetOn(bool on) { m_on = on; }
    bool IsToggle() const { return m_toggle; }
    void SetToggle(bool toggle) { m_toggle = toggle; }
    bool IsRadio() const { return m_radio; }
    void SetRadio(bool radio) { m_radio = radio; }
    // Radio buttons of one group link into a ring.
    CBitmapBtn* RadioLink() const { return m_radioLink; }
    void SetRadioLink(CBitmapBtn* link) { m_radioLink = link; }
    bool HasShape() const { return m_hasShape; }

    // What losing the keyboard focus does: the hover look goes. The skinned
    // dialog calls it on every button when it becomes inactive.
    void ClearHover();

    // The picture the button shows now.
    const QImage& CurrentPicture() const;

    const QImage& NormalPicture() const { return m_normal; }
    const QImage& HoverPicture() const { return m_hover; }
    const QImage& DownPicture() const { return m_down; }
    const QImage& DisabledPicture() const { return m_disabled; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // Hover tracking on a pointer move: the button looks hovered while the
    // pointer is over it, unless the left button was already held when the
    // pointer came in (a drag from elsewhere does not light it up).
    void TrackHover(const QPoint& point, Qt::MouseButtons buttons);
    void SetHovered(bool hovered);
    // The pointer is over the button's own outline (its shape, when it has one).
    bool IsOverButton(const QPoint& point) const;

    void SetPictures(QImage normal, QImage hover, QImage down, QImage disabled);
    void SetShapeRegion(const QRegion& region);

private:
    QImage m_normal;
    QImage m_hover;
    QImage m_down;
    QImage m_disabled;
    bool m_hovered = false;
    bool m_on = false;
    bool m_toggle = false;
    bool m_radio = false;
    bool m_hasShape = false;
    CBitmapBtn* m_radioLink = nullptr;
};
