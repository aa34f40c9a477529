/*
 * Scales a form's child controls and their fonts to the form's current size, relative to the
 * snapshot InitializeForm takes. ResizeAll reads only that snapshot, so InitializeForm must run
 * first, at the designed size, and controls added later are never moved.
 */
#include "formresizer.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace app
{

TFormResizer::TFormResizer(QWidget *form) : m_form(form) {}

void TFormResizer::InitializeForm()
{
    m_designed = m_form->size();
    m_controls.clear();
    for (QWidget *child : m_form->findChildren<QWidget *>()) {
        // Children inside another top-level window parented to the form belong to that window's
        // own layout and are skipped.
        if (child->window() != m_form)
            continue;
        m_controls.push_back({child, child->geometry(), child->font().pointSizeF()});
    }
}

void TFormResizer::ResizeAll()
{
    // The flag makes a nested call return while the resize or setGeometry calls below are running.
    // An empty snapshot would divide by zero.
    if (m_resizing || m_designed.isEmpty())
        return;
    m_resizing = true;

    if (EnforceMinSize) {
        const QSize now = m_form->size();
        const QSize lifted = now.expandedTo(m_designed);
        if (lifted != now)
            m_form->resize(lifted);
    }

    const double widthRatio = double(m_form->width()) / m_designed.width();
    const double heightRatio = double(m_form->height()) / m_designed.height();

    for (const Recorded &recorded : m_controls) {
        QWidget *widget = recorded.widget;
        if (!widget)
            continue;
        const QRect &r = recorded.geometry;

        if (ResizeFonts && recorded.pointSize > 0) {
            QFont font = widget->font();
            // Example: 9 pt at a height ratio of 1.5 gives 13.5, rounded to 14, then clamped. A
            // pixel-sized font reports no positive point size and keeps its font.
            const int size = int(std::lround(recorded.pointSize * heightRatio));
            font.setPointSize(std::clamp(size, MinFontSize, MaxFontSize));
            widget->setFont(font);
        }

        const int left = int(std::lround(r.x() * widthRatio));
        const int top = int(std::lround(r.y() * heightRatio));
        const int height = int(std::lround(r.height() * heightRatio));
        int width = int(std::lround(r.width() * widthRatio));
        if (auto *label = qobject_cast<QLabel *>(widget))
            width = label->sizeHint().width();
        widget->setGeometry(left, top, width, height);
    }

    m_resizing = false;
}

} // namespace app
