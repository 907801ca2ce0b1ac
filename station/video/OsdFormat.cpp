/*
 * Turns a text session's OSD settings into font descriptions and date and time text.
 * CreateScaledFont checks and stores the face, size and style, then MakeFonts fills the main font
 * and the three fixed-size fonts through MakeFont, which turns points into a negative pixel height
 * at the shared screen resolution. That resolution is one process-wide value, so fonts keep the
 * one they were made with until they are made again. FormatDateTime builds an optional date part
 * and time part through a stream in the given locale and joins them.
 */
#include "station/video/OsdFormat.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace {

// Shared by every instance; SetScreenDpi stores only positive values, so it stays above zero.
std::atomic<int> g_screenDpi{96};

// Date styles selected by the options' date format index.
const std::array<std::string, 5>& DateFormats()
{
    static const std::array<std::string, 5> formats = {"%Y/%m/%d", "%m/%d/%Y", "%d/%m/%Y", "%b %d,%Y", "%d %b,%Y"};
    return formats;
}

std::string FormatWith(const std::tm& time, const std::string& format, const std::locale& locale)
{
    std::ostringstream stream;
    stream.imbue(locale);
    stream << std::put_time(&time, format.c_str());
    return stream.str();
}

// number * numerator / denominator rounded to the nearest integer, halves
// away from zero, as the logical-font height rule has it.
int MulDiv(int number, int numerator, int denominator)
{
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    // Example: 9 * 96 = 864, plus 36 is 900, and 900 / 72 truncates to 12. A negative product, -5
    // over 2, gives (-5 - 1) / 2 = -3.
    const long long rounded = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(rounded);
}

} // namespace

CXaOsdFormat::CXaOsdFormat()
{
    // The stored values equal the arguments, so force the first fonts.
    MakeFonts();
}

void CXaOsdFormat::SetScreenDpi(int dotsPerInch)
{
    if (dotsPerInch > 0)
        g_screenDpi.store(dotsPerInch);
}

int CXaOsdFormat::ScreenDpi()
{
    return g_screenDpi.load();
}

void CXaOsdFormat::SetOpacity(int opacity)
{
    m_opacity = std::clamp(opacity, 0, 255);
}

bool CXaOsdFormat::CreateScaledFont(const std::string& faceName, int pointSize, int bold, int italic, int edge,
                                    int optionB)
{
    if (faceName.empty() || faceName.size() > kMaxFaceNameLength)
        return false;
    if (pointSize < 1 || pointSize > kMaxPointSize)
        return false;
    const bool same = faceName == m_faceName && pointSize == m_pointSize && bold == m_bold && italic == m_italic
                      && edge == m_edge && optionB == m_optionB;
    // The same values return early without remaking the fonts, so a resolution change since the
    // last call is not applied.
    if (same && m_mainFont)
        return true;
    m_faceName = faceName;
    m_pointSize = pointSize;
    m_bold = bold;
    m_italic = italic;
    m_edge = edge;
    m_optionB = optionB;
    MakeFonts();
    // MakeFonts always sets the main font, so this is true once the checks above pass.
    return m_mainFont.has_value();
}

OsdFont CXaOsdFormat::MakeFont(int pointSize) const
{
    OsdFont font;
    font.faceName = m_faceName;
    // Example: 9 points at 96 dpi gives a height of -12.
    font.height = -MulDiv(pointSize, ScreenDpi(), 72);
    font.weight = m_bold != 0 ? 700 : 400;
    font.italic = m_italic;
    return font;
}

void CXaOsdFormat::MakeFonts()
{
    m_mainFont = MakeFont(m_pointSize);
    for (size_t i = 0; i < kFixedPointSizes.size(); ++i)
        m_fixedFonts[i] = MakeFont(kFixedPointSizes[i]);
}

std::string CXaOsdFormat::FormatDateTime(const std::tm& time, const XaOsdOptions& options,
                                         const std::locale& locale) const
{
    if (options.osdEnabled == 0 || (options.showDate == 0 && options.showTime == 0))
        return {};
    std::string datePart;
    if (options.showDate != 0) {
        // An index outside 0..4 falls back to style 0.
        const int index = options.dateFormatIndex >= 0 && options.dateFormatIndex < 5 ? options.dateFormatIndex : 0;
        datePart = FormatWith(time, DateFormats()[static_cast<size_t>(index)], locale);
    }
    std::string timePart;
    if (options.showTime != 0) {
        if (options.use24Hour != 0) {
            timePart = FormatWith(time, "%H:%M:%S", locale);
        } else {
            // Some locales have no day-period names; the text still needs one.
            std::string period = FormatWith(time, "%p", locale);
            if (period.empty())
                period = time.tm_hour >= 12 ? "PM" : "AM";
            // The period comes first with no space. Example: hour 15 in a locale without period
            // names gives "PM03:04:05".
            timePart = period + FormatWith(time, "%I:%M:%S", locale);
        }
    }
    // A space is added only when both parts are present.
    if (datePart.empty())
        return timePart;
    if (timePart.empty())
        return datePart;
    return datePart + " " + timePart;
}
