#pragma once
// A set of pixels kept as a list of rectangles that may overlap, for the
// bookkeeping of what was drawn over the panes of a buffer. Unlike QRegion,
// whose every change allocates a new copy, a list keeps its memory from frame
// to frame: the render thread then takes no heap lock for it, which a
// decoder thread of lower priority may hold while it waits for a processor.
//
// The list may hold more than was added, never less: a list that grows past
// kMaxRects becomes its bounding rectangle, which only asks for more pixels
// to be rewritten.
#include <QRect>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace xarender {

class RectList {
public:
    static constexpr size_t kMaxRects = 1024;

    using const_iterator = std::vector<QRect>::const_iterator;
    const_iterator begin() const { return m_rects.begin(); }
    const_iterator end() const { return m_rects.end(); }
    size_t size() const { return m_rects.size(); }
    bool empty() const { return m_rects.empty(); }

    void Clear() { m_rects.clear(); }
    void Swap(RectList& other) noexcept { m_rects.swap(other.m_rects); }

    void Add(const QRect& rect)
    {
        if (rect.isEmpty())
            return;
        for (const QRect& held : m_rects)
            if (held.contains(rect))
                return;
        m_rects.push_back(rect);
        if (m_rects.size() > kMaxRects)
            Collapse();
    }

    void Add(const RectList& other)
    {
        for (const QRect& rect : other)
            Add(rect);
    }

    bool Intersects(const QRect& rect) const
    {
        return std::any_of(m_rects.begin(), m_rects.end(), [&](const QRect& held) { return held.intersects(rect); });
    }

    // The parts within `rect`, into `parts` (emptied first).
    void IntersectedInto(const QRect& rect, RectList& parts) const
    {
        parts.Clear();
        for (const QRect& held : m_rects) {
            const QRect part = held.intersected(rect);
            if (!part.isEmpty())
                parts.m_rects.push_back(part);
        }
    }

    // Removes the pixels of `rect`; what is left of a rectangle it cuts
    // becomes up to four rectangles.
    void Subtract(const QRect& rect)
    {
        if (rect.isEmpty() || !Intersects(rect))
            return;
        const size_t count = m_rects.size();
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            const QRect held = m_rects[i];
            if (!held.intersects(rect)) {
                m_rects[kept++] = held;
                continue;
            }
            const int top = std::max(held.top(), rect.top());
            const int bottom = std::min(held.bottom(), rect.bottom());
            if (held.top() < rect.top())
                m_pieces.push_back(QRect(QPoint(held.left(), held.top()), QPoint(held.right(), rect.top() - 1)));
            if (held.bottom() > rect.bottom())
                m_pieces.push_back(QRect(QPoint(held.left(), rect.bottom() + 1), QPoint(held.right(), held.bottom())));
            if (held.left() < rect.left())
                m_pieces.push_back(QRect(QPoint(held.left(), top), QPoint(rect.left() - 1, bottom)));
            if (held.right() > rect.right())
                m_pieces.push_back(QRect(QPoint(rect.right() + 1, top), QPoint(held.right(), bottom)));
        }
        m_rects.resize(kept);
        m_rects.insert(m_rects.end(), m_pieces.begin(), m_pieces.end());
        m_pieces.clear();
        if (m_rects.size() > kMaxRects)
            Collapse();
    }

private:
    void Collapse()
    {
        QRect bounds;
        for (const QRect& held : m_rects)
            bounds = bounds.united(held);
        m_rects.assign(1, bounds);
    }

    std::vector<QRect> m_rects;
    std::vector<QRect> m_pieces; // Subtract's scratch, kept for its memory
};

} // namespace xarender
