#pragma once
// Look of the on-screen-display text drawn over panes: font, colours, opacity,
// and the rule that turns a time into the date and time text. A text session's
// OSD settings change it; the screen window reads it when it paints.
//
// The fonts are font descriptions (the logical-font values a painter needs to
// make the font), not system font objects: the screen window turns them into
// its own fonts. They exist after a successful CreateScaledFont and are
// replaced by the next one that changes a value.
#include <array>
#include <cstdint>
#include <ctime>
#include <locale>
#include <optional>
#include <string>

// One logical font, in the units of a logical-font record: the height is
// negative for a character height in pixels at the screen's resolution.
struct OsdFont {
    std::string faceName;
    int height = 0;
    int weight = 400;   // 700 bold, 400 normal
    int italic = 0;
    int charSet = 1;    // default character set
};

// The screen window's OSD options, as far as the date and time text needs them.
struct XaOsdOptions {
    int osdEnabled = 0;
    int showDate = 0;
    int showTime = 0;
    int dateFormatIndex = 0;  // 0..4, see CXaOsdFormat::FormatDateTime
    int use24Hour = 0;
};

class CXaOsdFormat {
public:
    static constexpr const char* kDefaultFaceName = "Tahoma";
    static constexpr int kDefaultPointSize = 9;
    // Colours are 0x00BBGGRR values.
    static constexpr uint32_t kDefaultTextColor = 0x0080FFFF;
    static constexpr uint32_t kDefaultBackgroundColor = 0x00FF0000;
    static constexpr int kDefaultOpacity = 40;
    // A face name holds at most this many characters (its field has room for
    // one more, the terminator).
    static constexpr size_t kMaxFaceNameLength = 127;
    static constexpr int kMaxPointSize = 128;
    // Point sizes of the three fixed-size fonts made with the main font.
    static constexpr std::array<int, 3> kFixedPointSizes = {8, 12, 18};

    CXaOsdFormat();
    virtual ~CXaOsdFormat() = default;
    CXaOsdFormat(const CXaOsdFormat&) = default;
    CXaOsdFormat& operator=(const CXaOsdFormat&) = default;

    // Makes the main font and the three fixed-size fonts. Refused (false,
    // nothing changed) for a face of 0 or more than 127 characters or a size
    // outside 1..128. The same values again keep the fonts that exist.
    // Edge and optionB are stored and compared only; the fonts do not depend
    // on them. True when a main font exists afterwards.
    bool CreateScaledFont(const std::string& faceName, int pointSize, int bold, int italic, int edge, int optionB);

    // Date and time text of a broken-down time (year, month, day, hour,
    // minute and second are read) in the configured style; empty when the
    // OSD is off or shows neither. Formatted through a text stream in the
    // given locale (the global one unless a caller passes another).
    std::string FormatDateTime(const std::tm& time, const XaOsdOptions& options,
                               const std::locale& locale = std::locale()) const;

    const std::string& FaceName() const { return m_faceName; }
    int PointSize() const { return m_pointSize; }
    int Bold() const { return m_bold; }
    int Italic() const { return m_italic; }
    int Edge() const { return m_edge; }
    int OptionB() const { return m_optionB; }

    uint32_t TextColor() const { return m_textColor; }
    void SetTextColor(uint32_t color) { m_textColor = color; }
    uint32_t BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(uint32_t color) { m_backgroundColor = color; }
    int Opacity() const { return m_opacity; }
    // Clamped to 0..255.
    void SetOpacity(int opacity);
    double Scale() const { return m_scale; }

    const std::optional<OsdFont>& MainFont() const { return m_mainFont; }
    // Index 0, 1, 2: the 8, 12 and 18 point fonts.
    const std::optional<OsdFont>& FixedFont(size_t index) const { return m_fixedFonts.at(index); }

    // Vertical resolution of the screen the fonts are made for (pixels per
    // inch); fonts made afterwards use it. 96 until the screen window sets
    // the one of its screen.
    static void SetScreenDpi(int dotsPerInch);
    static int ScreenDpi();

private:
    void MakeFonts();
    OsdFont MakeFont(int pointSize) const;

    std::string m_faceName = kDefaultFaceName;
    int m_pointSize = kDefaultPointSize;
    int m_bold = 1;
    int m_italic = 0;
    int m_edge = 1;
    int m_optionB = 0;
    uint32_t m_textColor = kDefaultTextColor;
    uint32_t m_backgroundColor = kDefaultBackgroundColor;
    int m_opacity = kDefaultOpacity;
    std::optional<OsdFont> m_mainFont;
    std::array<std::optional<OsdFont>, 3> m_fixedFonts;
    double m_scale = 1.0;
};
