#pragma once

// Proportional layout of a window's controls and fonts.
//
// InitializeForm records the window's client size and the place, size and
// font size of every control the window owns. ResizeAll lays each recorded
// control out again in proportion to the window's current size: horizontal
// place and width by the width ratio, vertical place and height by the height
// ratio, the font size by the height ratio kept within MinFontSize and
// MaxFontSize. Labels keep their own width: they size themselves to their
// text. With EnforceMinSize, a window that has become narrower or lower than
// recorded is first set back to the recorded width or height.

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace app
{

class TFormResizer
{
public:
    explicit TFormResizer(QWidget *form);

    bool ResizeFonts = true;
    int MinFontSize = 8;
    int MaxFontSize = 48;
    bool EnforceMinSize = true;

    void InitializeForm();
    void ResizeAll();

    QSize designedSize() const { return m_designed; }

private:
    struct Recorded {
        QPointer<QWidget> widget;
        QRect geometry;
        qreal pointSize;
    };

    QWidget *m_form;
    QSize m_designed;
    std::vector<Recorded> m_controls;
    bool m_resizing = false;
};

} // namespace app
